#pragma once

#include "core/device/robot_device.h"

#include <QDateTime>

#include <optional>

// What the program knows of the health of the robot whose page is open,
// from the answers to the probes it sends that robot and from the state of
// its own presence channel. A pure state machine: the caller sends the
// probes, tells it what came back and when (RobotHealthMonitor does so with
// a socket and timers), and shows what it says.
//
//   answering        the robot answers (also the state before its first
//                    answer: a robot that never answers the probe, such as
//                    one reached by an address its responder does not
//                    serve, is not judged by it)
//   notAnswering     `silentMisses` probes in a row went unanswered after
//                    an answer; silentSince() is when the first of them was
//                    sent
//   answeringAgain   the robot answered again after not answering; what its
//                    page shows may be out of date until it is loaded again
//                    (pageReloaded() returns to answering)
//   occupiedByOther  the robot answers that it is occupied while this
//                    client's presence channel has lost the robot or never
//                    reached it: another client holds it
//
// Each input returns the new state when the state changed, nothing when it
// did not, so that every change is seen (and logged) exactly once.
class RobotHealth
{
public:
    enum class State { answering, notAnswering, answeringAgain, occupiedByOther };

    // How many probes in a row must go unanswered before the robot counts as
    // not answering.
    static constexpr int silentMisses = 3;

    State state() const { return m_state; }
    // When the robot went silent (the first unanswered probe's time); valid
    // while the state is notAnswering.
    QDateTime silentSince() const { return m_silentSince; }

    // A probe was sent at `at` and no answer came in time.
    std::optional<State> probeUnanswered(const QDateTime &sentAt);
    // The robot answered with its record's status.
    std::optional<State> answered(RobotStatus status);
    // Whether this client's presence channel holds the robot or is taking
    // it (connecting or connected): while it does, an "occupied" answer is
    // this client's own doing. Held from the start.
    std::optional<State> presenceChanged(bool held);
    // The robot's page was loaded again: an answering robot's page is
    // current again.
    std::optional<State> pageReloaded();

private:
    std::optional<State> become(State next);

    State m_state = State::answering;
    bool m_everAnswered = false;
    int m_misses = 0;
    QDateTime m_firstMissAt;
    QDateTime m_silentSince;
    bool m_presenceHeld = true;
};
