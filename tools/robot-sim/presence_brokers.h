#pragma once

#include "sim_config.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <memory>

class BrokerRelay;
class MosquittoBroker;
class PresenceRobot;

// The presence side of every simulated robot: for each robot address a
// mosquitto broker of its own, the robot's presence port (`brokerPort`,
// 5617 by default) relayed to it, and the robot's presence client on it
// (see PresenceRobot). A robot entry's "refuseAfterSeconds" makes the robot
// refuse its present client that long after it arrived.
class PresenceBrokers : public QObject
{
    Q_OBJECT

public:
    explicit PresenceBrokers(const SimConfig &config, QObject *parent = nullptr);
    ~PresenceBrokers() override;

    // Starts them all; false with `error` set when one cannot start (those
    // started keep running).
    bool start(QString *error);

Q_SIGNALS:
    // The robot at `address` has a client present, or no longer.
    void occupiedChanged(const QHostAddress &address, bool occupied);

private:
    struct Robot
    {
        QHostAddress address;
        std::unique_ptr<MosquittoBroker> broker;
        std::unique_ptr<BrokerRelay> relay;
        std::unique_ptr<PresenceRobot> presence;
    };

    SimConfig m_config;
    std::vector<Robot> m_robots;
};
