// Downloads under real faults: a full disk, a server that drips, one that
// announces a wrong length, one that resets mid-body. In every case the
// file saved earlier under the same name is kept byte for byte, no partial
// file is left under any name, and the caller gets an error it can show.
#include "core/download/download_exception.h"
#include "core/download/file_utils.h"
#include "support/log_reader.h"
#include "support/test_main.h"
#include "fault_files.h"
#include "tmpfs_mount.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One scripted HTTP answer, byte by byte: the head (with the length the
// test chooses to announce), then the body in pieces `interval` apart, then
// an orderly close or a reset.
struct Script
{
    qint64 announcedLength = -1;  // -1: the body's real length
    QByteArray body;
    qsizetype pieceSize = 64 * 1024;
    int intervalMs = 0;
    bool reset = false;  // after the body, reset instead of closing
};

class ScriptedHttpServer : public QObject
{
public:
    Script script;

    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const { return u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path); }

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_request[socket] += socket->readAll();
            if (!m_request[socket].contains("\r\n\r\n") || m_started.contains(socket))
                return;
            m_started.insert(socket);
            const qint64 length = script.announcedLength < 0 ? script.body.size() : script.announcedLength;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                          + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n");
            sendPiece(socket, 0);
        });
    }

    void sendPiece(QPointer<QTcpSocket> socket, qsizetype offset)
    {
        if (!socket)
            return;
        if (offset >= script.body.size()) {
            socket->flush();
            if (script.reset)
                socket->abort();  // SO_LINGER 0 is not needed: abort on a loaded socket sends RST
            else
                socket->disconnectFromHost();
            return;
        }
        socket->write(script.body.mid(offset, script.pieceSize));
        QTimer::singleShot(script.intervalMs, this, [this, socket, next = offset + script.pieceSize] {
            sendPiece(socket, next);
        });
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_request;
    QSet<QTcpSocket *> m_started;
};

struct Outcome
{
    bool finished = false;
    QString path;
    std::optional<DownloadException> error;
};

Outcome await(QFuture<QString> future, int timeoutMs = 30000)
{
    Outcome outcome;
    outcome.finished = QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
    if (!outcome.finished)
        return outcome;
    try {
        outcome.path = future.result();
    } catch (const DownloadException &e) {
        outcome.error = e;
    }
    return outcome;
}

const QString kName = u"backup.brontavi_data"_s;
const QByteArray kOlder = "older backup, kept whatever happens";

} // namespace

class TestFaultDownloads : public QObject
{
    Q_OBJECT

private:
    ScriptedHttpServer m_server;
    QString m_folder;  // where kName is saved

    QString finalPath() const { return m_folder + u'/' + kName; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        QDir().mkpath(QDir::homePath() + u"/Downloads"_s);
        const QFuture<QString> base = FileUtils::getDefaultDestinationDirectory();
        QVERIFY(QTest::qWaitFor([&] { return base.isFinished(); }, 20000));
        m_folder = base.result() + u"/BrontaviBackup"_s;
    }

    void init()
    {
        QDir(m_folder).removeRecursively();
        QVERIFY(FaultFiles::write(finalPath(), kOlder));
    }

    // A body the disk cannot hold: the download fails with the system's
    // reason, the older file is intact, no bytes of the new one remain, and
    // the next download that fits is saved.
    void diskFull()
    {
        QDir(m_folder).removeRecursively();
        TmpfsMount mount(m_folder, 1 << 20);
        if (!mount.isMounted())
            QSKIP(qPrintable(mount.why()));
        QVERIFY(FaultFiles::write(finalPath(), kOlder));
        const qint64 freeBefore = mount.freeBytes();
        m_server.script = {-1, FaultFiles::randomBytes(3 << 20)};
        LogReader log;

        const Outcome outcome = await(FileUtils::downloadFile(m_server.url(u"/"_s + kName)));

        QVERIFY(outcome.finished);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code, -1);
        QVERIFY2(outcome.error->message.startsWith(u"下载过程中发生错误: "_s), outcome.error->what());
        QVERIFY2(outcome.error->message.contains(u"space"_s, Qt::CaseInsensitive), outcome.error->what());
        QCOMPARE(LogReader::count(log.take(), u"下载过程中发生错误: "_s, u"error"_s), 1);
        QCOMPARE(FaultFiles::read(finalPath()), kOlder);
        QCOMPARE(FaultFiles::in(m_folder), QStringList{kName});
        // The space the partial file took is given back.
        QTRY_VERIFY_WITH_TIMEOUT(mount.freeBytes() >= freeBefore, 5000);

