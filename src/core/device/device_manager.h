#pragma once

#include "core/device/device_list_change.h"
#include "core/device/discovery_options.h"
#include "core/device/live_robot_list.h"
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

class QUdpSocket;

// Finds robot controllers on the local network and keeps the live list
// (LiveRobotList).
//
// Once started it binds one UDP socket (broadcast on, address reuse on, time
// to live 1), sends probePayload() every probe interval to the probe port of
// the broadcast addresses of the PC's IPv4 interfaces (NetworkInterfaces),
// turns each JSON reply into a RobotDevice and keeps `devices()`, one entry
// per address. Replies are read in short batches; a reply whose bytes equal
// those that made a listed robot's entry is not parsed again. Robots that
// fall silent are aged out on each cleanup tick. A failed bind is retried
// after the retry delay, at most maxBindAttempts times per start. An error
// of the listening socket stops and starts discovery again and tells
// listeners `reset` (the stop emptied the list); an error that keeps coming
// back is met with growing waits before the restart instead of a tight loop.
// Anyone on the network can send thousands of replies a second: refused
// replies, and the changes of a robot whose reply changes at every probe,
// are logged in full up to a number per interval and counted beyond it
// (DiscoveryOptions). Names and versions are bounded by RobotDevice.
//
// Robot networks (setRobotNetworks) reach robots that no broadcast reaches,
// behind routers: on each probe tick every address of the networks is asked
// as well, by unicast from a second socket whose time to live crosses
// routers (RobotNetworkSweep), spread over most of the probe period. Their
// replies are met exactly as broadcast replies are (same list, same age-out,
// same status): a robot heard both ways is one entry, at its address. A
// change of the networks takes effect at once; the robots of a network that
// was removed are aged out as usual.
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
    static constexpr int maxBindAttempts = 12;
    // The probe's 19 bytes, sent with no terminator.
    static QByteArray probePayload();

    explicit DeviceManager(QObject *parent = nullptr);
    explicit DeviceManager(DiscoveryOptions options, QObject *parent = nullptr);
    ~DeviceManager() override;

    // The live list, newest robot first unless sorted since. Read it during a
    // `changed` notification or at any time on the GUI thread. Keep the
    // reference, not a copy: a copy shares the data, and every later change
    // would then copy the whole list.
    const QList<RobotDevice> &devices() const { return m_robots.devices(); }

    // Started and neither stopped nor given up after the last bind attempt.
    bool isDiscovering() const { return m_isDiscovering; }

    // Does nothing while discovering. Otherwise binds (retrying as above),
    // then listens, probes and ages robots out. The first attempt happens
    // within the call; retries happen later on the event loop.
    void startDiscovery();

    // Cancels the probe, age-out and retry timers, closes the socket, empties
    // the list without `changed` and emits `stopped`. The last-heard times
    // survive: after the next start, addresses that stay silent are aged out,
    // each with a notification.
    void stopDiscovery();

    // The networks asked directly from now on (see above).
    void setRobotNetworks(const QList<RobotNetwork> &networks);
    const QList<RobotNetwork> &robotNetworks() const { return m_networkSweep.networks(); }
    // Unicast probes sent to robot networks so far (tests and benchmarks).
    quint64 networkProbesSent() const { return m_networkSweep.probesSent(); }

    // Sorts the list as LiveRobotList::sort does and emits `changed` with
    // kind reordered.
    void sort(const QString &key, bool ascending);

Q_SIGNALS:
    void changed(const DeviceListChange &change);
    // stopDiscovery() has emptied the list.
    void stopped();

private:
    void tryDiscovery();
    void bindFailed(const QString &error);
    void listenForResponses();
    void sendDiscoveryRequest();
    // Reads the replies that have arrived, within a time budget.
    void readResponses(QUdpSocket *socket);
    void handleResponse(QByteArrayView payload, const QHostAddress &sender);
    void logUnloggedRefusals(qint64 count);
    void logUnloggedUpdates(const QString &ip, qint64 count);
    // Hands over the counts of finished intervals (all of them: `all`).
    void takeUnloggedUpdates(bool all);
    void socketFailed(QUdpSocket *socket);
    void restartAfterListenError();
    void updateDeviceList(const RobotDevice &device);
    void forgetReply(const QString &ip);
    void cleanup();
    void removeDevice(const QString &ip);
    void closeSocket();

    DiscoveryOptions m_options;
    LoggerManager m_logger;

    // The live list, its index and the last-heard times.
    LiveRobotList m_robots;

    // The reply each listed robot was last made from, by IPv4 address: the
    // same bytes again need no parsing.
    struct KnownReply
    {
        QString ip;
        QByteArray payload;
    };
    QHash<quint32, KnownReply> m_knownReplies;

    QUdpSocket *m_socket = nullptr;
    QTimer m_discoveryTimer;
    QTimer m_cleanupTimer;
    QTimer m_retryTimer;        // the 10-second wait between bind attempts
    QTimer m_listenRetryTimer;  // the wait before a restart after repeated listening errors
    QTimer m_readTimer;         // the next batch of replies is read when it fires
    RobotNetworkSweep m_networkSweep;  // the robot networks' unicast probes
    int m_listenErrorStreak = 0;        // listening errors in a row, each within a minute of the last
    qint64 m_lastListenErrorMsecs = 0;  // Clock::nowMsecs() of the latest one
    int m_bindAttempts = 0;     // failed attempts of the current start
    bool m_isDiscovering = false;
    bool m_sending = false;     // inside a send: its errors are not listening errors
    QList<QHostAddress> m_failingTargets;  // probe targets whose send failed last time
    LogThrottle m_refusalLog;   // the warnings of refused replies
    QHash<QString, LogThrottle> m_updateLogs;  // the lines of changed robots, per address, while an interval runs
};
