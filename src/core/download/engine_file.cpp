#include "core/download/engine_file.h"

#include "core/download/download_file_name.h"
#include "core/download/download_target.h"
#include "core/download/download_worker.h"
#include "core/download/file_utils.h"

#include <QDir>
#include <QFile>


using namespace Qt::StringLiterals;

EngineFile::EngineFile(const QString &baseFolder, const QString &name, const QString &token)
    : m_place(DownloadPlace::of(baseFolder, DownloadFileName::forSaving(name, FileUtils::defaultFileName())))
    , m_temporaryName(DownloadTarget::temporaryName(token))
{
}

QString EngineFile::temporaryPath() const
{
    return m_place.folder + QDir::separator() + m_temporaryName;
}

QFuture<std::optional<DownloadFailure>> EngineFile::commit() const
{
    const EngineFile file = *this;
    return DownloadWorker::instance().run([file]() -> std::optional<DownloadFailure> {
        const std::optional<DownloadFailure> failure =
            DownloadTarget::moveIntoPlace(file.temporaryPath(), file.m_place);
        if (!failure)
            DownloadTarget::logSaved(file.path(), file.subFolder());
        return failure;
    });
}

QFuture<void> EngineFile::discard() const
{
    const QString temporary = temporaryPath();
    return DownloadWorker::instance().run([temporary] { QFile::remove(temporary); });
}
