#pragma once

#include "core/download/download_failure.h"

#include <QString>

#include <memory>
#include <optional>

class QFile;
class QIODevice;

// Where a file a robot offers goes under the base folder: the sub-folder
// its name's ending chooses, and the name fitted to what the file system
// takes there (DownloadFileName::fitted()). The path has the base's forward
// slashes and the native separator before the sub-folder and the name.
struct DownloadPlace
{
    QString subFolder;
    QString folder;
    QString fileName;
    QString path;

    // `fileName`: a name made safe already (DownloadFileName::forSaving).
    static DownloadPlace of(const QString &baseFolder, const QString &fileName);
};

// Where one download is written: "<base>/<sub-folder>/<name>", through a
// temporary file created new in that folder (".download-<token>.part",
// never following a link at that name) that is renamed over the final name
// only on commit(). The rename replaces whatever directory entry holds the
// final name, a symbolic link or a Windows shortcut included, and writes
// through none of them: the file a link points to is never touched. Until
// then an earlier file of that name stays as it was; dropping the target
// before commit() removes the temporary file.
//
// Blocks on the file system: use it off the GUI thread, from one thread.
class DownloadTarget
{
public:
    // `fileName` is a name already made safe (DownloadFileName::forSaving).
    explicit DownloadTarget(const QString &fileName);
    ~DownloadTarget();

    // Resolves the base folder, creates the sub-folder with its parents and
    // creates the temporary file. False with `failure` set on failure.
    bool open(DownloadFailure *failure);

    // The temporary file, open for writing after open().
    QIODevice &device();
    // Why writing device() failed: the system's words `systemText`, logged
    // as `text`, and what the folder's disk says now (see
    // DownloadFailure::ofWrite()).
    DownloadFailure writeFailure(const QString &systemText, const QString &text) const;

    // Puts the complete file on disk and renames it over the final name,
    // then logs where it went. False with `failure` set on failure (the
    // temporary file is removed then).
    bool commit(DownloadFailure *failure);

    // The final path (see DownloadPlace). Known after open().
    QString path() const { return m_place.path; }

    // The base folder as FileUtils::getDefaultDestinationDirectory() gives
    // it. Blocks on the file system.
    static QString defaultDestinationDirectory();

    // The name of a download's temporary file in its folder,
    // ".download-<token>.part": hidden where the system hides names that
    // start with a dot; `token` tells downloads running at once apart.
    static QString temporaryName(const QString &token);

    // Renames the complete file `temporary` over `path` in one step,
    // replacing the directory entry there (following no link), or removes
    // it and says why not (the earlier file at `path` is then unchanged).
    // Blocks on the file system.
    static std::optional<DownloadFailure> moveIntoPlace(const QString &temporary, const DownloadPlace &place);

    // Logs that a file was saved at `path` in `subFolder`.
    static void logSaved(const QString &path, const QString &subFolder);

private:
    QString m_fileName;
    DownloadPlace m_place;
    std::unique_ptr<QFile> m_file;
    bool m_committed = false;
};
