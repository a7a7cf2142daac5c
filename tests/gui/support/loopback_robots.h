#pragma once

#include "core/device/device_manager.h"
#include "gui/program_wiring.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QUdpSocket>

// Robot controllers on the loopback network, driven by the test.
//
// The discovery service made with discoveryOptions() binds 127.0.0.1, sees
// one interface with the address 127.0.0.1 and so probes 127.0.0.255 at
// port(); nothing reaches a real interface. Every robot set here answers
// each probe with its reply, from its own address (127.0.0.x, all of which
// are local on Linux), so the service sees it at that address. A robot also
// answers a probe sent to its own address at port() (the unicast question
// of a connection by address), as a real controller does.
class LoopbackRobots : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackRobots(QObject *parent = nullptr);

    // Where probes must go: 127.0.0.255 at this port.
    quint16 port() const { return m_probes.localPort(); }

    // Options for a service that probes these robots every 100 ms and ages
    // robots out every 100 ms (ages come from Clock, which tests move on).
    DiscoveryOptions discoveryOptions() const { return optionsFor(port()); }
    static DiscoveryOptions optionsFor(quint16 probePort);
    // The product's collaborators, but for discovery, which looks for these
    // robots (discoveryOptions()).
    ProgramCollaborators collaborators() const;

    // The robot at `ip` (127.0.0.x) answers from now on with `reply`.
    void setRobot(const QString &ip, const QJsonObject &reply);
    // The robot at `ip` stops answering.
    void removeRobot(const QString &ip);
    int probeCount() const { return m_probeCount; }
    // Probes sent to the robot at `ip` itself (not broadcast).
    int unicastProbeCount(const QString &ip) const { return m_unicastProbes.value(ip); }

private:
    void readProbes();
    void readUnicastProbes(const QString &ip, QUdpSocket *socket);

    QUdpSocket m_probes;
    QHash<QString, QUdpSocket *> m_robots;
    QHash<QString, QByteArray> m_replies;
    QHash<QString, int> m_unicastProbes;
    int m_probeCount = 0;
};
