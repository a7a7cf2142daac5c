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

bool DownloadTarget::open(QString *error)
{
    const QString base = defaultDestinationDirectory();
    if (base.isEmpty()) {
        *error = u"No downloads folder or home folder is known"_s;
        return false;
    }
    m_subFolder = FileUtils::subFolderFor(m_fileName);
    const QString folder = base + QDir::separator() + m_subFolder;
    if (!QDir().mkpath(folder) && !QFileInfo(folder).isDir()) {
        *error = u"Cannot create the folder "_s + folder;
        return false;
    }
    m_path = folder + QDir::separator() + m_fileName;
    m_file = std::make_unique<QSaveFile>(m_path);
    // Unbuffered: the callers write large pieces, and a full disk is then
    // reported by the write that met it, with its reason, not later by
    // commit() as an unknown error.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = m_file->errorString() + u": "_s + m_path;
        return false;
    }
    return true;
}

QIODevice &DownloadTarget::device()
{
    return *m_file;
}

bool DownloadTarget::commit(QString *error)
{
    if (!m_file->commit()) {
        *error = m_file->errorString() + u": "_s + m_path;
        return false;
    }
    LoggerManager().info(u"文件已保存到: "_s + m_path + u" (目录: "_s + m_subFolder + u')');
    return true;
}
