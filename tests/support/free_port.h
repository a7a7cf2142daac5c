#pragma once

#include <QtGlobal>

// Loopback ports on which nothing listens: for a peer the test starts itself,
// or for an address whose connection must be refused. The port was free when
// asked; nothing reserves it afterwards. 0 when no port could be had.
namespace FreePort {

quint16 tcp();
quint16 udp();

} // namespace FreePort
