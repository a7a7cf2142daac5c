#include "support/bench_report.h"

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <time.h>
#endif

namespace {

void writeLine(std::FILE *stream, const QString &line)
{
    std::fprintf(stream, "%s\n", line.toUtf8().constData());
    std::fflush(stream);
}

#ifdef Q_OS_UNIX
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
#endif

} // namespace

namespace Bench {

void say(const QString &line)
{
    writeLine(stderr, line);
}

void print(const QString &line)
{
    writeLine(stdout, line);
}

double processCpuSeconds()
{
#ifdef Q_OS_UNIX
    return cpuSeconds(RUSAGE_SELF);
#else
    return 0;
#endif
}

double childrenCpuSeconds()
{
#ifdef Q_OS_UNIX
    return cpuSeconds(RUSAGE_CHILDREN);
#else
    return 0;
#endif
}

double threadCpuMsecs()
{
#ifdef Q_OS_UNIX
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
#else
    return 0;
#endif
}

} // namespace Bench
