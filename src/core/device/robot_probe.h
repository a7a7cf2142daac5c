#pragma once

#include "core/device/robot_device.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class QUdpSocket;

// Asks robots for their records by unicast: the discovery probe
// (DeviceManager::probePayload(), the same 19 bytes) sent straight to UDP
// `port` of each address given, from a socket of its own, and every reply
// that comes back read as a discovery reply (DiscoveryReply::parse, the
// discovery service's own rules) with its sender as the robot's address.
//
// One piece for every unicast question: a single address asked before the
// program connects to it by address (RobotRecordQuery), or the addresses of
// the robot networks that discovery asks in turn (RobotNetworkSweep).
// Replies are reported as they arrive, from whoever sends them: a caller
// that asked particular addresses picks its own. One reading keeps the
// event loop at most DatagramReader::budget; the rest wait for the next
// turn, so a flood of replies cannot freeze the window. With a `gather`
// time, replies are read that long after the first of them arrives, so
// that a crowd of robots wakes the event loop a few times rather than once
// per reply.
//
// The socket is bound to `bindAddress` with a port of the system's choice
// and keeps the system's time to live (64 on Linux and Windows), so that a
// robot behind routers is reached too. No broadcast.
//
// Lives on the thread it was made on (the GUI thread); owns its socket.
class RobotProbe : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QHostAddress bindAddress{QHostAddress::AnyIPv4};
        quint16 port = 5688;  // where robots listen for the probe
        std::chrono::milliseconds gather{0};
        // The socket's receive buffer; 0 keeps the system's. Replies that
        // arrive while a full buffer waits to be read are lost.
        int receiveBufferBytes = 0;
    };
    // Takes each non-empty reply as it came (payload and sender).
    using ReplyReader = std::function<void(QByteArrayView payload, const QHostAddress &sender)>;

    explicit RobotProbe(Options options, QObject *parent = nullptr);
    ~RobotProbe() override;

    // Binds the socket unless it is bound already. False, with the reason
    // in errorString(), when it cannot be bound.
    bool open();
    bool isOpen() const { return m_socket != nullptr; }
    QString errorString() const { return m_error; }

    // Sends the probe to each of `targets` (opening the socket first when
    // needed) and returns the targets it could not be sent to, in order
    // (all of them when the socket cannot be opened).
    QList<QHostAddress> send(const QList<QHostAddress> &targets);

    // Closes the socket; replies still on their way are not read. The next
    // send() opens a new one.
    void close();

    // With a reader, replies go to it as they came instead of being parsed
    // and reported by replied() and refused() (a caller with a parser of
    // its own, which may know the bytes already).
    void setReplyReader(ReplyReader reader) { m_reader = std::move(reader); }

Q_SIGNALS:
    // A reply that makes a robot record; its address is `sender`'s.
    void replied(const RobotDevice &robot, const QHostAddress &sender);
    // A non-empty reply that makes no record, with the reason
    // (DiscoveryReply::parse). Empty datagrams are ignored.
    void refused(const QHostAddress &sender, const QString &reason);

private:
    void readReplies(QUdpSocket *socket);

    const Options m_options;
    QUdpSocket *m_socket = nullptr;
    QString m_error;
    ReplyReader m_reader;
    QTimer m_gatherTimer;  // the gathered replies are read when it fires
};
