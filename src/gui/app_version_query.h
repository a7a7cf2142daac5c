#pragma once

#include "platform/platform.h"

#include <QFuture>

// The application's name, version and build number. The platform is asked
// once, on a worker thread (on Windows the answer comes from reading the
// executable's version resource), and the answer is kept for the rest of
// the run. GUI thread only.
namespace AppVersionQuery {

QFuture<Platform::AppVersion> query();

// Forgets the kept answer, so that the next query asks the platform again
// (tests that install another Platform).
void forgetForTesting();

} // namespace AppVersionQuery
