#pragma once

#include <QString>

class QUrl;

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
//   "192.168.001.020"           -> "http://192.168.1.20:5613"
// An address that already begins with "http" gets no second scheme; one of
// another scheme ("https://...") is taken as it is. A host written as four
// decimal parts (with an optional port) is written in its canonical form
// (ManualAddress): a zero-padded part means its decimal value, never octal.
QString base(const QString &address);

// The full address: base() followed by "?lang=" + languageCode, or by
// "&lang=" + languageCode when the base already holds a "?".
QString compose(const QString &address, const QString &languageCode);

// An address as the log lines show it: "未知URL" for an empty one, any other
// without its credentials and secrets, and bounded (filterAddress()).
QString logText(const QUrl &address);

} // namespace ConnectionUrl
