#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// What the benchmarks share: their report lines, the process's CPU time, and
// the simulated robots of a run inside scripts/netns.sh, which hands over the
// robots' namespace and addresses in KESTROVA_NETNS_ROBOTS and
// KESTROVA_NETNS_ROBOT_ADDRESSES.
namespace Bench {

// One line of the report, on standard error at once.
void say(const QString &line);
// User and system CPU time of the whole process, in seconds.
double processCpuSeconds();

// The first `count` robot addresses of the run, or an empty list (after
// saying why, prefixed with `benchName`) when there are fewer.
QStringList robotAddresses(int count, const QString &benchName);
// Starts robot-sim (`simPath`) in the robots' namespace for `addresses`,
// with `replyOptions` (--name, --status, ...). False when it did not start.
bool startRobots(QProcess &sim, const QString &simPath, const QStringList &addresses,
                 const QStringList &replyOptions);

} // namespace Bench
