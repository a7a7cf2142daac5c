#include "support/log_reader.h"

#include "core/logger/logger_manager.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {
QStringList dayFiles(QString *folder)
{
    LoggerManager().flush();
    *folder = LoggerManager().getLogDirectoryPath().result();
    return QDir(*folder).entryList({u"*.log"_s}, QDir::Files, QDir::Name);
}
} // namespace

LogReader::LogReader()
{
    m_seen = readAll().size();
}

QList<LogMessage> LogReader::take()
{
    const QList<LogMessage> all = readAll();
    const QList<LogMessage> fresh = all.mid(m_seen);
    m_seen = all.size();
    return fresh;
}

int LogReader::count(const QList<LogMessage> &list, const QString &prefix, const QString &level)
{
    int n = 0;
    for (const LogMessage &m : list) {
        if (m.text.startsWith(prefix) && (level.isEmpty() || m.level == level))
            ++n;
    }
    return n;
}

QStringList LogReader::texts(const QList<LogMessage> &list)
{
    QStringList result;
    for (const LogMessage &m : list)
        result.append(m.level + u": "_s + m.text);
    return result;
}

QList<LogMessage> LogReader::readAll() const
{
    QString folder;
    const QStringList files = dayFiles(&folder);
    QList<LogMessage> result;
    static const QList<std::pair<QString, QString>> marks = {
        {QString::fromUtf8("\xF0\x9F\x92\xA1 "), u"info"_s},
        {QString::fromUtf8("\xE2\x9A\xA0\xEF\xB8\x8F "), u"warning"_s},
        {QString::fromUtf8("\xE2\x9B\x94 "), u"error"_s},
    };
    for (const QString &name : files) {
        QFile file(folder + u"/"_s + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const QString &line : lines) {
            for (const auto &[mark, level] : marks) {
                if (line.startsWith(mark)) {
                    result.append({level, line.mid(mark.size())});
                    break;
                }
            }
        }
    }
    return result;
}

void TestLog::restartLog()
{
    m_reader.emplace();
    m_log.clear();
}

const QList<LogMessage> &TestLog::log()
{
    if (!m_reader)
        restartLog();
    m_log += m_reader->take();
    return m_log;
}

int TestLog::logged(const QString &prefix, const QString &level)
{
    return LogReader::count(log(), prefix, level);
}

int TestLog::indexOf(const QString &prefix, int from)
{
    const QList<LogMessage> &all = log();
    for (int i = qMax(0, from); i < all.size(); ++i) {
        if (all.at(i).text.startsWith(prefix))
            return i;
    }
    return -1;
}

QString writtenLog()
{
    QString folder;
    QString text;
    for (const QString &name : dayFiles(&folder)) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}
