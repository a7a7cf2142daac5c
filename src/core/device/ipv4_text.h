#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// IPv4 addresses as people type them: four parts separated by full stops,
// each one to three ASCII digits with a value from 0 to 255, read in decimal
// ("192.168.001.020" is 192.168.1.20; URL parsers and the system's resolver
// would read a leading zero as octal). No blanks, nothing before or after.
namespace Ipv4Text {

// The address, the first part highest; nullopt for any other text.
std::optional<quint32> parse(QStringView text);

// "a.b.c.d", each part in decimal without leading zeros.
QString text(quint32 address);

// The value of one to `maxDigits` ASCII digits, read in decimal; nullopt for
// anything else (no digits, too many, another character).
std::optional<quint32> decimal(QStringView digits, qsizetype maxDigits);

} // namespace Ipv4Text
