#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTest>
#include <QTimer>

// Runs the event loop until `condition` holds or `ms` pass. Unlike
// QTest::qWaitFor, which sleeps between rounds of events, this keeps Qt
// WebEngine's browser side and the test's own servers (all on this thread)
// at full speed, without spinning the processor while nothing happens. A
// condition may run an event loop of its own.
template<typename Condition>
bool waitFor(Condition condition, int ms)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    bool checking = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (checking)
            return;
        checking = true;
        if (condition())
            loop.quit();
        checking = false;
    });
    poll.start(20);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

// Runs the event loop for `ms` milliseconds: for a test that checks that
// something does NOT happen within that time.
inline void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// QTRY_VERIFY2 and QTRY_COMPARE with waitFor's way of waiting: the check
// is made once more after the wait, so that a failure reports the values.
#define WAIT_VERIFY(expr, timeout) QVERIFY2(waitFor([&] { return bool(expr); }, timeout), #expr)
#define WAIT_COMPARE(actual, expected, timeout)                            \
    do {                                                                   \
        waitFor([&] { return (actual) == (expected); }, timeout);          \
        QCOMPARE(actual, expected);                                        \
    } while (false)
