#include "core/connection/manual_address.h"

#include "core/device/ipv4_text.h"

#include <QStringView>

using namespace Qt::StringLiterals;

namespace ManualAddress {

QString Address::hostText() const
{
    return Ipv4Text::text(ipv4);
}

QString Address::text() const
{
    return port ? hostText() + u':' + QString::number(*port) : hostText();
}

std::optional<Address> parse(const QString &text)
{
    QStringView host(text);
    Address address;
    if (const qsizetype colon = text.indexOf(u':'); colon >= 0) {
        const std::optional<quint32> port = Ipv4Text::decimal(QStringView(text).sliced(colon + 1), 5);
        if (!port || *port < 1 || *port > 65535)
            return std::nullopt;
        address.port = quint16(*port);
        host = host.first(colon);
    }
    const std::optional<quint32> ipv4 = Ipv4Text::parse(host);
    if (!ipv4)
        return std::nullopt;
    address.ipv4 = *ipv4;
    return address;
}

Verdict check(const QString &text)
{
    if (text.isEmpty())
        return Verdict::empty;
    return parse(text) ? Verdict::valid : Verdict::invalid;
}

} // namespace ManualAddress
