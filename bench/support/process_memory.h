#pragma once

#include <QByteArray>
#include <QtGlobal>

// The process's resident memory, from /proc/self (Linux).
namespace Bench {

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
qint64 statusKiB(const QByteArray &key);
// Starts a new peak measurement (VmHWM) from the current resident size.
void resetPeak();

} // namespace Bench
