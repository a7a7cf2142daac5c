#pragma once

#include "core/device/robot_device.h"
#include "core/device/robot_probe.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <chrono>

// How long a robot's record is waited for, and how often it is asked again
// meanwhile (a lost datagram costs one interval, not the whole wait).
struct RecordQueryTimings
{
    std::chrono::milliseconds resendInterval{250};
    std::chrono::milliseconds wait{1000};
};

// One robot's record, asked of its address before the program connects to
// it by address (typed, or from the history): the discovery probe sent to
// that address by unicast (RobotProbe), again every `resendInterval`, until
// a reply from that very address makes a record or `wait` has passed. A
// robot on the network answers within milliseconds; one that does not
// answer costs the whole wait and no more.
//
// Each ask() ends in exactly one signal, never from inside ask(): answered()
// with the record (its `ip` the address asked), or unanswered() when no
// usable reply came in time or the probe could not be sent at all. Replies
// from other addresses are ignored; an unusable reply from the address
// asked is logged with its reason (as discovery does) and the wait goes on. ask() while asking drops the earlier question; cancel()
// drops it without a signal.
//
// GUI thread. Owns its probe and timers.
class RobotRecordQuery : public QObject
{
    Q_OBJECT

public:
    explicit RobotRecordQuery(RobotProbe::Options probe, RecordQueryTimings timings = {},
                              QObject *parent = nullptr);

    void ask(const QHostAddress &address);
    void cancel();
    bool isAsking() const { return m_deadline.isActive() || m_giveUpNow.isActive(); }

Q_SIGNALS:
    void answered(const RobotDevice &robot);
    void unanswered();

private:
    void sendProbe();
    void onReplied(const RobotDevice &robot, const QHostAddress &sender);
    void onRefused(const QHostAddress &sender, const QString &reason);
    void giveUp();

    RobotProbe m_probe;
    const RecordQueryTimings m_timings;
    QHostAddress m_address;
    QTimer m_resend;
    QTimer m_deadline;
    // An ask() that cannot send ends on the next turn of the event loop.
    QTimer m_giveUpNow;
};
