#include "core/log_viewer/old_log_cleaner.h"

#include "core/logger/logger_manager.h"
#include "core/log_viewer/log_files.h"
#include "platform/platform.h"

#include <QFile>

namespace OldLogCleaner {

namespace {

void releaseLogFile(const QString &path)
{
    QString reason;
    if (!Platform::instance().lockAndReleaseFile(path, &reason))
        LoggerManager().warning(QStringLiteral("释放文件失败（可能未被占用）: ") + reason);
}

} // namespace

Result clearAllButLatest(const QStringList &files)
{
    Result result;
    if (files.isEmpty())
        return result;
    auto fail = [&result](const QString &reason) {
        result.latest.reset();
        result.error = reason;
        LoggerManager().error(QStringLiteral("清理日志文件失败: ") + reason);
        return result;
    };
    QString reason;
    const std::optional<QString> latest = LogFiles::findLatest(files, &reason);
    if (!latest)
        return fail(reason);
    for (const QString &path : files) {
        if (path == *latest || !QFile::exists(path))
            continue;
        releaseLogFile(path);
        QFile file(path);
        if (!file.remove())
            return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
        result.deleted.append(path);
    }
    result.latest = latest;
    return result;
}

} // namespace OldLogCleaner
