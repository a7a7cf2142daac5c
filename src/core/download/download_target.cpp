#include "core/download/download_target.h"

#include "core/logger/logger_manager.h"
#include "core/download/download_file_name.h"
#include "core/download/file_utils.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// What has been written to `file` is on the disk, not only in the system's
// cache: the rename that follows must never put an incomplete file in the
// place of a complete one, not even after a power cut.
void syncToDisk(QFile &file)
{
    const int descriptor = file.handle();
    if (descriptor < 0)
        return;
#ifdef Q_OS_WIN
    ::_commit(descriptor);
#else
    ::fsync(descriptor);
#endif
}

} // namespace

DownloadPlace DownloadPlace::of(const QString &baseFolder, const QString &fileName)
{
    DownloadPlace place;
    // The ending that chooses the sub-folder survives the fitting.
    place.subFolder = FileUtils::subFolderFor(fileName);
    place.folder = baseFolder + QDir::separator() + place.subFolder;
    place.fileName = DownloadFileName::fitted(fileName, Platform::instance().fileNameLimit(place.folder));
    place.path = place.folder + QDir::separator() + place.fileName;
    return place;
}

DownloadTarget::DownloadTarget(const QString &fileName) : m_fileName(fileName) {}

DownloadTarget::~DownloadTarget()
{
    if (m_file && !m_committed) {
        m_file->close();
        m_file->remove();
    }
}

QString DownloadTarget::defaultDestinationDirectory()
{
    const Platform &platform = Platform::instance();
    QString folder = platform.downloadsFolder();
    if (folder.isEmpty()) {
        const QString home = platform.homePath();
        if (home.isEmpty())
            return QString();
        const QString downloads = home + QDir::separator() + u"Downloads"_s;
        folder = QFileInfo(downloads).isDir() ? downloads : home;
    }
    return folder.replace(u'\\', u'/');
}

QString DownloadTarget::temporaryName(const QString &token)
{
    return u".download-"_s + token + u".part"_s;
}

bool DownloadTarget::open(DownloadFailure *failure)
{
    const QString base = defaultDestinationDirectory();
    if (base.isEmpty()) {
        *failure = {DownloadFailure::Reason::noFolder, u"No downloads folder or home folder is known"_s};
        return false;
    }
    m_place = DownloadPlace::of(base, m_fileName);
    const QString &folder = m_place.folder;
    if (!QDir().mkpath(folder) && !QFileInfo(folder).isDir()) {
        const QString text = u"Cannot create the folder "_s + folder;
        *failure = DownloadFailure::ofWrite(folder, text, text);
        // Nothing wrong with the disk: something is in the folder's way.
        if (failure->reason == DownloadFailure::Reason::writeOther)
            *failure = {DownloadFailure::Reason::folderNotCreated, text, folder};
        return false;
    }
    // A new file of a name nobody else uses: NewOnly creates it or fails,
    // and never opens what is already there (a link included).
    for (int attempt = 0;; ++attempt) {
        const QString token = QString::number(QRandomGenerator::global()->generate64(), 16);
        m_file = std::make_unique<QFile>(folder + QDir::separator() + temporaryName(token));
        // Unbuffered: the callers write large pieces, and a full disk is then
        // reported by the write that met it, with its reason, not later by
        // commit() as an unknown error.
        if (m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        if (m_file->exists() && attempt < 8)
            continue;
        const QString reason = m_file->errorString();
        m_file.reset();
        *failure = DownloadFailure::ofWrite(folder, reason, reason + u": "_s + m_place.path);
        return false;
    }
}

QIODevice &DownloadTarget::device()
{
    return *m_file;
}

DownloadFailure DownloadTarget::writeFailure(const QString &systemText, const QString &text) const
{
    // Qt says so when a write met a full disk on Unix; elsewhere the disk's
    // free space tells.
    const bool diskFull = m_file && m_file->error() == QFileDevice::ResourceError;
    return DownloadFailure::ofWrite(m_place.folder, systemText, text, diskFull);
}

bool DownloadTarget::commit(DownloadFailure *failure)
{
    syncToDisk(*m_file);
    m_file->close();
    if (m_file->error() != QFileDevice::NoError) {
        const QString reason = m_file->errorString();
        *failure = writeFailure(reason, reason + u": "_s + m_place.path);
        return false;
    }
    // Whatever happens now, the temporary file is renamed or removed here.
    m_committed = true;
    if (const std::optional<DownloadFailure> moved = moveIntoPlace(m_file->fileName(), m_place)) {
        *failure = *moved;
        return false;
    }
    logSaved(m_place.path, m_place.subFolder);
    return true;
}

std::optional<DownloadFailure> DownloadTarget::moveIntoPlace(const QString &temporary, const DownloadPlace &place)
{
    QString error;
    if (Platform::instance().replaceFile(temporary, place.path, &error))
        return std::nullopt;
    const DownloadFailure failure = DownloadFailure::ofWrite(place.folder, error, error + u": "_s + place.path);
    QFile::remove(temporary);
    return failure;
}

void DownloadTarget::logSaved(const QString &path, const QString &subFolder)
{
    LoggerManager().info(u"文件已保存到: "_s + path + u" (目录: "_s + subFolder + u')');
}
