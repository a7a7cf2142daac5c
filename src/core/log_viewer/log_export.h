#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Writing the log export: one ZIP file "logs.<yyyyMMdd>.zip" in the user's
// documents folder with the daily log files and "manifest.json".
//
// Every entry is raw Deflate at level 1 with a UTF-8 name and the export's
// local time. The log files come first, under their base names, in the
// given order (a repeated name replaces the earlier entry in its place),
// then the manifest. The files are streamed from disk into a temporary file
// beside the target, which replaces the target only once it is complete, so
// memory stays bounded and a failed export leaves an earlier file of the day
// as it was. Each file is read up to the size it had when the export began.
//
// Blocking: run on a worker. Thread-safe (no shared state).
namespace LogExport {

struct Result
{
    QString path;   // the written file (native separators) on success
    QString error;  // empty on success, else the reason

    bool ok() const { return error.isEmpty(); }
};

// "logs." + date as "yyyyMMdd" + ".zip".
QString fileName(const QDate &date);

// Writes the archive to `target`.
Result writeArchive(const QString &target, const QStringList &files, const QByteArray &manifest,
                    const QDateTime &time);

// The whole export: `files` filtered to those ending in ".log", into
// `documentsFolder` under fileName(time.date()). An empty folder is an error.
Result exportLogs(const QStringList &files, const QByteArray &manifest, const QString &documentsFolder,
                  const QDateTime &time);

} // namespace LogExport
