#include "platform/win32/socket_options.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace win32 {

bool setBroadcast(std::uintptr_t socket, int timeToLive, SystemError *error)
{
    const BOOL on = TRUE;
    const DWORD ttl = DWORD(timeToLive);
    if (::setsockopt(SOCKET(socket), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof on)
            == SOCKET_ERROR
        || ::setsockopt(SOCKET(socket), IPPROTO_IP, IP_TTL, reinterpret_cast<const char *>(&ttl), sizeof ttl)
               == SOCKET_ERROR) {
        if (error)
            *error = systemError(static_cast<unsigned long>(WSAGetLastError()));
        return false;
    }
    return true;
}

} // namespace win32
