#include "core/download/engine_file.h"

#include "core/download/download_file_name.h"
#include "core/download/download_target.h"
#include "core/download/download_worker.h"
#include "core/download/file_utils.h"
#include "core/logger/logger_manager.h"

#include <QDir>
#include <QFile>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// The engine may still hold a file it cancelled or that failed a moment
// after it has told the end (its file thread closes it later; on Windows a
// file open there cannot be deleted). Removing is tried again for that long.
constexpr int discardAttempts = 40;
constexpr unsigned long discardRetryMs = 50;

} // namespace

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
    return DownloadWorker::instance().run([temporary] {
        QFile file(temporary);
        for (int attempt = 1; !file.remove() && file.exists(); ++attempt) {
            if (attempt == discardAttempts) {
                LoggerManager().warning(u"删除未完成的下载文件失败: "_s + temporary + u": "_s + file.errorString());
                return;
            }
            QThread::msleep(discardRetryMs);
        }
    });
}
