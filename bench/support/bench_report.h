#pragma once

#include <QString>

// What every benchmark shares: its report lines and the CPU time it used.
namespace Bench {

// One line of the report on standard error, at once.
void say(const QString &line);
// One line of the report on standard output, at once.
void print(const QString &line);

// User and system CPU time of the whole process (all its threads), in
// seconds; 0 where the system does not say.
double processCpuSeconds();
// The same for the child processes that have ended and been waited for.
double childrenCpuSeconds();
// The calling thread's own CPU time, in milliseconds; 0 where the system
// does not say.
double threadCpuMsecs();

} // namespace Bench
