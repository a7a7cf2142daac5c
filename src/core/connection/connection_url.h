#pragma once

#include <QString>

// The address of a robot's web interface, built from what the user chose: a
// discovered or remembered IPv4 address, or a typed one with its own port.
namespace ConnectionUrl {

// The robot controller's web-interface port.
constexpr quint16 webInterfacePort = 5613;

// The base address (scheme, host, port), before the language parameter:
//   "192.168.1.20"              -> "http://192.168.1.20:5613"
//   "192.168.1.20:8080"         -> "http://192.168.1.20:8080"
//   "http://192.168.1.20"       -> "http://192.168.1.20:5613"
//   "http://192.168.1.20:8080"  -> "http://192.168.1.20:8080" (its own port kept)
//   "192.168.1.20?mode=demo"    -> "http://192.168.1.20:5613?mode=demo"
// An address that already begins with "http" gets no second scheme; one of
// another scheme ("https://...") is taken as it is.
QString base(const QString &address);

// The full address: base() followed by "?lang=" + languageCode, or by
// "&lang=" + languageCode when the base already holds a "?".
QString compose(const QString &address, const QString &languageCode);

} // namespace ConnectionUrl
