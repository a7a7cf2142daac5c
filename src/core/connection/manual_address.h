#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The check of an address typed by hand, and the address the user meant.
//
// Accepted: four parts separated by full stops, each one to three ASCII
// digits with a value from 0 to 255, optionally a colon and a port of one to
// five ASCII digits with a value from 1 to 65535; nothing else, no blanks
// anywhere. Every part and the port are read as the decimal numbers the user
// typed: "192.168.001.020" is 192.168.1.20. URL parsers and the system's
// resolver would read a part with a leading zero as octal (010 as 8) and so
// reach another machine; the program therefore uses only the canonical form
// (Address::text(), no leading zeros) once the text has passed the check.
namespace ManualAddress {

enum class Verdict {
    valid,
    empty,    // nothing typed: "Please enter IP address"
    invalid,  // "Invalid IP address format" with the example
};

// A typed address that passed the check.
struct Address
{
    quint32 ipv4 = 0;             // the four parts, the first one highest
    std::optional<quint16> port;  // 1 to 65535, when one was typed

    // "a.b.c.d", each part in decimal without leading zeros.
    QString hostText() const;
    // hostText(), followed by ":" and the port in decimal when there is one.
    QString text() const;

    friend bool operator==(const Address &, const Address &) = default;
};

Verdict check(const QString &text);

// The address `text` stands for, when it passes the check.
std::optional<Address> parse(const QString &text);

} // namespace ManualAddress
