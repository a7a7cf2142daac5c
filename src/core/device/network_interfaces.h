#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One network interface of the PC as discovery sees it.
struct NetworkInterfaceInfo
{
    QString name;
    bool isLoopback = false;
    QList<QHostAddress> addresses;  // in the order the system gives them
    // The network prefix length of each address (same index); -1, or no
    // entry, when it is not known.
    QList<int> prefixLengths;
};

// Lists the PC's network interfaces; nullopt when the listing failed.
// Discovery calls it anew on every probe tick. Tests hand the service a
// lister of their own so that no real interface is ever used.
using InterfaceLister = std::function<std::optional<QList<NetworkInterfaceInfo>>()>;

// Where the discovery probe goes.
class NetworkInterfaces
{
public:
    // The system's interfaces and their addresses (QNetworkInterface).
    static std::optional<QList<NetworkInterfaceInfo>> systemInterfaces();
    // No interface at all: a lister for discovery that must probe nowhere
    // (tools and tests that never show the robot list).
    static std::optional<QList<NetworkInterfaceInfo>> none();

    // The broadcast address of every IPv4 address of every interface, in the
    // order given: loopback interfaces, link-local addresses (169.254.0.0/16)
    // and non-IPv4 addresses are skipped (an address of 127.0.0.0/8 counts as
    // loopback only through its interface, which lets tests probe on
    // loopback with an interface list of their own). One entry per address, so an
    // interface with two IPv4 addresses yields two (possibly equal) targets.
    // Where the address's own subnet broadcast address differs from its
    // ".255" one (a network other than a /24: 172.16.5.9/16 gives
    // 172.16.255.255, 10.0.0.5/25 gives 10.0.0.127), that one follows it as a
    // second target, so that robots on the rest of the subnet hear the probe.
    static QList<QHostAddress> probeTargets(const QList<NetworkInterfaceInfo> &interfaces);

    // The subnet broadcast address of `ipv4` with a prefix of `prefixLength`
    // bits; null for a prefix outside 0..30 (a /31 or /32 has none).
    static QHostAddress subnetBroadcastAddress(const QHostAddress &ipv4, int prefixLength);

    // The address with its last octet replaced by 255, whatever the network
    // mask (10.1.20.7 gives 10.1.20.255). `ipv4` must be an IPv4 address.
    static QHostAddress getBroadcastAddress(const QHostAddress &ipv4);
};
