#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QUnhandledException>

#include <exception>
#include <type_traits>
#include <utility>

// Hands a future's outcome to `context`'s thread once it is finished, and
// drops it if `context` is destroyed first.
//
// Use this rather than QFuture::then(context, ...) wherever the context can
// go while the work runs (a page closed, a dialog dismissed): Qt 6.4 checks
// the context and posts to it from the thread that finishes the future,
// without a lock, so a context destroyed in between is posted to after it
// was freed. A watcher owned by the context is told of the destruction
// under the future's own lock, so nothing can reach a destroyed context.
//
// `onResult` gets the value (nothing for QFuture<void>); `onFailure` gets
// the failure in words: the exception's text, or "cancelled" for work
// cancelled before it produced a value. Neither runs after the context is
// gone, and no exception leaves them into the event loop.
namespace WhenFinished {

// The words for the exception held in `error`, looking through the wrapper
// QtConcurrent puts around exceptions that are not QExceptions.
inline QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QUnhandledException &wrapped) {
        if (wrapped.exception())
            return describe(wrapped.exception());
        return QStringLiteral("unknown error");
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace WhenFinished

template <typename T, typename OnResult, typename OnFailure>
void whenFinished(QObject *context, const QFuture<T> &future, OnResult onResult, OnFailure onFailure)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, onResult = std::move(onResult), onFailure = std::move(onFailure)]() mutable {
                         watcher->deleteLater();
                         QFuture<T> done = watcher->future();
                         try {
                             // Rethrows what the work threw.
                             done.waitForFinished();
                         } catch (...) {
                             onFailure(WhenFinished::describe(std::current_exception()));
                             return;
                         }
                         if constexpr (std::is_void_v<T>) {
                             if (done.isCanceled())
                                 onFailure(QStringLiteral("cancelled"));
                             else
                                 onResult();
                         } else {
                             if (done.resultCount() == 0)
                                 onFailure(QStringLiteral("cancelled"));
                             else
                                 onResult(done.result());
                         }
                     });
    watcher->setFuture(future);
}

// As above, for work whose failure the caller has nothing to do about.
template <typename T, typename OnResult>
void whenFinished(QObject *context, const QFuture<T> &future, OnResult onResult)
{
    whenFinished(context, future, std::move(onResult), [](const QString &) {});
}
