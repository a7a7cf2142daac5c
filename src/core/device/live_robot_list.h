#pragma once

#include "core/device/device_list_change.h"
#include "core/device/robot_device.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The robots heard lately, one entry per address, newest first unless sorted
// since, with the time each address was last heard and the order in which
// addresses were first heard. Finds an entry by address in constant time,
// also while robots keep arriving at the front.
//
// Knows nothing of sockets or logs: the discovery service (DeviceManager)
// puts each reply in, asks which addresses have aged out and removes them,
// and tells its listeners the change each call returns. Times come from the
// clock it is given (milliseconds; Clock::nowMsecs in the program).
//
// Not thread-safe; the program keeps it on the GUI thread.
class LiveRobotList
{
public:
    using NowMsecs = std::function<qint64()>;

    // A robot silent for this many whole seconds has aged out.
    static constexpr qint64 maxAgeSeconds = 5;

    explicit LiveRobotList(NowMsecs now);

    const QList<RobotDevice> &devices() const { return m_devices; }
    // Position of the entry with `ip`, or -1.
    int indexOf(const QString &ip) const;

    // A reply from `device.ip()` now: a new address goes to the front
    // (inserted, 0), a listed one is replaced where it is when it differs
    // (replaced) and left as it is when not (unchanged). Either way the
    // address was heard now.
    DeviceListChange put(const RobotDevice &device);
    // The address was heard now, with nothing new to list.
    void markSeen(const QString &ip);

    // The addresses heard before, silent for maxAgeSeconds whole seconds or
    // more, in the order in which they were first heard. Listed or not: an
    // address heard before clear() ages out after it as well.
    QStringList agedOut() const;
    // Takes `ip` off the list and forgets when it was heard: `removed` with
    // the place it had, or `unchanged` when it was not listed.
    DeviceListChange remove(const QString &ip);
    // Empties the list; when each address was heard is kept, so that those
    // that stay silent age out later.
    void clear();

    // By "ip" or "name" (text, code unit by code unit) or "status"
    // (unavailable < connectable < occupied); descending when `ascending` is
    // false; equal keys keep their order. Another key leaves the order.
    void sort(const QString &key, bool ascending);

private:
    struct LastSeen
    {
        qint64 msecs = 0;   // when the latest reply came
        quint64 order = 0;  // first-heard order
    };

    void rebuildIndex();

    NowMsecs m_now;
    QList<RobotDevice> m_devices;
    // ip -> position - m_indexBase: a robot inserted at the front moves all
    // others one place back by one increment of m_indexBase.
    QHash<QString, qint64> m_index;
    qint64 m_indexBase = 0;
    QHash<QString, LastSeen> m_lastSeen;
    quint64 m_nextSeenOrder = 0;
};
