#include "core/device/device_manager.h"

#include "core/clock.h"
#include "core/device/datagram_reader.h"
#include "core/device/discovery_reply.h"
#include "platform/socket_options.h"

#include <QUdpSocket>

#include <algorithm>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

// Replies are read in batches: the first one to arrive after a quiet spell
// waits this long for the others, so that thousands of robots answering a
// probe wake the event loop a few times rather than once per reply.
constexpr int gatherMsecs = 10;
// Thousands of robots answer a probe within milliseconds of each other: the
// replies wait here until a batch is read.
constexpr int receiveBufferBytes = 4 * 1024 * 1024;

// "2024-05-06 14:03:07.123456": local time, six fraction digits (the clock
// counts milliseconds).
QString timestampText()
{
    return Clock::now().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s) + u"000"_s;
}

QString deviceText(const RobotDevice &device)
{
    return device.name() + u" ("_s + device.ip() + u")"_s;
}

} // namespace

QByteArray DeviceManager::probePayload()
{
    return QByteArrayLiteral("find_brontavi_cobot");
}

DeviceManager::DeviceManager(QObject *parent)
    : DeviceManager(DiscoveryOptions{}, parent)
{
}

DeviceManager::DeviceManager(DiscoveryOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_robots(&Clock::nowMsecs)
    , m_discoveryTimer(this)
    , m_cleanupTimer(this)
    , m_retryTimer(this)
    , m_listenRetryTimer(this)
    , m_readTimer(this)
    , m_networkSweep(RobotNetworkSweep::Options{{m_options.bindAddress, m_options.probePort,
                                                  std::chrono::milliseconds(gatherMsecs), receiveBufferBytes},
                                                 m_options.probeInterval * 9 / 10},
                     [this](QByteArrayView payload, const QHostAddress &sender) {
                         if (m_socket)
                             handleResponse(payload, sender);
                     },
                     this)
    , m_refusalLog(m_options.refusalsLoggedPerInterval, m_options.refusalLogInterval)
{
    if (!m_options.interfaces)
        m_options.interfaces = &NetworkInterfaces::systemInterfaces;
    m_discoveryTimer.setInterval(m_options.probeInterval);
    m_cleanupTimer.setInterval(m_options.cleanupInterval);
    m_retryTimer.setInterval(m_options.retryDelay);
    m_retryTimer.setSingleShot(true);
    connect(&m_discoveryTimer, &QTimer::timeout, this, &DeviceManager::sendDiscoveryRequest);
    connect(&m_cleanupTimer, &QTimer::timeout, this, &DeviceManager::cleanup);
    connect(&m_retryTimer, &QTimer::timeout, this, &DeviceManager::tryDiscovery);
    m_listenRetryTimer.setSingleShot(true);
    connect(&m_listenRetryTimer, &QTimer::timeout, this, &DeviceManager::restartAfterListenError);
    m_readTimer.setSingleShot(true);
    connect(&m_readTimer, &QTimer::timeout, this, [this] {
        if (m_socket)
            readResponses(m_socket);
    });
}

DeviceManager::~DeviceManager()
{
    m_isDiscovering = false;
    m_retryTimer.stop();
    m_listenRetryTimer.stop();
    m_discoveryTimer.stop();
    m_cleanupTimer.stop();
    m_readTimer.stop();
    m_networkSweep.stop();
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        delete m_socket;
        m_socket = nullptr;
    }
}

void DeviceManager::startDiscovery()
{
    if (m_isDiscovering)
        return;
    m_isDiscovering = true;
    m_bindAttempts = 0;
    m_logger.info(u"开始搜索设备: "_s + timestampText());
    tryDiscovery();
}

void DeviceManager::tryDiscovery()
{
    if (!m_isDiscovering)
        return;
    m_logger.debug(u"Socket bind: "_s + m_options.bindAddress.toString());

    // Whatever an earlier attempt left is gone before a new socket exists:
    // one socket and one probe timer at most, whatever the order of calls.
    closeSocket();
    m_discoveryTimer.stop();
    m_networkSweep.stop();

    auto *socket = new QUdpSocket(this);
    if (!socket->bind(m_options.bindAddress, 0,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        const QString error = socket->errorString();
        delete socket;
        bindFailed(error);
        return;
    }
    const QString optionError = SocketOptions::setBroadcast(socket->socketDescriptor(), 1);
    if (!optionError.isEmpty()) {
        delete socket;
        bindFailed(optionError);
        return;
    }
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBufferBytes);
    m_socket = socket;
    m_discoveryTimer.start();

    listenForResponses();
    m_cleanupTimer.start();
}

