#pragma once

#include <QDateTime>

#include <functional>

// The wall clock of the program. Tests replace its source to put the program
// on a chosen day or to move time forward without waiting.
class Clock
{
public:
    using Source = std::function<qint64()>;

    // Milliseconds since 1970-01-01T00:00:00Z.
    static qint64 nowMsecs();
    // The current local date and time.
    static QDateTime now();

    // Replaces the source (milliseconds since the epoch); an empty function
    // restores the system clock. Set it before the code under test runs.
    static void setSourceForTesting(Source source);
};
