// Handing a worker's outcome back to an object that may be destroyed while
// the work runs: what arrives for each kind of outcome, and nothing at all
// once the object has gone, also when it goes at the very moment the work
// ends on another thread.

#include "core/when_finished.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QSemaphore>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Written while spinning, so that the compiler keeps the spin.
volatile int spinSink = 0;

// The work whose outcome is handed over.
enum Work { returnsValue, throwsException, throwsNonException, cancelledEarly, voidDone, voidThrows };

// What reached the callbacks, and on which thread.
struct Outcome
{
    QStringList calls;
    QThread *thread = nullptr;
};

} // namespace

class TestWhenFinished : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data()
    {
        QTest::addColumn<int>("work");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a value") << int(returnsValue) << u"result 42"_s;
        QTest::newRow("a thrown std::exception, unwrapped") << int(throwsException) << u"failure disk full"_s;
        QTest::newRow("something thrown that is no exception") << int(throwsNonException) << u"failure unknown error"_s;
        QTest::newRow("cancelled before a value") << int(cancelledEarly) << u"failure cancelled"_s;
        QTest::newRow("void, done") << int(voidDone) << u"result"_s;
        QTest::newRow("void, thrown") << int(voidThrows) << u"failure disk full"_s;
    }

    void outcomes()
    {
        QFETCH(int, work);
        QFETCH(QString, expected);
        QObject context;
        Outcome outcome;
        const auto onFailure = [&outcome](const QString &text) {
            outcome.calls.append(u"failure "_s + text);
            outcome.thread = QThread::currentThread();
        };
        if (work != voidDone && work != voidThrows) {
            QFuture<int> future;
            if (work == cancelledEarly) {
                QPromise<int> promise;
                future = promise.future();
                promise.start();
                future.cancel();
                promise.finish();
            } else {
                future = QtConcurrent::run([work]() -> int {
                    if (work == throwsException)
                        throw std::runtime_error("disk full");
                    if (work == throwsNonException)
                        throw 7;
                    return 42;
                });
            }
            whenFinished(
                &context, future,
                [&outcome](int value) {
                    outcome.calls.append(u"result "_s + QString::number(value));
                    outcome.thread = QThread::currentThread();
                },
                onFailure);
        } else {
            QFuture<void> future = QtConcurrent::run([work] {
                if (work == voidThrows)
                    throw std::runtime_error("disk full");
            });
            whenFinished(
                &context, future,
                [&outcome] {
                    outcome.calls.append(u"result"_s);
                    outcome.thread = QThread::currentThread();
                },
                onFailure);
        }
        QTRY_COMPARE(outcome.calls, QStringList{expected});
        QCOMPARE(outcome.thread, QThread::currentThread());
        // Once only, and the watcher is gone with it.
        QTest::qWait(50);
        QCOMPARE(outcome.calls.size(), 1);
        QTRY_VERIFY(context.children().isEmpty());
    }

    void nothingArrivesAfterTheContextHasGone()
    {
        QSemaphore hold;
        QStringList calls;
        auto *context = new QObject;
        QFuture<int> future = QtConcurrent::run([&hold] {
            hold.acquire();
            return 1;
        });
        whenFinished(
            context, future, [&calls](int) { calls.append(u"result"_s); },
            [&calls](const QString &) { calls.append(u"failure"_s); });
        delete context;
        hold.release();
        future.waitForFinished();
        QTest::qWait(50);
        QVERIFY(calls.isEmpty());
    }

    // Two callers waiting on one future (a value asked once and kept for
    // the run) each get it.
    void everyCallerOfASharedFutureGetsTheValue()
    {
        QSemaphore hold;
        QFuture<int> future = QtConcurrent::run([&hold] {
            hold.acquire();
            return 5;
        });
        QObject first;
        QObject second;
        QList<int> values;
        whenFinished(&first, future, [&values](int value) { values.append(value); });
        whenFinished(&second, future, [&values](int value) { values.append(value * 10); });
        hold.release();
        QTRY_COMPARE(values.size(), 2);
        std::sort(values.begin(), values.end());
        QCOMPARE(values, (QList<int>{5, 50}));
    }

    // The context is destroyed on this thread while the worker finishes:
    // a check of the context made on the worker, followed by a post to it,
    // can fall on either side of the destruction, and a post that lands
    // after it is delivered to freed memory. Many rounds with the two
    // moments shifted a little each time: the same loop written with
    // QFuture::then(context, ...) crashes in most runs.
    void contextDestroyedAsTheWorkEnds()
    {
        for (int round = 0; round < 40000; ++round) {
            QSemaphore go;
            auto *context = new QObject;
            bool reached = false;
            QFuture<int> future = QtConcurrent::run([&go] {
                go.acquire();
                return 1;
            });
            whenFinished(context, future, [&reached](int) { reached = true; });
            go.release();
            for (int i = 0; i < round % 100 * 10; ++i)
                spinSink = i;
            delete context;
            future.waitForFinished();
            QCoreApplication::processEvents();
            QVERIFY(!reached);
        }
    }
};

KESTROVA_TEST_MAIN(TestWhenFinished, QCoreApplication)
#include "tst_when_finished.moc"
