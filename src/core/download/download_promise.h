#pragma once

#include "core/download/download_failure.h"
#include "core/download/download_progress.h"

#include <QFuture>
#include <QString>

#include <memory>

template <typename T>
class QPromise;

// The receiving end of one FileUtils::downloadFile call: finishes its future
// once, with the saved path or with a DownloadException, and writes the
// matching log lines. Copies share the one promise; any thread may finish it.
// When the last copy goes away unfinished, the future is cancelled.
class DownloadPromise
{
public:
    // `progress`, when given, is told of every progress report.
    explicit DownloadPromise(std::shared_ptr<DownloadProgress> progress = nullptr);

    QFuture<QString> future() const;
    // The caller cancelled the future.
    bool isCanceled() const;

    // The file is saved at `path`.
    void succeed(const QString &path) const;

    // A failure of the download itself: logs the error and fails with code
    // -1, the logged message and `failure`.
    void fail(const DownloadFailure &failure) const;

    // Bytes received so far of `total` (-1 when unknown): to the progress
    // object as they are, and on the future as its progress value counting
    // whole KiB (it only grows).
    void progress(qint64 received, qint64 total) const;

    // A failure reported as it is (the storage permission): code and message
    // unchanged, nothing logged here.
    void refuse(int code, const QString &message, const DownloadFailure &failure) const;

private:
    std::shared_ptr<QPromise<QString>> m_promise;
    std::shared_ptr<DownloadProgress> m_progress;
};
