#pragma once

#include "core/connection/robot_health.h"
#include "core/device/robot_probe.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// How often the robot of an open page is asked whether it is there, and how
// long each answer is waited for.
struct HealthTimings
{
    std::chrono::milliseconds probePeriod{2000};
    std::chrono::milliseconds answerWait{1000};
};

// Watches the robot whose page is open: the discovery probe sent to its
// address by unicast every probePeriod (RobotProbe), each answer waited for
// answerWait, and what comes back read by RobotHealth together with the
// presence channel's state (presenceChanged()). A robot that goes silent is
// seen after RobotHealth::silentMisses unanswered probes: between
// (silentMisses - 1) * probePeriod + answerWait and that plus one period
// after its last answer (5 to 7 s with the defaults); its first answer
// again is seen within one period and the answer's trip.
//
// Any datagram from the robot's address counts as an answer, a reply that
// makes no record too (the robot is there); replies from other addresses
// are ignored. Each change of state is logged once and reported by
// stateChanged().
//
// GUI thread. Owns its probe and timers; start() and stop() may be called
// any number of times.
class RobotHealthMonitor : public QObject
{
    Q_OBJECT

public:
    // `robot`: the address probed; `robotName`: how the log names it.
    RobotHealthMonitor(const QHostAddress &robot, const QString &robotName, RobotProbe::Options probe,
                       HealthTimings timings = {}, QObject *parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_period.isActive(); }

    RobotHealth::State state() const { return m_health.state(); }
    QDateTime silentSince() const { return m_health.silentSince(); }

    // See RobotHealth::presenceChanged() and pageReloaded().
    void presenceChanged(bool held);
    void pageReloaded();

Q_SIGNALS:
    void stateChanged(RobotHealth::State state);

private:
    void sendProbe();
    void answerWaitEnded();
    void onAnswer(const QHostAddress &sender, RobotStatus status);
    void report(const std::optional<RobotHealth::State> &change);

    const QHostAddress m_robot;
    const QString m_robotName;
    const HealthTimings m_timings;
    RobotProbe m_probe;
    RobotHealth m_health;
    QTimer m_period;
    QTimer m_answerWait;
    QDateTime m_sentAt;
    bool m_answeredSinceSent = false;
};
