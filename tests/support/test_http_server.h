#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A small scripted HTTP/1.1 server on 127.0.0.1 for tests: answers GET
// requests from a table of canned responses (unknown paths get 404), one
// request per connection. A response can announce a length other than its
// body's, send its body in pieces at intervals, end with a reset, stop in
// the middle of the body so that a test decides when and how the
// connection ends, or close without answering at all. Runs on the thread
// that created it.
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
        // The Content-Length announced; -1: the body's own length.
        qint64 announcedLength = -1;
        // The body in pieces of this many bytes, `intervalMs` apart; 0: the
        // whole body at once.
        qsizetype pieceSize = 0;
        int intervalMs = 0;
        // After the body: a TCP reset instead of an orderly close.
        bool resetAfterBody = false;
        // No answer at all: the connection is closed once the request is in.
        bool closeWithoutAnswer = false;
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
    // Ends them with a TCP reset / with an orderly close / by sending the
    // rest of their body, then closing.
    void resetHeldConnections();
    void closeHeldConnections();
    void finishHeldConnections();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    // Sends `response`'s body from `offset` on, piece by piece, then ends
    // the connection or holds it.
    void sendBody(QTcpSocket *socket, const Response &response, qint64 offset);
    static void end(QTcpSocket *socket, bool reset);

    QTcpServer *m_server;
    QHash<QString, Response> m_responses;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QSet<QTcpSocket *> m_answered;
    // Held connections with what remains of their body.
    QHash<QTcpSocket *, QByteArray> m_held;
    QList<QByteArray> m_requests;
};
