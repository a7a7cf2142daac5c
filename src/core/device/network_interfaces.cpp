#include "core/device/network_interfaces.h"

#include <QNetworkInterface>

std::optional<QList<NetworkInterfaceInfo>> NetworkInterfaces::none()
{
    return QList<NetworkInterfaceInfo>();
}

std::optional<QList<NetworkInterfaceInfo>> NetworkInterfaces::systemInterfaces()
{
    QList<NetworkInterfaceInfo> result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    result.reserve(interfaces.size());
    for (const QNetworkInterface &interface : interfaces) {
        NetworkInterfaceInfo info;
        info.name = interface.name();
        info.isLoopback = interface.flags().testFlag(QNetworkInterface::IsLoopBack)
                          || interface.type() == QNetworkInterface::Loopback;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        info.addresses.reserve(entries.size());
        info.prefixLengths.reserve(entries.size());
        for (const QNetworkAddressEntry &entry : entries) {
            info.addresses.append(entry.ip());
            info.prefixLengths.append(entry.prefixLength());
        }
        result.append(std::move(info));
    }
    return result;
}

QList<QHostAddress> NetworkInterfaces::probeTargets(const QList<NetworkInterfaceInfo> &interfaces)
{
    QList<QHostAddress> targets;
    for (const NetworkInterfaceInfo &interface : interfaces) {
        if (interface.isLoopback)
            continue;
        for (qsizetype i = 0; i < interface.addresses.size(); ++i) {
            const QHostAddress &address = interface.addresses.at(i);
            // Loopback addresses live on loopback interfaces, skipped above.
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLinkLocal())
                continue;
            const QHostAddress lastOctet = getBroadcastAddress(address);
            targets.append(lastOctet);
            const QHostAddress subnet = subnetBroadcastAddress(address, interface.prefixLengths.value(i, -1));
            if (!subnet.isNull() && subnet != lastOctet)
                targets.append(subnet);
        }
    }
    return targets;
}

QHostAddress NetworkInterfaces::getBroadcastAddress(const QHostAddress &ipv4)
{
    return QHostAddress(ipv4.toIPv4Address() | 0xFFu);
}

QHostAddress NetworkInterfaces::subnetBroadcastAddress(const QHostAddress &ipv4, int prefixLength)
{
    if (prefixLength < 0 || prefixLength > 30)
        return QHostAddress();
    const quint32 host = prefixLength == 0 ? 0xFFFFFFFFu : (quint32(1) << (32 - prefixLength)) - 1;
    return QHostAddress(ipv4.toIPv4Address() | host);
}
