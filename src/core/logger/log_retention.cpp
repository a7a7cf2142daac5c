#include "core/logger/log_retention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <filesystem>

namespace LogRetention {

std::optional<QDateTime> getDateTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"                       // date
        R"((?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"  // time of day
        R"(( ?[zZ]| ?[+-]\d\d(?::?\d\d)?)?)?$)"));                 // zone
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Both forms must be used consistently: "2024-0102" is neither.
    const bool extended = text.mid(m.capturedEnd(1), 1) == QLatin1String("-");
    if (extended != (text.mid(m.capturedEnd(2), 1) == QLatin1String("-")))
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;

    int msec = 0;
    if (const QString fraction = m.captured(7); !fraction.isEmpty())
        msec = (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!time.isValid())
        return std::nullopt;

    const QString zone = m.captured(8).trimmed();
    if (zone.isEmpty())
        return QDateTime(date, time);  // local time
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0)
        return QDateTime(date, time, QTimeZone::utc()).toLocalTime();
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    const QString digits = zone.mid(1).remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60))).toLocalTime();
}

void sweep(const QString &directory, const QDateTime &now, const std::function<void(const QString &)> &print,
           const std::function<void(const QString &)> &report)
{
    QDir dir(directory);
    // Only the listing's own error tells why a folder cannot be read.
    std::error_code error;
    std::filesystem::directory_iterator probe(std::filesystem::path(directory.toStdU16String()), error);
    if (error) {
        report(QStringLiteral("cannot list the log directory %1: %2")
                   .arg(directory, QString::fromLocal8Bit(error.message())));
        return;
    }
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // Only the ending names the kind of file: "20240102.log.log" is not a
        // day's file.
        QString stem = entry.fileName();
        if (stem.endsWith(QStringLiteral(".log")))
            stem.chop(4);
        const std::optional<QDateTime> logDate = getDateTime(stem);
        if (!logDate)
            continue;
        // Whole days of elapsed time, truncated towards zero.
        const qint64 days = logDate->msecsTo(now) / (24LL * 60 * 60 * 1000);
        print(QStringLiteral("deleteLogsOfBefore7Day logDate:%1, currentDate:%2, difference:%3")
                  .arg(logDate->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                       now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
                  .arg(days));
        if (days > 7) {
            // A folder goes only when empty: nothing inside it is ours to judge.
            if (entry.isDir() && !entry.isSymLink()) {
                dir.rmdir(entry.fileName());
            } else if (QFile file(entry.absoluteFilePath()); !file.remove()) {
                report(QStringLiteral("cannot delete the old log file %1: %2")
                           .arg(file.fileName(), file.errorString()));
            }
        }
    }
}

} // namespace LogRetention
