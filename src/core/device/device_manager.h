#pragma once

#include "core/device/network_interfaces.h"
#include "core/device/robot_device.h"
#include "core/device/robot_network_sweep.h"
#include "core/device/robot_networks.h"
#include "core/logger/log_throttle.h"
#include "core/logger/logger_manager.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>

class QUdpSocket;

// What one notification of the live list tells its listeners.
struct DeviceListChange
{
    enum class Kind {
        inserted,   // a new robot at `index` (always 0)
        replaced,   // the robot at `index` changed in place
        removed,    // the robot that was at `index` is gone
        reordered,  // the whole list was sorted
        unchanged,  // a repeated reply, or an address aged out that was no
                    // longer listed (after a stop): nothing to redraw
        reset,      // the list was emptied by a restart the service made on
                    // its own (after a listening error): take it anew
    };
    Kind kind = Kind::unchanged;
    int index = -1;
};
Q_DECLARE_METATYPE(DeviceListChange)

// The knobs of the discovery service. The defaults are the product's; tests
// and benchmarks shorten the periods, bind elsewhere or list their own
// interfaces. Ages are always measured with Clock (core/clock.h).
struct DiscoveryOptions
{
    InterfaceLister interfaces;  // empty: NetworkInterfaces::systemInterfaces
    QHostAddress bindAddress{QHostAddress::AnyIPv4};
    quint16 probePort = 5688;  // where robots listen for the probe
    std::chrono::milliseconds probeInterval{2000};
    std::chrono::milliseconds cleanupInterval{2000};
    std::chrono::milliseconds retryDelay{10000};
    // A listening error restarts discovery at once; one that comes back
    // within a minute of the previous one waits first, twice as long at
    // each step, from listenRetryFirst up to listenRetryMax.
    std::chrono::milliseconds listenRetryFirst{1000};
    std::chrono::milliseconds listenRetryMax{32000};
    // Refused replies: the first refusalsLoggedPerInterval of each interval
    // are logged in full, the rest counted in one summary line.
    int refusalsLoggedPerInterval = 10;
    std::chrono::milliseconds refusalLogInterval{10000};
    // Changed robots ("更新设备: "), per address: the first
    // updatesLoggedPerInterval of each interval in full, the rest counted.
    int updatesLoggedPerInterval = 3;
    std::chrono::milliseconds updateLogInterval{60000};
};

// Finds robot controllers on the local network and keeps the live list.
//
// Once started it binds one UDP socket (0.0.0.0, a port of the system's
// choice, broadcast on, address reuse on, time to live 1), sends the probe
// "find_brontavi_cobot" every 2 seconds to UDP 5688 of the ".255" address of
// every IPv4 address of the PC (and to its subnet broadcast address where
// that differs, see NetworkInterfaces), turns each JSON reply into a RobotDevice and
// keeps `devices()` newest first, one entry per address. Replies are read in
// batches, 10 ms after the first of them arrives (within 2 ms of the event
// loop per turn), and a reply whose bytes equal those that made a listed
// robot's entry is not parsed again. A robot silent for
// 5 whole seconds is removed by the age-out check that runs every 2 seconds.
// A failed bind is retried 10 seconds later, at most 12 attempts per start.
// An error of the listening socket logs "监听响应失败: " + error, stops and
// starts discovery again and tells listeners `reset` (the stop emptied the
// list); an error that keeps coming back is met with growing waits before
// the restart (1, 2, 4 ... 32 s), each logged once, instead of a tight loop.
// A refused reply logs the warning "解析消息失败: " + reason, but anyone on
// the network can send thousands a second: per 10 seconds the first 10 are
// logged in full and the others counted, then logged as one line
// "解析消息失败过多，未记录: " + count (at the next age-out tick after the 10
// seconds, before the next refusal logged in full, or at the stop). A robot
// that changes its reply at every probe (another name each time) is met the
// same way, per address: per minute the first 3 "更新设备: " lines, then
// "更新设备过多，未记录: " + count + " (" + ip + ")" (at the next age-out
// tick after the minute, before its next line in full, when it goes
// offline, or at the stop). Names and versions are bounded by RobotDevice.
//
// Robot networks (setRobotNetworks) reach robots that no broadcast reaches,
// behind routers: on each probe tick every address of the networks is asked
// as well, by unicast from a second socket whose time to live crosses
// routers (RobotNetworkSweep), spread over 90 % of the probe period at an
// even rate. Their replies are met exactly as broadcast replies are (same
// list, same age-out, same status): a robot heard both ways is one entry,
// at its address. A change of the networks takes effect at once; the robots
// of a network that was removed are aged out as usual.
//
// Listeners are connections to `changed`: every change of the list, and every
// repeated reply, emits it synchronously, listeners in the order they were
// connected. The list is already updated when the signal arrives.
// stopDiscovery() empties the list WITHOUT emitting `changed`; it emits
// `stopped` instead, after which views take the (empty) list anew. A restart
// the service makes by itself also emits `reset`: nobody else knows of it.
//
// GUI thread only. Owns its socket and timers; the destructor stops them
// without logging. Do not delete the service from inside its own
// notification (use deleteLater).
class DeviceManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxBindAttempts = 12;
    static constexpr qint64 kMaxAgeSeconds = 5;
    // The probe's 19 bytes, sent with no terminator.
    static QByteArray probePayload();

    explicit DeviceManager(QObject *parent = nullptr);
    explicit DeviceManager(DiscoveryOptions options, QObject *parent = nullptr);
    ~DeviceManager() override;

    // The live list, newest robot first unless sorted since. Read it during a
    // `changed` notification or at any time on the GUI thread. Keep the
    // reference, not a copy: a copy shares the data, and every later change
    // would then copy the whole list.
    const QList<RobotDevice> &devices() const { return m_devices; }

    // Started and neither stopped nor given up after the last bind attempt.
    bool isDiscovering() const { return _isDiscovering; }

    // Does nothing while discovering. Otherwise logs "开始搜索设备: " + time,
    // binds (retrying 10 s apart, at most 12 attempts), then listens, probes
    // every 2 s and ages robots out every 2 s. The first attempt happens
    // within the call; retries happen later on the event loop.
    void startDiscovery();

    // Cancels the probe, age-out and retry timers, closes the socket, empties
    // the list without `changed`, logs "停止搜索设备...: " + time and emits
    // `stopped`. The
    // last-seen times survive: after the next start, addresses that stay
    // silent are aged out (each with "设备离线: " and a notification).
    void stopDiscovery();

    // The networks asked directly from now on (see above).
    void setRobotNetworks(const QList<RobotNetwork> &networks);
    const QList<RobotNetwork> &robotNetworks() const { return m_networkSweep.networks(); }
    // Unicast probes sent to robot networks so far (tests and benchmarks).
    quint64 networkProbesSent() const { return m_networkSweep.probesSent(); }

    // Sorts the list by "ip" or "name" (text, code unit by code unit) or
    // "status" (unavailable < connectable < occupied); descending when
    // `ascending` is false; equal keys keep their order. Another key leaves
    // the order as it is. Emits `changed` with kind reordered.
    void sort(const QString &key, bool ascending);

