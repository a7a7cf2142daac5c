#include "support/test_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

TestHttpServer::~TestHttpServer() = default;

bool TestHttpServer::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::port() const
{
    return m_server->serverPort();
}

QString TestHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + path;
}

void TestHttpServer::setResponse(const QString &path, const Response &response)
{
    m_responses.insert(path, response);
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] {
            m_pending.remove(socket);
            m_answered.remove(socket);
            m_held.remove(socket);
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    // One request per connection: what comes after it is ignored.
    if (m_answered.contains(socket)) {
        socket->readAll();
        return;
    }
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = buffer.left(end);
    m_pending.remove(socket);
    m_requests.append(head);
    m_answered.insert(socket);

    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine.at(1)) : QString();
    const Response response = m_responses.value(path, Response{404, "not found"});
    if (response.closeWithoutAnswer) {
        socket->disconnectFromHost();
        return;
    }

    const qint64 length = response.announcedLength < 0 ? response.body.size() : response.announcedLength;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
                     + "\r\nContent-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    socket->write(out);
    sendBody(socket, response, 0);
}

void TestHttpServer::sendBody(QTcpSocket *socket, const Response &response, qint64 offset)
{
    const bool holds = response.holdAfter >= 0 && response.holdAfter < response.body.size();
    const qint64 until = holds ? response.holdAfter : response.body.size();
    if (offset >= until) {
        if (holds)
            m_held.insert(socket, response.body.mid(until));
        else
            end(socket, response.resetAfterBody);
        return;
    }
    const qint64 size = response.pieceSize > 0 ? qMin<qint64>(response.pieceSize, until - offset) : until - offset;
    socket->write(response.body.mid(offset, size));
    if (response.pieceSize <= 0) {
        sendBody(socket, response, offset + size);
        return;
    }
    QTimer::singleShot(response.intervalMs, this, [this, socket = QPointer<QTcpSocket>(socket), response,
                                                   next = offset + size] {
        if (socket)
            sendBody(socket, response, next);
    });
}

void TestHttpServer::end(QTcpSocket *socket, bool reset)
{
    if (!reset) {
        socket->disconnectFromHost();
        return;
    }
    socket->flush();
    // Zero linger turns the close into a reset (RST).
    struct linger option {1, 0};
    setsockopt(socket->socketDescriptor(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&option),
               sizeof option);
    socket->abort();
    socket->deleteLater();
}

void TestHttpServer::resetHeldConnections()
{
    const QList<QTcpSocket *> held = m_held.keys();
    m_held.clear();
    for (QTcpSocket *socket : held)
        end(socket, true);
}

void TestHttpServer::closeHeldConnections()
{
    const QList<QTcpSocket *> held = m_held.keys();
    m_held.clear();
    for (QTcpSocket *socket : held)
        end(socket, false);
}

void TestHttpServer::finishHeldConnections()
{
    const QHash<QTcpSocket *, QByteArray> held = m_held;
    m_held.clear();
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        it.key()->write(it.value());
        end(it.key(), false);
    }
}
