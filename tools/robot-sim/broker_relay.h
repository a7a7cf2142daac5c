#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

// The robot's presence port (5617 on a real robot): relays each connection,
// byte for byte, to a broker's WebSocket listener on loopback.
//
// It exists because mosquitto 2.0 binds a WebSocket listener on every
// interface: two robots on one machine could not both run their own broker
// on port 5617. With the relay each robot address has its own port 5617 and
// its own broker behind it. It looks at nothing but the opening HTTP request
// of each connection, which it reports (the path and the WebSocket
// subprotocol the client asked for).
class BrokerRelay : public QObject
{
    Q_OBJECT

public:
    explicit BrokerRelay(quint16 brokerPort, QObject *parent = nullptr);

    // Listens on `address` at `port` (0: a free port). False with `error`
    // set when it cannot.
    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const { return m_server.serverPort(); }
    QHostAddress address() const { return m_server.serverAddress(); }
    // Connections accepted so far.
    int connectionCount() const { return m_connections; }

Q_SIGNALS:
    // A client opened a connection and asked for a WebSocket on `path`
    // with the subprotocol header `protocol` (empty when it sent none).
    void webSocketRequested(const QString &path, const QString &protocol);

private:
    void accept();

    QTcpServer m_server;
    quint16 m_brokerPort;
    int m_connections = 0;
};
