#pragma once

class QProcess;

namespace TestSupport {

// Asks a peer process the test started to end (SIGTERM on Unix, so that it
// ends its own children and cleans up), gives it `graceMs`, and kills it
// when it has not ended by then. Returns at once when it is not running.
void stopProcess(QProcess &process, int graceMs = 5000);

} // namespace TestSupport
