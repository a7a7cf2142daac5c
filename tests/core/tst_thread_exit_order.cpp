// The destructors of a thread's thread-local objects run while the thread's
// thread-local storage is still there, on the kinds of thread the program
// ends before the process does: its own std::threads (the log writers) and
// Qt's threads (the workers of the thread pools).

#include "support/test_main.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// What the destructor below found in the thread's other thread-local
// variable; -1 until it ran.
std::atomic<int> seenAtExit{-1};

thread_local int threadValue = 0;

struct ReadsAtExit
{
    // Reads only the other variable: this object's own storage is what a
    // runtime that frees too early would have freed.
    ~ReadsAtExit() { seenAtExit.store(threadValue); }
};

void useThreadLocals()
{
    threadValue = 42;
    thread_local ReadsAtExit readsAtExit;
    (void)&readsAtExit;
}

} // namespace

class TestThreadExitOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { seenAtExit.store(-1); }

    void destructorsSeeTheThreadsStorage_data()
    {
        QTest::addColumn<std::function<void()>>("runOnAThreadThatEnds");
        QTest::newRow("std::thread") << std::function<void()>([] { std::thread(&useThreadLocals).join(); });
        QTest::newRow("QThread") << std::function<void()>([] {
            std::unique_ptr<QThread> thread(QThread::create(&useThreadLocals));
            thread->start();
            QVERIFY(thread->wait(10000));
        });
    }

    void destructorsSeeTheThreadsStorage()
    {
        QFETCH(std::function<void()>, runOnAThreadThatEnds);
        runOnAThreadThatEnds();
        // A Qt thread counts as finished a moment before the system has
        // ended it and run its thread-local destructors.
        QTRY_VERIFY(seenAtExit.load() != -1);
        QCOMPARE(seenAtExit.load(), 42);
    }
};

KESTROVA_TEST_MAIN(TestThreadExitOrder, QCoreApplication)
#include "tst_thread_exit_order.moc"
