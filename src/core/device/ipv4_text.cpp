#include "core/device/ipv4_text.h"

using namespace Qt::StringLiterals;

namespace Ipv4Text {

std::optional<quint32> decimal(QStringView digits, qsizetype maxDigits)
{
    if (digits.isEmpty() || digits.size() > maxDigits)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint32(c.unicode() - u'0');
    }
    return value;
}

std::optional<quint32> parse(QStringView text)
{
    quint32 address = 0;
    qsizetype parts = 0;
    for (const QStringView part : text.tokenize(u'.')) {
        const std::optional<quint32> value = decimal(part, 3);
        if (!value || *value > 255 || ++parts > 4)
            return std::nullopt;
        address = (address << 8) | *value;
    }
    if (parts != 4)
        return std::nullopt;
    return address;
}

QString text(quint32 address)
{
    return u"%1.%2.%3.%4"_s.arg(address >> 24).arg((address >> 16) & 0xFF).arg((address >> 8) & 0xFF).arg(address & 0xFF);
}

} // namespace Ipv4Text