void DeviceManager::bindFailed(const QString &error)
{
    m_logger.error(u"绑定socket失败: "_s + error);
    ++m_bindAttempts;
    closeSocket();
    m_discoveryTimer.stop();
    if (m_bindAttempts >= maxBindAttempts) {
        m_isDiscovering = false;
        m_logger.error(u"重试次数已达上限: "_s + QString::number(maxBindAttempts));
        return;
    }
    m_logger.info(u"将在10秒后重试..."_s);
    // Owned by the service and cancelled by stopDiscovery(), so a retry of
    // an earlier start never runs after a later one.
    m_retryTimer.start();
}

void DeviceManager::listenForResponses()
{
    if (!m_socket)
        return;
    QUdpSocket *socket = m_socket;
    // Nothing is read until the batch's time: meanwhile the socket holds the
    // replies (and, as long as none is read, wakes nobody again).
    connect(socket, &QUdpSocket::readyRead, this, [this] {
        if (!m_readTimer.isActive())
            m_readTimer.start(gatherMsecs);
    });
    connect(socket, &QUdpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        // A read that would have waited is no failure (DatagramReader reads
        // only what is waiting; elsewhere a socket may still say so).
        if (error != QAbstractSocket::TemporaryError)
            socketFailed(socket);
    });
}

void DeviceManager::sendDiscoveryRequest()
{
    // The robot networks, spread over the period from now on; they need no
    // list of interfaces.
    m_networkSweep.sweep();

    const std::optional<QList<NetworkInterfaceInfo>> interfaces = m_options.interfaces();
    if (!interfaces)
        return;  // the next tick lists them again
    const QList<QHostAddress> targets = NetworkInterfaces::probeTargets(*interfaces);
    if (!m_socket)
        return;

    static const QByteArray payload = probePayload();
    QList<QHostAddress> failing;
    for (const QHostAddress &target : targets) {
        m_sending = true;
        const qint64 sent = m_socket->writeDatagram(payload, target, m_options.probePort);
        m_sending = false;
        if (sent == payload.size())
            continue;
        // An interface that cannot send (down, no route) fails on every tick:
        // say so when it starts failing, not every 2 seconds.
        if (!failing.contains(target) && !m_failingTargets.contains(target))
            m_logger.warning(u"发送搜索请求失败: "_s + target.toString() + u" "_s + m_socket->errorString());
        failing.append(target);
    }
    m_failingTargets = failing;
}

void DeviceManager::setRobotNetworks(const QList<RobotNetwork> &networks)
{
    m_networkSweep.setNetworks(networks);
    // Asked at once rather than at the next tick; a sweep that was running
    // has started again with the new networks.
    if (m_socket && !m_networkSweep.isSweeping())
        m_networkSweep.sweep();
}

void DeviceManager::readResponses(QUdpSocket *socket)
{
    // A listener may stop or restart discovery meanwhile: reading stops then.
    // What the batch's time did not cover is read on the next turn.
    const bool more = DatagramReader::readPending(socket, [this] { return m_socket; },
                                                  [this](QByteArrayView payload, const QHostAddress &sender) {
                                                      handleResponse(payload, sender);
                                                  });
    if (more && socket == m_socket)
        m_readTimer.start(0);
}

void DeviceManager::handleResponse(QByteArrayView payload, const QHostAddress &sender)
{
    // The same bytes from the same address as the reply that made a listed
    // robot's entry describe that very robot: only its last-seen time
    // changes. (Its debug line "设备未更新: " is dropped by the logger anyway.)
    bool isIPv4 = false;
    const quint32 address = sender.toIPv4Address(&isIPv4);
    if (isIPv4) {
        const auto known = m_knownReplies.constFind(address);
        if (known != m_knownReplies.cend() && known->payload == payload) {
            m_robots.markSeen(known->ip);
            Q_EMIT changed({DeviceListChange::Kind::unchanged, m_robots.indexOf(known->ip)});
            return;
        }
    }

    const QByteArray bytes = payload.toByteArray();
    const auto parsed = DiscoveryReply::parse(bytes, sender.toString());
    if (const QString *error = std::get_if<QString>(&parsed)) {
        const LogThrottle::Decision decision = m_refusalLog.admit();
        logUnloggedRefusals(decision.unloggedBefore);
        if (decision.logInFull)
            m_logger.warning(u"解析消息失败: "_s + *error);
        return;
    }
    const RobotDevice &device = std::get<RobotDevice>(parsed);
    if (isIPv4)
        m_knownReplies.insert(address, {device.ip(), bytes});
    updateDeviceList(device);
}

void DeviceManager::logUnloggedRefusals(qint64 count)
{
    if (count > 0)
        m_logger.warning(u"解析消息失败过多，未记录: "_s + QString::number(count));
}

void DeviceManager::logUnloggedUpdates(const QString &ip, qint64 count)
{
    if (count > 0)
        m_logger.info(u"更新设备过多，未记录: "_s + QString::number(count) + u" ("_s + ip + u')');
}

