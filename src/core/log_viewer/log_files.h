#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The daily log files of a folder and the date rules used when old files are
// cleared. Every function here touches the disk: call them on a worker.
namespace LogFiles {

struct Entry
{
    QString path;
    QDateTime lastModified;

    bool operator==(const Entry &other) const = default;
};

// The folder's direct entries that are files whose name ends with ".log" in
// lower case, newest first by time of last modification (equal times: by
// name, descending). Empty for a missing folder.
QList<Entry> list(const QString &folder);

// The date that decides which file is the latest: the eight digits of
// "log_<yyyyMMdd>.txt" anywhere in the base name, read as a local date, or
// else the time of last modification to the millisecond. Nothing when the
// file has vanished; `error` then says why.
std::optional<QDateTime> fileDate(const QString &path, QString *error = nullptr);

// The file with the strictly latest date, walking `paths` in order (on equal
// dates the earlier file wins). Nothing for an empty list, or when a date
// cannot be read (`error` says which).
std::optional<QString> findLatest(const QStringList &paths, QString *error = nullptr);

// The last component of a path, whichever separator it uses.
QString baseName(const QString &path);

} // namespace LogFiles
