#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: answers GET requests from a
// table of canned responses (unknown paths get 404), one request per
// connection, and can stop in the middle of a body so that a test decides
// when and how the connection ends. Runs on the thread that created it.
//
//     TestHttpServer server;
//     QVERIFY(server.listen());
//     server.setResponse(u"/a.traj"_s, {200, "bytes"});
//     ... server.url(u"/a.traj"_s) ...
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        Response(int status = 200, const QByteArray &body = QByteArray(), qint64 holdAfter = -1)
            : status(status), body(body), holdAfter(holdAfter)
        {
        }

        int status = 200;
        QByteArray body;
        // Send only this many bytes of the body (the full length is still
        // announced), then keep the connection until the test ends it.
        qint64 holdAfter = -1;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>" + `path` (already percent-encoded as needed).
    QString url(const QString &path) const;

    // `path` as it appears in the request line.
    void setResponse(const QString &path, const Response &response);

    // The head (request line and header lines) of every request so far.
    QList<QByteArray> requests() const { return m_requests; }

    // Connections stopped in the middle of their body.
    int heldConnections() const { return int(m_held.size()); }
    // Ends them with a TCP reset / with an orderly close.
    void resetHeldConnections();
    void closeHeldConnections();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    QTcpServer *m_server;
    QHash<QString, Response> m_responses;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<QTcpSocket *> m_held;
    QList<QByteArray> m_requests;
};
