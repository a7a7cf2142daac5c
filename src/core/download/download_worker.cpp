#include "core/download/download_worker.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QThread>
#include <QThreadPool>

#include <mutex>

using namespace Qt::StringLiterals;

class DownloadWorker::Private
{
public:
    QThreadPool pool;
    QThread networkThread;
    // Lives on the network thread and owns the network manager and the
    // transfers under way.
    QObject *networkContext = nullptr;
    QNetworkAccessManager *network = nullptr;
};

namespace {
std::mutex instanceMutex;
DownloadWorker *current = nullptr;

void stopWorker()
{
    DownloadWorker *worker = nullptr;
    {
        std::lock_guard lock(instanceMutex);
        std::swap(worker, current);
    }
    delete worker;
}
} // namespace

DownloadWorker &DownloadWorker::instance()
{
    std::lock_guard lock(instanceMutex);
    if (!current) {
        current = new DownloadWorker;
        qAddPostRoutine(stopWorker);
    }
    return *current;
}

DownloadWorker::DownloadWorker() : d(std::make_unique<Private>())
{
    d->pool.setMaxThreadCount(poolThreads);
    d->pool.setObjectName(u"downloads"_s);
    d->networkThread.setObjectName(u"downloads-network"_s);
    d->networkContext = new QObject;
    d->networkContext->moveToThread(&d->networkThread);
    d->networkThread.start();
}

DownloadWorker::~DownloadWorker()
{
    d->pool.waitForDone();
    // Transfers under way are dropped with their context, on their own thread.
    QObject *context = d->networkContext;
    QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    d->networkThread.quit();
    d->networkThread.wait();
}

QThreadPool *DownloadWorker::pool() const
{
    return &d->pool;
}

void DownloadWorker::runWithNetwork(std::function<void(QNetworkAccessManager *)> task)
{
    Private *p = d.get();
    QMetaObject::invokeMethod(
        p->networkContext,
        [p, task = std::move(task)] {
            if (!p->network) {
                p->network = new QNetworkAccessManager(p->networkContext);
            }
            task(p->network);
        },
        Qt::QueuedConnection);
}
