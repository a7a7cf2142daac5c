#pragma once

#include "core/connection/connection_timings.h"
#include "core/connection/robot_health_monitor.h"
#include "core/presence/mqtt_manager.h"

#include <QObject>
#include <QString>

class ConnectionHealth;
class ConnectionPageRules;
class PageDownloads;

// One connection to one robot, for as long as its page is open: the page's
// load and leave rules (ConnectionPageRules), its downloads
// (PageDownloads), the presence channel (MqttManager) and the robot's
// health (ConnectionHealth with its RobotHealthMonitor), joined here:
//   - the robot refusing this client asks the rules to leave, with the
//     reason as a bar (and logged);
//   - the channel's state goes to the health;
//   - whatever the rules decide to leave for is asked of the owner by
//     leaveRequested(): the connection never removes its page itself.
// The page draws the parts and feeds them the engine's reports; the
// program's wiring makes the connection and removes its page.
//
// GUI thread, as each of its parts. Owns them all; the channel is told of
// the departure when the connection is closed or destroyed.
class RobotConnection : public QObject
{
    Q_OBJECT

public:
    // The robot connected to.
    struct Robot
    {
        // Its web interface's address with the language parameter.
        QString url;
        // Its software version as discovery reported it
        // (RobotDevice::unknownVersion when not known).
        QString version;
        // How the page names it; its address when empty.
        QString name;
    };

    // What the connection is made of; each part is taken over and may be
    // missing (a page without a channel, an address the probe cannot serve).
    struct Parts
    {
        ConnectionTimings timings;
        MqttManager *presence = nullptr;
        RobotHealthMonitor *monitor = nullptr;
    };

    // How the program makes a connection's parts.
    struct Options
    {
        ConnectionTimings timings;
        PresenceFactory presence;
        RobotProbe::Options healthProbe;
        HealthTimings healthTimings;
    };

    RobotConnection(Robot robot, Parts parts, QObject *parent = nullptr);
    ~RobotConnection() override;

    // As the program makes it: the presence channel started at once
    // (ConnectionPresence::start, when `options` has a factory) and the
    // robot probed at its page's address when that is an IPv4 address.
    static RobotConnection *make(Robot robot, const Options &options, QObject *parent = nullptr);

    const Robot robot;
    // The robot's name as shown: its own, or else its page's host.
    QString robotName() const;

    ConnectionPageRules *rules() const { return m_rules; }
    PageDownloads *downloads() const { return m_downloads; }
    MqttManager *presence() const { return m_presence; }
    ConnectionHealth *health() const { return m_health; }

    // The page is shown: the robot's health is watched and a refusal
    // leaves. Once only; not after close().
    void start();
    // The page has left: the rules and downloads close, the probes stop,
    // the channel announces the departure. Any number of times.
    void close();
    bool isStarted() const { return m_started; }

Q_SIGNALS:
    // The rules decided to leave (Back to List, a refusal, a failed load, a
    // second renderer crash...): the page is to be removed once that is
    // safe (no page dialog open).
    void leaveRequested();

private:
    void refused();

    ConnectionPageRules *m_rules;
    PageDownloads *m_downloads;
    MqttManager *m_presence;
    ConnectionHealth *m_health;
    bool m_started = false;
    bool m_closed = false;
};
