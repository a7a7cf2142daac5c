#include "platform/socket_options.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

QString lastSocketError()
{
    const int code = WSAGetLastError();
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, DWORD(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("socket error %1").arg(code);
    LocalFree(text);
    return message;
}

} // namespace

QString SocketOptions::setBroadcast(qintptr socket, int timeToLive)
{
    const BOOL on = TRUE;
    if (::setsockopt(SOCKET(socket), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof on)
        == SOCKET_ERROR)
        return lastSocketError();
    const DWORD ttl = DWORD(timeToLive);
    if (::setsockopt(SOCKET(socket), IPPROTO_IP, IP_TTL, reinterpret_cast<const char *>(&ttl), sizeof ttl)
        == SOCKET_ERROR)
        return lastSocketError();
    return {};
}
