#include "core/download/engine_file.h"

#include "core/download/download_file_name.h"
#include "core/download/download_target.h"
#include "core/download/download_worker.h"
#include "core/download/file_utils.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

EngineFile::EngineFile(const QString &baseFolder, const QString &name, const QString &token)
{
    const QString fileName = DownloadFileName::forSaving(name, FileUtils::defaultFileName());
    m_subFolder = FileUtils::subFolderFor(fileName);
    m_folder = baseFolder + QDir::separator() + m_subFolder;
    m_path = m_folder + QDir::separator() + fileName;
    m_temporaryName = u".download-"_s + token + u".part"_s;
}

QString EngineFile::temporaryPath() const
{
    return m_folder + QDir::separator() + m_temporaryName;
}

QFuture<std::optional<DownloadFailure>> EngineFile::commit() const
{
    const EngineFile file = *this;
    return DownloadWorker::instance().run([file]() -> std::optional<DownloadFailure> {
        // std::filesystem::rename replaces an existing file in one step on
        // every system (QFile::rename refuses to).
        std::error_code error;
        std::filesystem::rename(QFile(file.temporaryPath()).filesystemFileName(),
                                QFile(file.path()).filesystemFileName(), error);
        if (error) {
            const QString words = QString::fromLocal8Bit(error.message());
            const DownloadFailure failure = DownloadFailure::ofWrite(
                file.folder(), words, words + u": "_s + file.path(), error == std::errc::no_space_on_device);
            QFile::remove(file.temporaryPath());
            return failure;
        }
        DownloadTarget::logSaved(file.path(), file.subFolder());
        return std::nullopt;
    });
}

QFuture<void> EngineFile::discard() const
{
    const QString temporary = temporaryPath();
    return DownloadWorker::instance().run([temporary] { QFile::remove(temporary); });
}
