#pragma once

#include "core/download/download_failure.h"

#include <QString>

#include <memory>

class QIODevice;
class QSaveFile;

// Where one download is written: "<base>/<sub-folder>/<name>", through a
// temporary file in that folder that replaces the final name only on
// commit(). Dropping the target before commit() removes the temporary file
// and leaves any older file of that name as it was.
//
// Blocks on the file system: use it off the GUI thread, from one thread.
class DownloadTarget
{
public:
    // `fileName` is a name already made safe (DownloadFileName::forSaving).
    explicit DownloadTarget(const QString &fileName);
    ~DownloadTarget();

    // Resolves the base folder, creates the sub-folder with its parents and
    // opens the temporary file. False with `failure` set on failure.
    bool open(DownloadFailure *failure);

    // The temporary file, open for writing after open().
    QIODevice &device();
    // Why writing device() failed: the system's words `systemText`, logged
    // as `text`, and what the folder's disk says now (see
    // DownloadFailure::ofWrite()).
    DownloadFailure writeFailure(const QString &systemText, const QString &text) const;

    // Renames the complete file over the final name and logs where it went.
    // False with `failure` set on failure.
    bool commit(DownloadFailure *failure);

    // The final path: base (forward slashes) + native separator + sub-folder
    // + native separator + name. Known after open().
    QString path() const { return m_path; }

    // The base folder as FileUtils::getDefaultDestinationDirectory() gives
    // it. Blocks on the file system.
    static QString defaultDestinationDirectory();

    // The log line of a file saved at `path` in `subFolder`:
    // "文件已保存到: <path> (目录: <sub-folder>)".
    static void logSaved(const QString &path, const QString &subFolder);

private:
    QString m_fileName;
    QString m_subFolder;
    QString m_folder;
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
};
