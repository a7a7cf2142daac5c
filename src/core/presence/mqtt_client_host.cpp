#include "core/presence/mqtt_client_host.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace MqttClientHost {

namespace {

struct Host
{
    std::mutex mutex;
    QThread *thread = nullptr;
    QObject *context = nullptr;  // lives on `thread`; jobs run in its name
    bool stopped = false;        // the application has gone: no more jobs
    std::atomic<int> releases{0};
};

Host &host()
{
    static Host instance;
    return instance;
}

// Lets the releases under way finish, at most until `deadline`.
void waitForReleases(const QDeadlineTimer &deadline)
{
    while (host().releases.load() > 0 && !deadline.hasExpired())
        std::this_thread::sleep_for(10ms);
}

// At the end of the application: lets the releases under way finish (at
// most drainTime), then ends the thread. Jobs still waiting are dropped with
// it; the process is ending.
void stop()
{
    Host &h = host();
    QThread *thread = nullptr;
    {
        std::lock_guard lock(h.mutex);
        h.stopped = true;
        thread = h.thread;
    }
    if (!thread)
        return;
    const QDeadlineTimer deadline(drainTime);
    waitForReleases(deadline);
    thread->quit();
    // A job inside the library (a client being destroyed) may hold the
    // thread a little longer; one that does not end is left to the end of
    // the process rather than waited for.
    if (thread->wait(QDeadlineTimer(std::max<qint64>(deadline.remainingTime(), 500))))
        delete thread;
}

QObject *context()
{
    Host &h = host();
    std::lock_guard lock(h.mutex);
    if (h.stopped || !QCoreApplication::instance())
        return nullptr;
    if (!h.context) {
        h.thread = new QThread;
        h.thread->setObjectName(QStringLiteral("MQTT clients"));
        h.context = new QObject;
        h.context->moveToThread(h.thread);
        QObject::connect(h.thread, &QThread::finished, h.context, &QObject::deleteLater);
        h.thread->start();
        qAddPostRoutine(&stop);
    }
    return h.context;
}

} // namespace

void run(std::function<void()> job)
{
    if (QObject *target = context())
        QMetaObject::invokeMethod(target, std::move(job), Qt::QueuedConnection);
}

void after(std::chrono::milliseconds delay, std::function<void()> job)
{
    QObject *target = context();
    if (!target)
        return;
    // The timer is made on the host thread, in the name of the object that
    // lives there, so that it fires there.
    QMetaObject::invokeMethod(
        target, [target, delay, job = std::move(job)]() mutable { QTimer::singleShot(delay, target, std::move(job)); },
        Qt::QueuedConnection);
}

void drain()
{
    waitForReleases(QDeadlineTimer(drainTime));
}

void releaseBegun()
{
    ++host().releases;
}

void releaseEnded()
{
    --host().releases;
}

} // namespace MqttClientHost
