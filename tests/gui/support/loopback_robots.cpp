#include "loopback_robots.h"

#ifdef KESTROVA_WEBVIEW
#include "gui/pages/webview/webview_pages.h"
#else
#include "gui/pages/robot_page_notice/robot_page_notice.h"
#endif

#include <QJsonDocument>
#include <QNetworkDatagram>

using namespace Qt::StringLiterals;

LoopbackRobots::LoopbackRobots(QObject *parent)
    : QObject(parent)
{
    if (!m_probes.bind(QHostAddress(u"127.0.0.255"_s), 0))
        qFatal("LoopbackRobots: cannot bind 127.0.0.255: %s", qPrintable(m_probes.errorString()));
    connect(&m_probes, &QUdpSocket::readyRead, this, &LoopbackRobots::readProbes);
}

DiscoveryOptions LoopbackRobots::optionsFor(quint16 probePort)
{
    DiscoveryOptions options;
    options.bindAddress = QHostAddress(u"127.0.0.1"_s);
    options.probePort = probePort;
    options.interfaces = [] {
        NetworkInterfaceInfo loopbackOnly;
        loopbackOnly.name = u"test0"_s;
        loopbackOnly.addresses = {QHostAddress(u"127.0.0.1"_s)};
        return std::optional<QList<NetworkInterfaceInfo>>({loopbackOnly});
    };
    options.probeInterval = std::chrono::milliseconds(100);
    options.cleanupInterval = std::chrono::milliseconds(100);
    return options;
}

ProgramCollaborators LoopbackRobots::collaborators() const
{
    ProgramCollaborators collaborators;
    collaborators.discovery = discoveryOptions();
    // The build's own connection pages, as the program chooses them.
#ifdef KESTROVA_WEBVIEW
    collaborators.connectionPages = webViewPages();
#else
    collaborators.connectionPages = robotPageNotices();
#endif
    return collaborators;
}

void LoopbackRobots::setRobot(const QString &ip, const QJsonObject &reply)
{
    if (!m_robots.contains(ip)) {
        // At the probe port of its own address: a broadcast to 127.0.0.255
        // does not reach this socket, a probe to the address itself does.
        auto *socket = new QUdpSocket(this);
        if (!socket->bind(QHostAddress(ip), port()))
            qFatal("LoopbackRobots: cannot bind %s: %s", qPrintable(ip), qPrintable(socket->errorString()));
        connect(socket, &QUdpSocket::readyRead, this, [this, ip, socket] { readUnicastProbes(ip, socket); });
        m_robots.insert(ip, socket);
    }
    m_replies.insert(ip, QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

void LoopbackRobots::removeRobot(const QString &ip)
{
    delete m_robots.take(ip);
    m_replies.remove(ip);
}

void LoopbackRobots::readProbes()
{
    while (m_probes.hasPendingDatagrams()) {
        const QNetworkDatagram probe = m_probes.receiveDatagram();
        if (probe.data() != DeviceManager::probePayload())
            continue;
        ++m_probeCount;
        for (auto it = m_robots.cbegin(); it != m_robots.cend(); ++it)
            it.value()->writeDatagram(m_replies.value(it.key()), probe.senderAddress(), quint16(probe.senderPort()));
    }
}

void LoopbackRobots::readUnicastProbes(const QString &ip, QUdpSocket *socket)
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram probe = socket->receiveDatagram();
        if (probe.data() != DeviceManager::probePayload())
            continue;
        ++m_unicastProbes[ip];
        socket->writeDatagram(m_replies.value(ip), probe.senderAddress(), quint16(probe.senderPort()));
    }
}
