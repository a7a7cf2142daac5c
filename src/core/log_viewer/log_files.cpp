#include "core/log_viewer/log_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace LogFiles {

QList<Entry> list(const QString &folder)
{
    QList<Entry> entries;
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return entries;
    const QFileInfoList infos = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &info : infos) {
        if (info.fileName().endsWith(QLatin1String(".log"), Qt::CaseSensitive))
            entries.append({info.filePath(), info.lastModified()});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.lastModified != b.lastModified)
            return a.lastModified > b.lastModified;
        return a.path > b.path;
    });
    return entries;
}

std::optional<QDateTime> fileDate(const QString &path, QString *error)
{
    static const QRegularExpression datedName(QStringLiteral("log_(\\d{8})\\.txt"));
    const QRegularExpressionMatch match = datedName.match(baseName(path));
    if (match.hasMatch()) {
        const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
        if (date.isValid())
            return date.startOfDay();
    }
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (!modified.isValid()) {
        if (error)
            *error = QStringLiteral("Cannot read the modification time of %1").arg(path);
        return std::nullopt;
    }
    return modified;
}

std::optional<QString> findLatest(const QStringList &paths, QString *error)
{
    std::optional<QString> latest;
    QDateTime latestDate;
    for (const QString &path : paths) {
        const std::optional<QDateTime> date = fileDate(path, error);
        if (!date)
            return std::nullopt;
        if (!latest || *date > latestDate) {
            latest = path;
            latestDate = *date;
        }
    }
    return latest;
}

QString baseName(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace LogFiles
