#include "core/connection/connection_health.h"

#include "core/connection/robot_health_monitor.h"

ConnectionHealth::ConnectionHealth(RobotHealthMonitor *monitor, MqttManager *presence, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_presence(presence)
{
    if (m_monitor) {
        m_monitor->setParent(this);
        connect(m_monitor, &RobotHealthMonitor::stateChanged, this, &ConnectionHealth::update);
    }
    if (m_presence) {
        connect(m_presence, &MqttManager::stateChanged, this, &ConnectionHealth::presenceStateChanged);
        presenceStateChanged(m_presence->state());
    }
}

void ConnectionHealth::start()
{
    if (m_monitor)
        m_monitor->start();
}

void ConnectionHealth::stop()
{
    if (m_monitor)
        m_monitor->stop();
}

void ConnectionHealth::pageReloaded()
{
    if (m_monitor)
        m_monitor->pageReloaded();
}

void ConnectionHealth::presenceStateChanged(MqttManager::State state)
{
    using State = MqttManager::State;
    if (state == State::connected)
        m_presenceWasUp = true;
    // A channel that has left (the page is leaving) is not lost.
    m_presenceLost = m_presenceWasUp && (state == State::waiting || state == State::connecting);
    // A channel lost and being connected again may still be the robot's
    // present client: the robot hears of the loss from the will only, which
    // a broker that died never sends, and goes on answering "occupied" for
    // this client. Only a channel that has ended holds nothing.
    if (m_monitor && state != State::configured)
        m_monitor->presenceChanged(state != State::closed);
    update();
}

void ConnectionHealth::update()
{
    const HealthNotice next = m_monitor ? HealthNotice::of(m_monitor->state(), m_monitor->silentSince(), m_presenceLost)
                                        : HealthNotice::of(RobotHealth::State::answering, {}, m_presenceLost);
    if (next == m_notice)
        return;
    m_notice = next;
    Q_EMIT noticeChanged(m_notice);
}