        const QByteArray fits = FaultFiles::randomBytes(100 << 10);
        m_server.script = {-1, fits};
        const Outcome next = await(FileUtils::downloadFile(m_server.url(u"/"_s + kName)));
        QVERIFY2(!next.error, next.error ? next.error->what() : "");
        QCOMPARE(FaultFiles::read(finalPath()), fits);
        QCOMPARE(FaultFiles::in(m_folder), QStringList{kName});
    }

    // The same for content a page hands over as Base64 or a data: address.
    void diskFullInline_data()
    {
        QTest::addColumn<bool>("isBase64");
        QTest::newRow("Base64") << true;
        QTest::newRow("data: address") << false;
    }

    void diskFullInline()
    {
        QFETCH(bool, isBase64);
        QDir(m_folder).removeRecursively();
        TmpfsMount mount(m_folder, 1 << 20);
        if (!mount.isMounted())
            QSKIP(qPrintable(mount.why()));
        QVERIFY(FaultFiles::write(finalPath(), kOlder));
        const QString base64 = QString::fromLatin1(FaultFiles::randomBytes(3 << 20).toBase64());
        const QString content = isBase64 ? base64 : u"data:application/octet-stream;base64,"_s + base64;

        const Outcome outcome = await(FileUtils::downloadFile(content, kName, isBase64));

        QVERIFY(outcome.finished);
        QVERIFY(outcome.error);
        QVERIFY2(outcome.error->message.contains(u"space"_s, Qt::CaseInsensitive), outcome.error->what());
        QCOMPARE(FaultFiles::read(finalPath()), kOlder);
        QCOMPARE(FaultFiles::in(m_folder), QStringList{kName});
    }

    // The folder turns read-only: the same, and writable again: saved.
    void folderReadOnly()
    {
        QDir(m_folder).removeRecursively();
        TmpfsMount mount(m_folder, 4 << 20);
        if (!mount.isMounted())
            QSKIP(qPrintable(mount.why()));
        QVERIFY(FaultFiles::write(finalPath(), kOlder));
        QVERIFY2(mount.setReadOnly(true), qPrintable(mount.why()));
        m_server.script = {-1, "new backup"};

        const Outcome outcome = await(FileUtils::downloadFile(m_server.url(u"/"_s + kName)));
        QVERIFY(outcome.error);
        QVERIFY2(outcome.error->message.startsWith(u"下载过程中发生错误: "_s), outcome.error->what());
        QCOMPARE(FaultFiles::read(finalPath()), kOlder);

        QVERIFY2(mount.setReadOnly(false), qPrintable(mount.why()));
        const Outcome again = await(FileUtils::downloadFile(m_server.url(u"/"_s + kName)));
        QVERIFY2(!again.error, again.error ? again.error->what() : "");
        QCOMPARE(FaultFiles::read(finalPath()), QByteArray("new backup"));
        QCOMPARE(FaultFiles::in(m_folder), QStringList{kName});
    }

    // One byte a second: the download waits for it (no stall), the older
    // file stays in place meanwhile, and the whole body is saved at the end.
    void drippingServer()
    {
        m_server.script = {-1, "DRIP", 1, 1000};
        QFuture<QString> future = FileUtils::downloadFile(m_server.url(u"/"_s + kName));
        QTest::qWait(1500);
        QVERIFY(!future.isFinished());
        QCOMPARE(FaultFiles::read(finalPath()), kOlder);
        QCOMPARE(FaultFiles::in(m_folder), QStringList{kName});

        const Outcome outcome = await(future, 20000);
        QVERIFY(outcome.finished);
        QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
        QCOMPARE(FaultFiles::read(finalPath()), QByteArray("DRIP"));
    }

    // 200 with a length that does not match the body, or a reset mid-body.
    void brokenBody_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QByteArray>("saved");  // empty: the download fails

        const QByteArray big = FaultFiles::randomBytes(2 << 20);
        QTest::newRow("announced longer, closed") << qint64(1 << 20) << QByteArray("ten bytes.") << false
                                                  << QByteArray();
        QTest::newRow("announced longer, reset") << qint64(big.size() * 2) << big << true << QByteArray();
        QTest::newRow("reset mid-body") << qint64(big.size()) << big.left(big.size() / 2) << true << QByteArray();
        // HTTP ends the message after the announced bytes: what follows is
        // not part of the file.
        QTest::newRow("announced shorter") << qint64(5) << QByteArray("0123456789") << false
                                           << QByteArray("01234");
    }

    void brokenBody()
    {
        QFETCH(qint64, announced);
        QFETCH(QByteArray, body);
        QFETCH(bool, reset);
        QFETCH(QByteArray, saved);
        m_server.script = {announced, body, 64 * 1024, 0, reset};
        LogReader log;

        const Outcome outcome = await(FileUtils::downloadFile(m_server.url(u"/"_s + kName)));

        QVERIFY(outcome.finished);
        if (saved.isEmpty()) {
            QVERIFY(outcome.error);
            QVERIFY2(outcome.error->message.startsWith(u"下载过程中发生错误: "_s), outcome.error->what());
            QCOMPARE(LogReader::count(log.take(), u"下载过程中发生错误: "_s, u"error"_s), 1);
            QCOMPARE(FaultFiles::read(finalPath()), kOlder);
        } else {
            QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
            QCOMPARE(FaultFiles::read(finalPath()), saved);
        }
        QCOMPARE(FaultFiles::in(m_folder), QStringList{kName});
    }
};

KESTROVA_TEST_MAIN(TestFaultDownloads, QCoreApplication)
#include "tst_fault_downloads.moc"
