#include "shifted_clock.h"

#include "core/clock.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QTest>

#include <atomic>

namespace {
std::atomic<qint64> offset{0};
}

ShiftedClock::ShiftedClock()
{
    offset = 0;
    Clock::setSourceForTesting([] { return QDateTime::currentMSecsSinceEpoch() + offset.load(); });
}

ShiftedClock::~ShiftedClock()
{
    Clock::setSourceForTesting({});
    offset = 0;
}

bool ShiftedClock::advanceUntil(const std::function<bool()> &done, qint64 stepMsecs, int everyMsecs, int timeoutMsecs)
{
    QDeadlineTimer deadline(timeoutMsecs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        offset += stepMsecs;
        QTest::qWait(everyMsecs);
    }
    return true;
}
