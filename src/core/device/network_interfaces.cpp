#include "core/device/network_interfaces.h"

#include <QNetworkInterface>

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
        for (const QNetworkAddressEntry &entry : entries)
            info.addresses.append(entry.ip());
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
        for (const QHostAddress &address : interface.addresses) {
            // Loopback addresses live on loopback interfaces, skipped above.
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLinkLocal())
                continue;
            targets.append(getBroadcastAddress(address));
        }
    }
    return targets;
}

QHostAddress NetworkInterfaces::getBroadcastAddress(const QHostAddress &ipv4)
{
    return QHostAddress(ipv4.toIPv4Address() | 0xFFu);
}
