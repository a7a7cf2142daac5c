#pragma once

#include "core/connection/health_notice.h"
#include "core/presence/mqtt_manager.h"

#include <QObject>
#include <QPointer>
#include <QString>

class RobotHealthMonitor;

// The health of one connection as its page shows it: what the robot's
// probes say (RobotHealthMonitor) joined with the state of this client's
// presence channel (MqttManager), read as one HealthNotice.
//
// The channel's state goes to the monitor: a channel connecting, connected
// or waiting to connect again holds the robot (an "occupied" answer is then
// this client's own); one that has ended (its first connect failed: a robot
// without a broker) holds nothing. The channel counts as lost once it has been up and is not any
// more, until it is up again; a channel that never came up (a robot without
// a broker) is lost to no one and shows nothing.
//
// GUI thread. Either part may be missing (an address the probe cannot
// serve, a page without a channel); the monitor is owned, the channel only
// watched.
class ConnectionHealth : public QObject
{
    Q_OBJECT

public:
    ConnectionHealth(RobotHealthMonitor *monitor, MqttManager *presence, QObject *parent = nullptr);

    // Starts or stops the probes (the page is shown, or has left).
    void start();
    void stop();

    HealthNotice notice() const { return m_notice; }
    RobotHealthMonitor *monitor() const { return m_monitor; }

    // The robot's page was loaded again (see RobotHealth::pageReloaded()).
    void pageReloaded();

Q_SIGNALS:
    void noticeChanged(const HealthNotice &notice);

private:
    void presenceStateChanged(MqttManager::State state);
    void update();

    RobotHealthMonitor *m_monitor;
    QPointer<MqttManager> m_presence;
    bool m_presenceWasUp = false;
    bool m_presenceLost = false;
    HealthNotice m_notice;
};
