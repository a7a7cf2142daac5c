#pragma once

#include "core/download/download_failure.h"
#include "core/download/download_target.h"

#include <QFuture>
#include <QString>

#include <optional>

// Where the web engine writes a file it saves itself, and how that file
// takes its place. The engine writes a temporary file inside the target
// folder; only a complete download is renamed over the final name (an
// earlier file of that name is replaced in one step), and a download that
// fails or is cancelled leaves no partial file and the earlier file as it
// was.
//
// The names follow FileUtils: the offered name cleaned (its last component,
// made safe for every system), the sub-folder chosen by that name's ending
// ("BrontaviBackup" or "BrontaviDownload"), and the final path written as
// FileUtils writes it (DownloadPlace). The rename replaces the directory
// entry at the final name and follows no link there, as DownloadTarget's.
//
// Making one is pure and may run on the GUI thread; commit() and discard()
// do their disk work on the download worker and answer through their
// futures. Copies are independent values.
class EngineFile
{
public:
    // `baseFolder`: FileUtils::getDefaultDestinationDirectory()'s answer.
    // `name`: the name offered for the file; when nothing usable is left of
    // it, FileUtils::defaultFileName(). `token` tells downloads running at
    // the same time apart; it becomes part of the temporary name.
    EngineFile(const QString &baseFolder, const QString &name, const QString &token);

    // The folder the engine writes into: base + separator + sub-folder.
    QString folder() const { return m_place.folder; }
    QString subFolder() const { return m_place.subFolder; }
    // The temporary file's name inside folder(): hidden where the system
    // hides names that start with a dot, and never a name a page offers
    // (".download-<token>.part").
    QString temporaryName() const { return m_temporaryName; }
    QString temporaryPath() const;
    // The final path.
    QString path() const { return m_place.path; }

    // Renames the temporary file over the final path, replacing an earlier
    // file, and logs the saved file (DownloadTarget::logSaved). The future
    // holds nothing, or why it failed (the temporary file is then removed).
    QFuture<std::optional<DownloadFailure>> commit() const;
    // Removes the temporary file, if it is there. While the engine still
    // holds it (Windows refuses to delete it then), removing is tried again
    // for a while; a file that stays is logged as a warning with its path
    // and the reason.
    QFuture<void> discard() const;

private:
    DownloadPlace m_place;
    QString m_temporaryName;
};