void DeviceManager::takeUnloggedUpdates(bool all)
{
    for (auto it = m_updateLogs.begin(); it != m_updateLogs.end();) {
        logUnloggedUpdates(it.key(), all ? it->takeAll() : it->takeIfOver());
        // An address whose interval is over needs no throttle until it
        // changes again.
        if (it->isRunning())
            ++it;
        else
            it = m_updateLogs.erase(it);
    }
}

void DeviceManager::socketFailed(QUdpSocket *socket)
{
    // A failed probe is handled where it is sent; only a failure of the
    // listening socket itself restarts discovery.
    if (socket != m_socket || m_sending)
        return;
    m_logger.error(u"监听响应失败: "_s + socket->errorString());

    // An error that comes back soon after the last one is not cured by an
    // immediate restart: wait, twice as long each time, up to the maximum.
    constexpr qint64 streakWindowMsecs = 60 * 1000;
    const qint64 now = Clock::nowMsecs();
    const bool repeated = m_listenErrorStreak > 0 && now - m_lastListenErrorMsecs < streakWindowMsecs;
    m_listenErrorStreak = repeated ? m_listenErrorStreak + 1 : 1;
    m_lastListenErrorMsecs = now;

    stopDiscovery();
    // The stop emptied the list; listeners did not ask for it and must hear.
    Q_EMIT changed({DeviceListChange::Kind::reset, -1});
    if (m_listenErrorStreak == 1) {
        startDiscovery();
        return;
    }
    const qint64 first = m_options.listenRetryFirst.count();
    const qint64 wait = std::min<qint64>(m_options.listenRetryMax.count(),
                                         first << std::min(m_listenErrorStreak - 2, 20));
    m_logger.info(u"监听响应重复失败，将在%1秒后重新开始搜索"_s.arg(double(wait) / 1000.0));
    // Discovering, as while a failed bind waits for its retry: a start now
    // does nothing, a stop cancels the wait.
    m_isDiscovering = true;
    m_listenRetryTimer.start(int(wait));
}

void DeviceManager::restartAfterListenError()
{
    m_isDiscovering = false;
    startDiscovery();
}

void DeviceManager::updateDeviceList(const RobotDevice &device)
{
    const DeviceListChange change = m_robots.put(device);
    switch (change.kind) {
    case DeviceListChange::Kind::inserted:
        m_logger.info(u"发现设备: "_s + deviceText(device));
        break;
    case DeviceListChange::Kind::replaced: {
        const QString &ip = device.ip();
        auto log = m_updateLogs.find(ip);
        if (log == m_updateLogs.end())
            log = m_updateLogs.insert(ip, LogThrottle(m_options.updatesLoggedPerInterval, m_options.updateLogInterval));
        const LogThrottle::Decision decision = log->admit();
        logUnloggedUpdates(ip, decision.unloggedBefore);
        if (decision.logInFull)
            m_logger.info(u"更新设备: "_s + deviceText(device));
        break;
    }
    default:
        m_logger.debug(u"设备未更新: "_s + deviceText(device));
        break;
    }
    Q_EMIT changed(change);
}

void DeviceManager::cleanup()
{
    logUnloggedRefusals(m_refusalLog.takeIfOver());
    takeUnloggedUpdates(false);
    const QStringList expired = m_robots.agedOut();
    for (const QString &ip : expired) {
        // A listener may stop discovery; what is left ages out after the
        // next start.
        if (!m_isDiscovering)
            return;
        removeDevice(ip);
    }
}

void DeviceManager::removeDevice(const QString &ip)
{
    forgetReply(ip);
    if (const auto log = m_updateLogs.find(ip); log != m_updateLogs.end()) {
        logUnloggedUpdates(ip, log->takeAll());
        m_updateLogs.erase(log);
    }
    const DeviceListChange change = m_robots.remove(ip);
    m_logger.info(u"设备离线: "_s + ip);
    Q_EMIT changed(change);
}

void DeviceManager::stopDiscovery()
{
    m_isDiscovering = false;
    m_retryTimer.stop();
    m_listenRetryTimer.stop();
    m_discoveryTimer.stop();
    m_cleanupTimer.stop();
    m_readTimer.stop();
    m_networkSweep.stop();
    closeSocket();
    m_robots.clear();
    m_knownReplies.clear();
    m_failingTargets.clear();
    logUnloggedRefusals(m_refusalLog.takeAll());
    takeUnloggedUpdates(true);
    m_logger.info(u"停止搜索设备...: "_s + timestampText());
    Q_EMIT stopped();
}

void DeviceManager::sort(const QString &key, bool ascending)
{
    m_robots.sort(key, ascending);
    Q_EMIT changed({DeviceListChange::Kind::reordered, -1});
}

void DeviceManager::closeSocket()
{
    DatagramReader::release(m_socket, this);
}

void DeviceManager::forgetReply(const QString &ip)
{
    bool isIPv4 = false;
    const quint32 address = QHostAddress(ip).toIPv4Address(&isIPv4);
    if (isIPv4)
        m_knownReplies.remove(address);
}
