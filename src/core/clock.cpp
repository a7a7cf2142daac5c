#include "core/clock.h"

#include <atomic>

namespace {
std::atomic<bool> overridden{false};
Clock::Source &source()
{
    static Clock::Source s;
    return s;
}
} // namespace

qint64 Clock::nowMsecs()
{
    if (overridden.load(std::memory_order_acquire))
        return source()();
    return QDateTime::currentMSecsSinceEpoch();
}

QDateTime Clock::now()
{
    return QDateTime::fromMSecsSinceEpoch(nowMsecs());
}

void Clock::setSourceForTesting(Source s)
{
    overridden.store(false, std::memory_order_release);
    source() = std::move(s);
    overridden.store(bool(source()), std::memory_order_release);
}
