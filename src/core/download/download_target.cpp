#include "core/download/download_target.h"

#include "core/logger/logger_manager.h"
#include "core/download/file_utils.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

DownloadTarget::DownloadTarget(const QString &fileName) : m_fileName(fileName) {}

DownloadTarget::~DownloadTarget() = default;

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

bool DownloadTarget::open(DownloadFailure *failure)
{
    const QString base = defaultDestinationDirectory();
    if (base.isEmpty()) {
        *failure = {DownloadFailure::Reason::noFolder, u"No downloads folder or home folder is known"_s};
        return false;
    }
    m_subFolder = FileUtils::subFolderFor(m_fileName);
    m_folder = base + QDir::separator() + m_subFolder;
    if (!QDir().mkpath(m_folder) && !QFileInfo(m_folder).isDir()) {
        const QString text = u"Cannot create the folder "_s + m_folder;
        *failure = DownloadFailure::ofWrite(m_folder, text, text);
        // Nothing wrong with the disk: something is in the folder's way.
        if (failure->reason == DownloadFailure::Reason::writeOther)
            *failure = {DownloadFailure::Reason::folderNotCreated, text, m_folder};
        return false;
    }
    m_path = m_folder + QDir::separator() + m_fileName;
    m_file = std::make_unique<QSaveFile>(m_path);
    // Unbuffered: the callers write large pieces, and a full disk is then
    // reported by the write that met it, with its reason, not later by
    // commit() as an unknown error.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString reason = m_file->errorString();
        *failure = DownloadFailure::ofWrite(m_folder, reason, reason + u": "_s + m_path);
        return false;
    }
    return true;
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
    return DownloadFailure::ofWrite(m_folder, systemText, text, diskFull);
}

bool DownloadTarget::commit(DownloadFailure *failure)
{
    if (!m_file->commit()) {
        const QString reason = m_file->errorString();
        *failure = writeFailure(reason, reason + u": "_s + m_path);
        return false;
    }
    logSaved(m_path, m_subFolder);
    return true;
}

void DownloadTarget::logSaved(const QString &path, const QString &subFolder)
{
    LoggerManager().info(u"文件已保存到: "_s + path + u" (目录: "_s + subFolder + u')');
}
