#pragma once

#include <QtGlobal>

// Broken-down local time of an instant, cheap to compute repeatedly: the
// calendar part is cached per second and per thread.
struct LocalTimeFields
{
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
    int msec = 0;
};

LocalTimeFields localTimeFields(qint64 msecsSinceEpoch);
