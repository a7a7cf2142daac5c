#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Deleting every daily log file but the latest. Blocking: run on a worker.
//
// The latest file is found by LogFiles::findLatest. Every other file, in
// list order, that still exists is first released (Platform::lockAndReleaseFile, a lock
// probe that never truncates: a file whose deletion then fails keeps its
// content) and then deleted. The first failure ends the run: later files are
// left alone, files already deleted stay deleted.
//
// Logs, from the calling thread: a warning with the reason when a release
// fails (the deletion is still tried), and an error with the reason when the
// run fails.
namespace OldLogCleaner {

struct Result
{
    // The file that was kept; nothing for an empty list or a failed run.
    std::optional<QString> latest;
    QStringList deleted;
    // Empty on success, else the reason.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

Result clearAllButLatest(const QStringList &files);

} // namespace OldLogCleaner
