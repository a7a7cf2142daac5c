#pragma once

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
    // opens the temporary file. False with `error` set on failure.
    bool open(QString *error);

    // The temporary file, open for writing after open().
    QIODevice &device();

    // Renames the complete file over the final name and logs where it went.
    bool commit(QString *error);

    // The final path: base (forward slashes) + native separator + sub-folder
    // + native separator + name. Known after open().
    QString path() const { return m_path; }

    // The base folder as FileUtils::getDefaultDestinationDirectory() gives
    // it. Blocks on the file system.
    static QString defaultDestinationDirectory();

private:
    QString m_fileName;
    QString m_subFolder;
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
};
