#include "core/logger/local_time.h"

#include <ctime>

LocalTimeFields localTimeFields(qint64 msecsSinceEpoch)
{
    // Floor division, so that instants before 1970 keep a positive remainder.
    qint64 seconds = msecsSinceEpoch / 1000;
    int msec = int(msecsSinceEpoch % 1000);
    if (msec < 0) {
        msec += 1000;
        --seconds;
    }

    thread_local qint64 cachedSecond = -1;
    thread_local bool cacheValid = false;
    thread_local std::tm cached{};
    if (!cacheValid || cachedSecond != seconds) {
        const std::time_t t = std::time_t(seconds);
        std::tm broken{};
#if defined(_WIN32)
        localtime_s(&broken, &t);
#else
        localtime_r(&t, &broken);
#endif
        cached = broken;
        cachedSecond = seconds;
        cacheValid = true;
    }

    LocalTimeFields f;
    f.year = cached.tm_year + 1900;
    f.month = cached.tm_mon + 1;
    f.day = cached.tm_mday;
    f.hour = cached.tm_hour;
    f.minute = cached.tm_min;
    f.second = cached.tm_sec;
    f.msec = msec;
    return f;
}
