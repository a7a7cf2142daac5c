#pragma once

#include <QtGlobal>

#include <functional>

// The program's clock running ahead of the system clock by a chosen amount,
// so that robots age out without waiting. Installs itself while it lives.
class ShiftedClock
{
public:
    ShiftedClock();
    ~ShiftedClock();

    // Moves the clock ahead in steps of `stepMsecs` every `everyMsecs` of
    // real time until `done` holds (true) or `timeoutMsecs` passed (false).
    // Small steps keep robots that still answer fresh: each answers within
    // a step, while a silent one grows older with every step.
    bool advanceUntil(const std::function<bool()> &done, qint64 stepMsecs = 1000, int everyMsecs = 200,
                      int timeoutMsecs = 10000);
};
