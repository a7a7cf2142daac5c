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

DownloadWorker::DownloadWorker() : m_private(std::make_unique<Private>())
{
    m_private->pool.setMaxThreadCount(poolThreads);
    m_private->pool.setObjectName(u"downloads"_s);
    m_private->networkThread.setObjectName(u"downloads-network"_s);
    m_private->networkContext = new QObject;
    m_private->networkContext->moveToThread(&m_private->networkThread);
    m_private->networkThread.start();
}

DownloadWorker::~DownloadWorker()
{
    m_private->pool.waitForDone();
    // Transfers under way are dropped with their context, on their own thread.
    QObject *context = m_private->networkContext;
    QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    m_private->networkThread.quit();
    m_private->networkThread.wait();
}

QThreadPool *DownloadWorker::pool() const
{
    return &m_private->pool;
}

void DownloadWorker::runWithNetwork(std::function<void(QNetworkAccessManager *)> task)
{
    Private *p = m_private.get();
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
