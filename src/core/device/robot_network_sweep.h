#pragma once

#include "core/device/robot_networks.h"
#include "core/device/robot_probe.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>

// Asks every address of the robot networks for its robot, once per sweep:
// the discovery probe by unicast (RobotProbe, a socket of its own with the
// system's time to live, so that routers pass it on), spread evenly over
// `spread` rather than sent in one burst. Every `slice` the addresses due by
// then go out, never more than a slice's share at once: the rate never
// rises above what the period needs (addresses / spread), however late the
// event loop; a sweep that the loop held up ends later instead. The
// addresses go in the order of the networks, each network from its first
// address to its last.
//
// sweep() starts a sweep, or, while one is running, the next one as soon
// as it has ended: every address is asked in its turn, also when the event
// loop falls behind. setNetworks() takes effect at once: a sweep that is
// running starts again with the new networks.
//
// A network whose probes cannot be sent (no route, the socket cannot be
// bound) logs a warning with the network and the socket's error text when
// it starts failing, not at every sweep nor again when other networks are
// added or removed.
//
// Replies go to the reply reader as they came (RobotProbe::setReplyReader).
// GUI thread only; owns its probe and timer.
class RobotNetworkSweep : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        RobotProbe::Options probe;
        std::chrono::milliseconds spread{1800};
        std::chrono::milliseconds slice{10};
    };

    RobotNetworkSweep(Options options, RobotProbe::ReplyReader reader, QObject *parent = nullptr);

    void setNetworks(const QList<RobotNetwork> &networks);
    const QList<RobotNetwork> &networks() const { return m_networks; }
    // The addresses of one sweep.
    int addressCount() const { return m_total; }

    void sweep();
    // Ends sweeping and closes the socket; replies still on their way are
    // not read.
    void stop();
    bool isSweeping() const { return m_sliceTimer.isActive(); }

    // Probes sent since construction (for tests and benchmarks).
    quint64 probesSent() const { return m_probesSent; }

private:
    void begin();
    void sendDue();
    // The address at `position` of the sweep (0 .. m_total - 1).
    quint32 addressAt(int position) const;
    int networkAt(int position) const;

    const Options m_options;
    RobotProbe m_probe;
    QList<RobotNetwork> m_networks;
    QList<int> m_starts;  // position of each network's first address in a sweep
    int m_total = 0;
    int m_sent = 0;       // addresses of the running sweep sent so far
    bool m_pending = false;
    QElapsedTimer m_started;
    QTimer m_sliceTimer;
    quint64 m_probesSent = 0;
    // The networks (their texts) whose probes failed in the last sweep, and
    // in the one running.
    QSet<QString> m_failing;
    QSet<QString> m_failedThisSweep;
};
