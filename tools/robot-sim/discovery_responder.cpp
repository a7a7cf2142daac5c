#include "discovery_responder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QNetworkInterface>

#include <cstdio>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

using namespace Qt::StringLiterals;

const QByteArray DiscoveryResponder::kProbe = QByteArrayLiteral("find_brontavi_cobot");

namespace {

#ifdef Q_OS_LINUX
// Sends from the given local address. Linux takes the source address of
// IP_PKTINFO from ipi_spec_dst, which QNetworkDatagram::setSender does not
// fill, so the reply is sent with sendmsg directly. Empty text on success.
QString sendFrom(qintptr socket, const QByteArray &payload, const QHostAddress &from,
                 const QHostAddress &to, quint16 port)
{
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    destination.sin_addr.s_addr = htonl(to.toIPv4Address());
    iovec data{const_cast<char *>(payload.constData()), size_t(payload.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &destination;
    message.msg_namelen = sizeof destination;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(from.toIPv4Address());
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    if (::sendmsg(int(socket), &message, 0) < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}
#endif

void say(const QString &line)
{
    std::fputs(qPrintable(u"robot-sim: "_s + line + u"\n"_s), stdout);
    std::fflush(stdout);
}

} // namespace

DiscoveryResponder::DiscoveryResponder(const SimConfig &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
    for (int i = 0; i < m_config.robots.size(); ++i) {
        const QHostAddress &address = m_config.robots.at(i).address;
        if (address.isNull()) {
            m_anyAddress.append(i);
            continue;
        }
        const quint32 ip = address.toIPv4Address();
        m_byAddress.insert(ip, i);
        m_byNetwork[ip >> 8].append(i);
    }
    // A robot on a network other than a /24 also hears its subnet's own
    // broadcast address (10.X.255.255 on a /16, 10.X.Y.127 on a low /25).
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const quint32 ip = entry.ip().toIPv4Address();
            const quint32 broadcast = entry.broadcast().toIPv4Address();
            const auto robot = m_byAddress.constFind(ip);
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && robot != m_byAddress.constEnd()
                && !entry.broadcast().isNull() && broadcast != (ip | 0xFFu))
                m_bySubnetBroadcast[broadcast].append(*robot);
        }
    }
    m_probesAnswered.resize(m_config.robots.size());
    m_occupied.resize(m_config.robots.size());
    m_delayTimer.setSingleShot(true);
    m_delayTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_delayTimer, &QTimer::timeout, this, &DiscoveryResponder::sendDue);
    connect(&m_socket, &QUdpSocket::readyRead, this, &DiscoveryResponder::readProbes);
}

bool DiscoveryResponder::start(QString *error)
{
    m_sinceStart.start();
    if (!m_socket.bind(m_config.listenAddress, m_config.discoveryPort,
                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        *error = u"cannot bind %1:%2: %3"_s.arg(m_config.listenAddress.toString())
                     .arg(m_config.discoveryPort)
                     .arg(m_socket.errorString());
        return false;
    }
    // A crowd of robots answers in one burst; give the replies room.
    m_socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4 * 1024 * 1024);
    say(u"%1 robot(s) answering discovery on %2:%3"_s.arg(m_config.robots.size())
            .arg(m_config.listenAddress.toString())
            .arg(m_socket.localPort()));
    return true;
}

void DiscoveryResponder::readProbes()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram probe = m_socket.receiveDatagram();
        if (!probe.isValid())
            break;
        if (probe.data() != kProbe) {
            if (m_config.verbose)
                say(u"ignored %1 bytes from %2"_s.arg(probe.data().size()).arg(probe.senderAddress().toString()));
            continue;
        }
        answerProbe(probe.destinationAddress(), probe.senderAddress(), quint16(probe.senderPort()), probe.hopLimit());
    }
}

QList<int> DiscoveryResponder::robotsReachedBy(const QHostAddress &destination) const
{
    QList<int> reached = m_anyAddress;
    bool ok = false;
    const quint32 ip = destination.toIPv4Address(&ok);
    if (!ok || ip == 0xFFFFFFFFu) {
        // Unknown destination or the limited broadcast: every robot hears it.
        for (int i = 0; i < m_config.robots.size(); ++i) {
            if (!m_config.robots.at(i).address.isNull())
                reached.append(i);
        }
        return reached;
    }
    if (const auto subnet = m_bySubnetBroadcast.constFind(ip); subnet != m_bySubnetBroadcast.constEnd()) {
        reached.append(*subnet);
        return reached;
    }
    if ((ip & 0xFFu) == 0xFFu) {
        reached.append(m_byNetwork.value(ip >> 8));
        return reached;
    }
    const auto robot = m_byAddress.constFind(ip);
    if (robot != m_byAddress.constEnd())
        reached.append(*robot);
    return reached;
}

