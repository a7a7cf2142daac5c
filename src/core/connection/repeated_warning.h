#pragma once

#include "core/logger/log_throttle.h"

#include <QString>

#include <chrono>

// A warning that a robot's page can cause again and again (a bound that
// acts, a request refused): the first `perInterval` of each interval are
// logged in full, the rest only counted, and the count is logged as one
// line, `summary` + count, when the next one comes after the interval or
// when flush() is called (the page goes). Not thread-safe.
class RepeatedWarning
{
public:
    explicit RepeatedWarning(QString summary, int perInterval = 5,
                             std::chrono::milliseconds interval = std::chrono::seconds(10));
    ~RepeatedWarning();

    void warn(const QString &text);
    void flush();

private:
    void logCount(qint64 count) const;

    LogThrottle m_throttle;
    QString m_summary;
};
