#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QThread;
class QThreadPool;

// The threads downloads run on, away from the GUI thread: a small pool for
// decoding and disk work, and one network thread with its own event loop and
// QNetworkAccessManager (no cookies, no cache) for HTTP transfers.
//
// Created at first use; needs a QCoreApplication, at whose destruction it
// stops: unfinished downloads are abandoned (their futures are cancelled and
// their temporary files removed). Thread-safe.
class DownloadWorker
{
public:
    static DownloadWorker &instance();

    // Tasks of run() that run at the same time: enough to save several files
    // at once without crowding out the rest of the program on a small
    // machine.
    static constexpr int poolThreads = 2;

    // Runs `task` on the pool.
    template <typename Function>
    auto run(Function &&task)
    {
        return QtConcurrent::run(pool(), std::forward<Function>(task));
    }

    // Runs `task` on the network thread, with that thread's network manager.
    void runWithNetwork(std::function<void(QNetworkAccessManager *)> task);

    ~DownloadWorker();

private:
    DownloadWorker();
    QThreadPool *pool() const;

    class Private;
    std::unique_ptr<Private> m_private;
};