void DiscoveryResponder::answerProbe(const QHostAddress &destination, const QHostAddress &client,
                                     quint16 clientPort, int timeToLive)
{
    const QList<int> robots = robotsReachedBy(destination);
    // The time to live it arrived with tells how many routers it crossed
    // (-1 where the system does not say).
    if (m_config.verbose)
        say(u"probe from %1:%2 to %3 reaches %4 robot(s), ttl %5"_s.arg(client.toString()).arg(clientPort)
                .arg(destination.toString()).arg(robots.size()).arg(timeToLive));
    for (int robot : robots)
        answerAs(robot, client, clientPort);
}

QByteArray DiscoveryResponder::nextReply(int robot)
{
    const SimRobot &r = m_config.robots.at(robot);
    const quint64 count = m_probesAnswered[robot]++;
    qsizetype index = 0;
    if (r.switchEveryMs > 0)
        index = qsizetype((m_sinceStart.elapsed() / r.switchEveryMs) % r.replies.size());
    else
        index = qsizetype(count % quint64(r.replies.size()));
    if (!m_occupied.at(robot))
        return r.replies.at(index);
    QJsonDocument reply = QJsonDocument::fromJson(r.replies.at(index));
    if (!reply.isObject())
        return r.replies.at(index);
    QJsonObject object = reply.object();
    object[u"status"_s] = u"occupied"_s;
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void DiscoveryResponder::setOccupied(const QHostAddress &address, bool occupied)
{
    for (int i = 0; i < m_config.robots.size(); ++i) {
        const QHostAddress &own = m_config.robots.at(i).address;
        if ((own.isNull() ? m_config.listenAddress : own) == address)
            m_occupied[i] = occupied;
    }
}

void DiscoveryResponder::answerAs(int robot, const QHostAddress &client, quint16 clientPort)
{
    const SimRobot &r = m_config.robots.at(robot);
    const qint64 now = m_sinceStart.elapsed();
    if (now < r.startAfterMs || (r.stopAfterMs && now >= *r.stopAfterMs))
        return;
    Pending reply{robot, nextReply(robot), client, clientPort};
    if (m_config.replyDelayMaxMs <= 0) {
        send(reply);
        return;
    }
    const qint64 due = now + m_random.bounded(m_config.replyDelayMaxMs + 1);
    m_delayed.emplace(due, std::move(reply));
    sendDue();
}

void DiscoveryResponder::sendDue()
{
    const qint64 now = m_sinceStart.elapsed();
    while (!m_delayed.empty() && m_delayed.begin()->first <= now) {
        send(m_delayed.begin()->second);
        m_delayed.erase(m_delayed.begin());
    }
    if (!m_delayed.empty())
        m_delayTimer.start(int(m_delayed.begin()->first - now));
}

void DiscoveryResponder::send(const Pending &reply)
{
    const SimRobot &r = m_config.robots.at(reply.robot);
    QString error;
    if (r.address.isNull()) {
        if (m_socket.writeDatagram(reply.payload, reply.client, reply.clientPort) < 0)
            error = m_socket.errorString();
    } else {
#ifdef Q_OS_LINUX
        error = sendFrom(m_socket.socketDescriptor(), reply.payload, r.address, reply.client, reply.clientPort);
#else
        QNetworkDatagram datagram(reply.payload, reply.client, reply.clientPort);
        datagram.setSender(r.address, m_config.discoveryPort);
        if (m_socket.writeDatagram(datagram) < 0)
            error = m_socket.errorString();
#endif
    }
    if (!error.isEmpty()) {
        say(u"reply of %1 to %2 failed: %3"_s.arg(r.address.toString(), reply.client.toString(), error));
        return;
    }
    if (m_config.verbose)
        say(u"%1 answered %2 with %3 bytes"_s.arg(r.address.isNull() ? u"robot"_s : r.address.toString(),
                                                  reply.client.toString())
                .arg(reply.payload.size()));
}
