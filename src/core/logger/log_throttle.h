#pragma once

#include <QtGlobal>

#include <chrono>

// Keeps one log line that outside input can trigger thousands of times a
// second (a refused datagram) from flooding the log, while the first
// occurrences keep their full text.
//
// Time is cut into intervals, each starting at the first occurrence after
// the previous one ended. Within an interval the first `perInterval`
// occurrences are to be logged in full (and, with a cost budget, only while
// the costs of those logged stay within it: the characters of a text); the
// rest are only counted. Once the
// interval is over, the owner logs that count in one summary line; admit()
// hands it over before the first occurrence of the next interval, and
// takeIfOver() at any other moment (a periodic tick). So an interval costs at
// most perInterval + 1 lines, and every occurrence is either logged or
// counted in a summary.
//
// Times come from Clock (core/clock.h). Not thread-safe: one owner thread.
class LogThrottle
{
public:
    LogThrottle(int perInterval, std::chrono::milliseconds interval, qint64 costPerInterval = -1);

    struct Decision
    {
        qint64 unloggedBefore = 0;  // > 0: log this summary count first
        bool logInFull = false;     // log this occurrence with its full text
    };

    // One occurrence, now, costing `cost` of the budget (-1 in the
    // constructor: no budget).
    Decision admit(qint64 cost = 1);
    // The count of a finished interval (0 when there is none or it is still
    // running); the count is handed over once.
    qint64 takeIfOver();
    // The count so far, finished or not; ends the interval.
    qint64 takeAll();
    // Occurrences counted and not yet handed over.
    qint64 unlogged() const { return m_unlogged; }
    // An interval has begun and its count was not handed over yet.
    bool isRunning() const { return m_running; }

private:
    qint64 take();

    int m_perInterval;
    qint64 m_intervalMsecs;
    qint64 m_costPerInterval;
    bool m_running = false;
    qint64 m_startMsecs = 0;
    int m_logged = 0;
    qint64 m_cost = 0;
    qint64 m_unlogged = 0;
};
