// SocketOptions on Windows: adapts the Win32 helper in win32/.

#include "platform/socket_options.h"

#include "platform/win32/socket_options.h"
#include "platform/windows_text.h"

QString SocketOptions::setBroadcast(qintptr socket, int timeToLive)
{
    win32::SystemError error;
    if (win32::setBroadcast(std::uintptr_t(socket), timeToLive, &error))
        return {};
    return systemErrorText(error, QStringLiteral("socket error %1"));
}