signals:
    void changed(const DeviceListChange &change);
    // stopDiscovery() has emptied the list.
    void stopped();

private:
    struct LastSeen
    {
        qint64 msecs = 0;     // Clock::nowMsecs() of the latest reply
        quint64 order = 0;    // first-seen order, the table's order
    };

    void tryDiscovery();
    void bindFailed(const QString &error);
    void _listenForResponses();
    void _startCleanupTimer();
    void _sendDiscoveryRequest();
    // Reads the replies that have arrived, within a time budget.
    void readResponses(QUdpSocket *socket);
    void handleResponse(QByteArrayView payload, const QHostAddress &sender);
    void logUnloggedRefusals(qint64 count);
    void logUnloggedUpdates(const QString &ip, qint64 count);
    // Hands over the counts of finished intervals (all of them: `all`).
    void takeUnloggedUpdates(bool all);
    void socketFailed(QUdpSocket *socket);
    void restartAfterListenError();
    void _updateDeviceList(const RobotDevice &device);
    // Sets the last-seen time of `ip` and tells listeners of `change`.
    void markSeen(const QString &ip, const DeviceListChange &change);
    void forgetReply(const QString &ip);
    void cleanup();
    void _removeDevice(const QString &ip);
    void closeSocket();

    // Position of the entry with `ip` in m_devices, or -1. O(1).
    int indexOf(const QString &ip) const;
    void rebuildIndex();

    DiscoveryOptions m_options;
    LoggerManager m_logger;

    QList<RobotDevice> m_devices;
    // ip -> position - m_indexBase: a robot inserted at the front moves all
    // others one place back by one increment of m_indexBase.
    QHash<QString, qint64> m_index;
    qint64 m_indexBase = 0;

    QHash<QString, LastSeen> _lastSeen;
    quint64 m_nextSeenOrder = 0;

    // The reply each listed robot was last made from, by IPv4 address: the
    // same bytes again need no parsing.
    struct KnownReply
    {
        QString ip;
        QByteArray payload;
    };
    QHash<quint32, KnownReply> m_knownReplies;

    QUdpSocket *_socket = nullptr;
    QTimer _discoveryTimer;
    QTimer _cleanupTimer;
    QTimer m_retryTimer;        // the 10-second wait between bind attempts
    QTimer m_listenRetryTimer;  // the wait before a restart after repeated listening errors
    QTimer m_readTimer;         // the next batch of replies is read when it fires
    RobotNetworkSweep m_networkSweep;  // the robot networks' unicast probes
    int m_listenErrorStreak = 0;        // listening errors in a row, each within a minute of the last
    qint64 m_lastListenErrorMsecs = 0;  // Clock::nowMsecs() of the latest one
    int m_bindAttempts = 0;     // failed attempts of the current start
    bool _isDiscovering = false;
    bool m_sending = false;     // inside a send: its errors are not listening errors
    QList<QHostAddress> m_failingTargets;  // probe targets whose send failed last time
    LogThrottle m_refusalLog;   // the warnings of refused replies
    QHash<QString, LogThrottle> m_updateLogs;  // the "更新设备" lines, per address, while an interval runs
};
