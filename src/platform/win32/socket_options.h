#pragma once

#include "platform/win32/system_error.h"

#include <cstdint>

namespace win32 {

// Turns broadcasting on and sets the time to live of unicast and broadcast
// datagrams on the UDP socket `socket` (a SOCKET). On failure returns false
// and fills `error` (when given) from the option that was refused.
bool setBroadcast(std::uintptr_t socket, int timeToLive, SystemError *error);

} // namespace win32
