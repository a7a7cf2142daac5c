#include "core/logger/log_throttle.h"

#include "core/clock.h"

LogThrottle::LogThrottle(int perInterval, std::chrono::milliseconds interval, qint64 costPerInterval)
    : m_perInterval(perInterval)
    , m_intervalMsecs(interval.count())
    , m_costPerInterval(costPerInterval)
{
}

LogThrottle::Decision LogThrottle::admit(qint64 cost)
{
    Decision decision;
    decision.unloggedBefore = takeIfOver();
    if (!m_running) {
        m_running = true;
        m_startMsecs = Clock::nowMsecs();
    }
    if (m_logged < m_perInterval && (m_costPerInterval < 0 || m_cost + cost <= m_costPerInterval)) {
        ++m_logged;
        m_cost += cost;
        decision.logInFull = true;
    } else {
        ++m_unlogged;
    }
    return decision;
}

qint64 LogThrottle::takeIfOver()
{
    // A clock set back counts as the end of the interval as well.
    const qint64 elapsed = Clock::nowMsecs() - m_startMsecs;
    if (!m_running || (elapsed >= 0 && elapsed < m_intervalMsecs))
        return 0;
    return take();
}

qint64 LogThrottle::takeAll()
{
    return take();
}

qint64 LogThrottle::take()
{
    const qint64 unlogged = m_unlogged;
    m_running = false;
    m_logged = 0;
    m_cost = 0;
    m_unlogged = 0;
    return unlogged;
}
