#pragma once

#include "support/bench_report.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// The simulated robots of a benchmark run inside scripts/netns.sh, which
// hands over the robots' namespace and addresses (see NetnsRun).
namespace Bench {

// The first `count` robot addresses of the run, or an empty list (after
// saying why, prefixed with `benchName`) when there are fewer.
QStringList robotAddresses(int count, const QString &benchName);
// Starts robot-sim (`simPath`) in the robots' namespace for `addresses`,
// answering discovery only (no web interface), with `replyOptions` (--name,
// --status, ...). False when it did not start.
bool startRobots(QProcess &sim, const QString &simPath, const QStringList &addresses,
                 const QStringList &replyOptions);

} // namespace Bench
