#pragma once

#include "sim_config.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>

#include <map>

// The robots' discovery responder: one UDP socket on the discovery port that
// answers every probe "find_brontavi_cobot" once for each robot the probe
// reaches, from that robot's own address (the socket sets the source address
// of each reply). Anything else that arrives is ignored.
class DiscoveryResponder : public QObject
{
    Q_OBJECT

public:
    static const QByteArray kProbe;

    explicit DiscoveryResponder(const SimConfig &config, QObject *parent = nullptr);

    // Binds the socket. False, with a message in `error`, when it cannot.
    bool start(QString *error);

    quint16 port() const { return m_socket.localPort(); }

    // While a client is present at the robot(s) of `address`, their JSON
    // replies say "status": "occupied"; afterwards their own status again.
    void setOccupied(const QHostAddress &address, bool occupied);

private:
    struct Pending
    {
        int robot = 0;
        QByteArray payload;
        QHostAddress client;
        quint16 clientPort = 0;
    };

    void readProbes();
    void answerProbe(const QHostAddress &destination, const QHostAddress &client, quint16 clientPort, int timeToLive);
    void answerAs(int robot, const QHostAddress &client, quint16 clientPort);
    void send(const Pending &reply);
    void sendDue();
    // The robots a probe sent to `destination` reaches.
    QList<int> robotsReachedBy(const QHostAddress &destination) const;
    QByteArray nextReply(int robot);

    SimConfig m_config;
    QUdpSocket m_socket;
    QElapsedTimer m_sinceStart;
    QHash<quint32, int> m_byAddress;           // robot address -> robot
    QHash<quint32, QList<int>> m_byNetwork;    // first three octets -> robots
    QHash<quint32, QList<int>> m_bySubnetBroadcast;  // other subnet broadcast -> robots
    QList<int> m_anyAddress;                   // robots without an address
    QList<quint64> m_probesAnswered;
    QList<bool> m_occupied;
    std::multimap<qint64, Pending> m_delayed;  // due time -> reply
    QTimer m_delayTimer;
    QRandomGenerator m_random{20240506};
};
