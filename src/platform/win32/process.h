#pragma once

#include <cstdint>
#include <vector>

namespace win32 {

// Ends the process `pid` at once (exit code 1). Returns whether the system
// accepted the request; false for a pid that is not positive or does not
// fit in 32 bits.
bool terminateProcess(std::int64_t pid);

// Whether the process `pid` has ended: it no longer exists or has exited
// (its object signalled). False while it runs, for a pid that is not
// positive or does not fit in 32 bits, and when the system denies a look.
bool processHasEnded(std::int64_t pid);

// The return addresses on the calling thread's stack, innermost first, at
// most 64. The first `skip` frames are left out, counted from the function
// that calls this one (skip 0 starts with that function).
std::vector<std::uintptr_t> stackFrames(unsigned skip);

} // namespace win32
