#include "platform/socket_options.h"

#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>

QString SocketOptions::setBroadcast(qintptr socket, int timeToLive)
{
    const int on = 1;
    if (::setsockopt(int(socket), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (::setsockopt(int(socket), IPPROTO_IP, IP_TTL, &timeToLive, sizeof timeToLive) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}
