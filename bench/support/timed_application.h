#pragma once

#include "support/bench_report.h"

#include <QApplication>
#include <QElapsedTimer>

#include <vector>

namespace Bench {

// The application of the widget benchmarks: while `measuring`, times every
// event delivered straight from the event loop (nested deliveries count
// towards the outer one), by the wall clock and by the GUI thread's own CPU
// time.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!measuring || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMsecs();
        const QEvent::Type type = event->type();
        const QString receiverClass = QString::fromLatin1(receiver->metaObject()->className());
        const bool result = QApplication::notify(receiver, event);
        const double msecs = double(timer.nsecsElapsed()) / 1e6;
        const double cpuMsecs = threadCpuMsecs() - cpuStart;
        eventMsecs.push_back(msecs);
        eventCpuMsecs.push_back(cpuMsecs);
        if (msecs > slowestMsecs) {
            slowestMsecs = msecs;
            slowestCpuMsecs = cpuMsecs;
            slowest = QStringLiteral("%1 to %2").arg(int(type)).arg(receiverClass);
        }
        --m_depth;
        return result;
    }

    // Forgets what was measured so far.
    void clearTimes()
    {
        eventMsecs.clear();
        eventCpuMsecs.clear();
        slowestMsecs = slowestCpuMsecs = 0;
        slowest.clear();
    }

    bool measuring = false;
    std::vector<double> eventMsecs;
    // The GUI thread's own CPU time in each: what is left of a long event
    // once the time other processes had the processor is taken out.
    std::vector<double> eventCpuMsecs;
    double slowestMsecs = 0;
    double slowestCpuMsecs = 0;  // the thread's own CPU time in the slowest
    QString slowest;             // event type and receiver of the slowest delivery

private:
    int m_depth = 0;
};

} // namespace Bench
