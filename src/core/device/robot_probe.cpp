#include "core/device/robot_probe.h"

#include "core/device/datagram_reader.h"
#include "core/device/device_manager.h"
#include "core/device/discovery_reply.h"

#include <QUdpSocket>

#include <variant>

RobotProbe::RobotProbe(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_gatherTimer(this)
{
    m_gatherTimer.setSingleShot(true);
    connect(&m_gatherTimer, &QTimer::timeout, this, [this] {
        if (m_socket)
            readReplies(m_socket);
    });
}

RobotProbe::~RobotProbe()
{
    close();
}

bool RobotProbe::open()
{
    if (m_socket)
        return true;
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(m_options.bindAddress, 0)) {
        m_error = socket->errorString();
        delete socket;
        return false;
    }
    m_error.clear();
    if (m_options.receiveBufferBytes > 0)
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, m_options.receiveBufferBytes);
    m_socket = socket;
    if (m_options.gather.count() > 0) {
        // Nothing is read until the gathering's time: meanwhile the socket
        // holds the replies and, as long as none is read, wakes nobody.
        connect(socket, &QUdpSocket::readyRead, this, [this] {
            if (!m_gatherTimer.isActive())
                m_gatherTimer.start(m_options.gather);
        });
    } else {
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readReplies(socket); });
    }
    return true;
}

QList<QHostAddress> RobotProbe::send(const QList<QHostAddress> &targets)
{
    if (!open())
        return targets;
    static const QByteArray payload = DeviceManager::probePayload();
    QList<QHostAddress> failed;
    for (const QHostAddress &target : targets) {
        if (m_socket->writeDatagram(payload, target, m_options.port) != payload.size()) {
            m_error = m_socket->errorString();
            failed.append(target);
        }
    }
    return failed;
}

void RobotProbe::close()
{
    m_gatherTimer.stop();
    DatagramReader::release(m_socket, this);
}

void RobotProbe::readReplies(QUdpSocket *socket)
{
    // What the reading's time did not cover is read on the next turn.
    const bool more = DatagramReader::readPending(socket, [this] { return m_socket; }, [this](QByteArrayView payload,
                                                                                           const QHostAddress &sender) {
        if (m_reader) {
            m_reader(payload, sender);
            return;
        }
        const auto parsed = DiscoveryReply::parse(payload.toByteArray(), sender.toString());
        if (const QString *reason = std::get_if<QString>(&parsed))
            Q_EMIT refused(sender, *reason);
        else
            Q_EMIT replied(std::get<RobotDevice>(parsed), sender);
    });
    if (more && socket == m_socket)
        m_gatherTimer.start(0);
}
