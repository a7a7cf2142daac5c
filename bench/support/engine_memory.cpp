#include "support/engine_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

using namespace Qt::StringLiterals;


#ifdef Q_OS_LINUX
namespace {
QByteArray statusField(const QString &pid, const QByteArray &field)
{
    QFile file(u"/proc/"_s + pid + u"/status"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

qint64 rssKiB(const QString &pid)
{
    return statusField(pid, "VmRSS").split(' ').value(0).toLongLong();
}

} // namespace

// This process and every process descended from it.
Memory sampleMemory()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    QHash<QString, QString> parentOf;
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.front().isDigit())
            parentOf.insert(pid, QString::fromLatin1(statusField(pid, "PPid")));
    }
    Memory memory;
    memory.ownKiB = rssKiB(self);
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        QString ancestor = it.value();
        for (int depth = 0; depth < 8 && !ancestor.isEmpty() && ancestor != u"0"; ++depth) {
            if (ancestor == self) {
                memory.helpersKiB += rssKiB(it.key());
                break;
            }
            ancestor = parentOf.value(ancestor);
        }
    }
    return memory;
}
#else
Memory sampleMemory()
{
    return {};
}
#endif

