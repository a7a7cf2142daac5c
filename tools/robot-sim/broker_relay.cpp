#include "broker_relay.h"

#include <QPointer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxRequestHead = 8192;

// The path and subprotocol of an HTTP request head.
std::pair<QString, QString> requestOf(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    QString path;
    QString protocol;
    if (!lines.isEmpty()) {
        const QList<QByteArray> words = lines.first().trimmed().split(' ');
        if (words.size() >= 2)
            path = QString::fromLatin1(words.at(1));
    }
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "sec-websocket-protocol")
            protocol = QString::fromLatin1(line.mid(colon + 1).trimmed());
    }
    return {path, protocol};
}

} // namespace

BrokerRelay::BrokerRelay(quint16 brokerPort, QObject *parent)
    : QObject(parent)
    , m_brokerPort(brokerPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &BrokerRelay::accept);
}

bool BrokerRelay::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server.listen(address, port))
        return true;
    *error = u"cannot listen on %1:%2: %3"_s.arg(address.toString()).arg(port).arg(m_server.errorString());
    return false;
}

void BrokerRelay::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_connections;
        auto *broker = new QTcpSocket(client);
        auto head = std::make_shared<QByteArray>();
        auto reported = std::make_shared<bool>(false);
        auto waiting = std::make_shared<QByteArray>();  // until the broker answers the connect

        auto toBroker = [broker, waiting](const QByteArray &bytes) {
            if (broker->state() == QAbstractSocket::ConnectedState)
                broker->write(bytes);
            else
                waiting->append(bytes);
        };
        connect(client, &QTcpSocket::readyRead, this, [this, client, head, reported, toBroker] {
            const QByteArray bytes = client->readAll();
            if (!*reported) {
                head->append(bytes.left(maxRequestHead - head->size()));
                if (head->contains("\r\n\r\n") || head->size() >= maxRequestHead) {
                    *reported = true;
                    const auto [path, protocol] = requestOf(head->left(head->indexOf("\r\n\r\n")));
                    Q_EMIT webSocketRequested(path, protocol);
                }
            }
            toBroker(bytes);
        });
        connect(broker, &QTcpSocket::connected, broker, [broker, waiting] {
            broker->write(*waiting);
            waiting->clear();
        });
        connect(broker, &QTcpSocket::readyRead, client, [client, broker] { client->write(broker->readAll()); });
        // Either side closing closes the other, after what it still had to
        // pass on.
        connect(client, &QTcpSocket::disconnected, broker, [broker] { broker->disconnectFromHost(); });
        connect(broker, &QTcpSocket::disconnected, client, [client] {
            client->disconnectFromHost();
            client->deleteLater();
        });
        connect(broker, &QTcpSocket::errorOccurred, client, [client, broker](QAbstractSocket::SocketError) {
            if (broker->state() != QAbstractSocket::ConnectedState) {
                client->abort();
                client->deleteLater();
            }
        });
        connect(client, &QTcpSocket::disconnected, client, [client, broker] {
            if (broker->state() == QAbstractSocket::UnconnectedState)
                client->deleteLater();
        });
        broker->connectToHost(QHostAddress::LocalHost, m_brokerPort);
    }
}
