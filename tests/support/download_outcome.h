#pragma once

#include "core/download/download_exception.h"

#include <QFuture>
#include <QString>

#include <optional>

// How a download of FileUtils ended, as a test looks at it: in time or
// not, the saved file's path or the error it reported.
struct DownloadOutcome
{
    bool finished = false;
    QString path;
    std::optional<DownloadException> error;
};

// Waits up to `timeoutMs` for `future` (a FileUtils::downloadFile result)
// and says how it ended.
DownloadOutcome awaitDownload(QFuture<QString> future, int timeoutMs = 30000);
