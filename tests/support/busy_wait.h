#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Runs events until `condition` holds or `ms` pass. Unlike QTest::qWaitFor,
// it never sleeps between rounds: Qt WebEngine's browser side and servers
// of the test run on this thread and must keep their pace.
template<typename Condition>
bool waitFor(Condition condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
