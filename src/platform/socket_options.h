#pragma once

#include <QString>
#include <QtGlobal>

// Socket settings that Qt has no portable option for.
class SocketOptions
{
public:
    // Turns broadcasting on and sets the time to live of unicast and
    // broadcast datagrams on a UDP socket (its native descriptor). Returns
    // an empty text on success, otherwise the system's error message.
    static QString setBroadcast(qintptr socket, int timeToLive);
};
