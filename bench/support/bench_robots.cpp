#include "bench_robots.h"

#include <cstdio>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace Bench {

void say(const QString &line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QStringList robotAddresses(int count, const QString &benchName)
{
    const QStringList addresses =
        qEnvironmentVariable("KESTROVA_NETNS_ROBOT_ADDRESSES").split(u' ', Qt::SkipEmptyParts);
    if (qEnvironmentVariable("KESTROVA_NETNS_ROBOTS").isEmpty() || addresses.size() < count) {
        say(u"%1: run inside scripts/netns.sh with at least %2 robot addresses"_s.arg(benchName).arg(count));
        return {};
    }
    return addresses.mid(0, count);
}

bool startRobots(QProcess &sim, const QString &simPath, const QStringList &addresses, const QStringList &replyOptions)
{
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.setStandardOutputFile(QProcess::nullDevice());
    sim.start(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, qEnvironmentVariable("KESTROVA_NETNS_ROBOTS"), simPath,
                                   u"--addresses"_s, addresses.join(u' ')}
                           + replyOptions);
    if (!sim.waitForStarted()) {
        say(u"robot-sim did not start"_s);
        return false;
    }
    return true;
}

} // namespace Bench
