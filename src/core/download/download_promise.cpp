#include "core/download/download_promise.h"

#include "core/logger/logger_manager.h"
#include "core/download/download_exception.h"

#include <QPromise>

#include <limits>

using namespace Qt::StringLiterals;

DownloadPromise::DownloadPromise(std::shared_ptr<DownloadProgress> progress)
    : m_promise(std::make_shared<QPromise<QString>>())
    , m_progress(std::move(progress))
{
    m_promise->start();
}

QFuture<QString> DownloadPromise::future() const
{
    return m_promise->future();
}

bool DownloadPromise::isCanceled() const
{
    return m_promise->isCanceled();
}

void DownloadPromise::succeed(const QString &path) const
{
    m_promise->addResult(path);
    m_promise->finish();
}

void DownloadPromise::fail(const DownloadFailure &failure) const
{
    const QString message = u"下载过程中发生错误: "_s + failure.text;
    LoggerManager().error(message);
    refuse(-1, message, failure);
}

void DownloadPromise::refuse(int code, const QString &message, const DownloadFailure &failure) const
{
    m_promise->setException(DownloadException(code, message, failure));
    m_promise->finish();
}

void DownloadPromise::progress(qint64 received, qint64 total) const
{
    const int kib = int(qMin<qint64>(received / 1024, std::numeric_limits<int>::max()));
    m_promise->setProgressValue(kib);
    if (m_progress)
        m_progress->report(received, total);
}
