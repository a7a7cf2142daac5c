#pragma once

#include <QString>

// The check of an address typed by hand: four decimal octets from 0 to 255
// separated by full stops, optionally a colon and one to five digits (the
// port has no upper limit of its own), no blanks anywhere. An octet is 250 to
// 255, 200 to 249, or one to three digits of which a third digit is allowed
// only after a leading 0 or 1: 7, 07, 007, 099 and 199 pass, 256 does not.
namespace ManualAddress {

enum class Verdict {
    valid,
    empty,    // nothing typed: "Please enter IP address"
    invalid,  // "Invalid IP address format" with the example
};

Verdict check(const QString &text);

} // namespace ManualAddress
