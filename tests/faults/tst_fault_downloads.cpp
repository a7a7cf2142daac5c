// Downloads under real faults: a full disk, a server that drips, one that
// announces a wrong length, one that resets mid-body. In every case the
// file saved earlier under the same name is kept byte for byte, no partial
// file is left under any name, and the caller gets an error it can show,
// with the reason its message bar names.
#include "core/download/download_exception.h"
#include "core/download/file_utils.h"
#include "support/download_outcome.h"
#include "support/log_reader.h"
#include "support/test_http_server.h"
#include "support/test_main.h"
#include "fault_files.h"
#include "tmpfs_mount.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// The answer for the download, byte by byte: the head with the length the
// test chooses to announce (-1: the body's real length), then the body in
// pieces `intervalMs` apart, then an orderly close or a reset.
TestHttpServer::Response answer(qint64 announcedLength, const QByteArray &body, qsizetype pieceSize = 64 * 1024,
                                int intervalMs = 0, bool reset = false)
{
    TestHttpServer::Response response(200, body);
    response.headers = {{"Content-Type", "application/octet-stream"}};
    response.announcedLength = announcedLength;
    response.pieceSize = pieceSize;
    response.intervalMs = intervalMs;
    response.resetAfterBody = reset;
    return response;
}

const QString kName = u"backup.brontavi_data"_s;
const QByteArray kOlder = "older backup, kept whatever happens";

} // namespace

class TestFaultDownloads : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QString m_folder;  // where kName is saved

    QString finalPath() const { return m_folder + u'/' + kName; }

private Q_SLOTS:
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
        m_server.setResponse(u"/"_s + kName, answer(-1, FaultFiles::randomBytes(3 << 20)));
        LogReader log;

        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(m_server.url(u"/"_s + kName)));

        QVERIFY(outcome.finished);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code, -1);
        QVERIFY2(outcome.error->message.startsWith(u"下载过程中发生错误: "_s), outcome.error->what());
        QVERIFY2(outcome.error->message.contains(u"space"_s, Qt::CaseInsensitive), outcome.error->what());
        QCOMPARE(outcome.error->failure.reason, DownloadFailure::Reason::diskFull);
        QCOMPARE(outcome.error->failure.describe(), u"The file could not be saved: the disk is full"_s);
        QCOMPARE(LogReader::count(log.take(), u"下载过程中发生错误: "_s, u"error"_s), 1);
        QCOMPARE(FaultFiles::read(finalPath()), kOlder);
        QCOMPARE(FaultFiles::in(m_folder), QStringList{kName});
        // The space the partial file took is given back.
        QTRY_VERIFY_WITH_TIMEOUT(mount.freeBytes() >= freeBefore, 5000);

        const QByteArray fits = FaultFiles::randomBytes(100 << 10);
        m_server.setResponse(u"/"_s + kName, answer(-1, fits));
        const DownloadOutcome next = awaitDownload(FileUtils::downloadFile(m_server.url(u"/"_s + kName)));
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

        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(content, kName, isBase64));

        QVERIFY(outcome.finished);
        QVERIFY(outcome.error);
        QVERIFY2(outcome.error->message.contains(u"space"_s, Qt::CaseInsensitive), outcome.error->what());
        QCOMPARE(outcome.error->failure.reason, DownloadFailure::Reason::diskFull);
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
        m_server.setResponse(u"/"_s + kName, answer(-1, "new backup"));

        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(m_server.url(u"/"_s + kName)));
        QVERIFY(outcome.error);
        QVERIFY2(outcome.error->message.startsWith(u"下载过程中发生错误: "_s), outcome.error->what());
        QCOMPARE(outcome.error->failure.reason, DownloadFailure::Reason::readOnly);
        QCOMPARE(outcome.error->failure.describe(), u"The file could not be saved: the disk is read-only"_s);
        QCOMPARE(FaultFiles::read(finalPath()), kOlder);

        QVERIFY2(mount.setReadOnly(false), qPrintable(mount.why()));
        const DownloadOutcome again = awaitDownload(FileUtils::downloadFile(m_server.url(u"/"_s + kName)));
        QVERIFY2(!again.error, again.error ? again.error->what() : "");
        QCOMPARE(FaultFiles::read(finalPath()), QByteArray("new backup"));
        QCOMPARE(FaultFiles::in(m_folder), QStringList{kName});
    }

    // One byte a second: the download waits for it (no stall), the older
    // file stays in place meanwhile, and the whole body is saved at the end.
    void drippingServer()
    {
        m_server.setResponse(u"/"_s + kName, answer(-1, "DRIP", 1, 1000));
        QFuture<QString> future = FileUtils::downloadFile(m_server.url(u"/"_s + kName));
        QTest::qWait(1500);
        QVERIFY(!future.isFinished());
        QCOMPARE(FaultFiles::read(finalPath()), kOlder);
        // Beside it only the download's own temporary file, hidden, which
        // takes the name once the body is whole.
        const QStringList during = FaultFiles::in(m_folder);
        QCOMPARE(during.size(), 2);
        QVERIFY2(during.contains(kName), qPrintable(during.join(u", "_s)));
        QVERIFY2(during.first().startsWith(u".download-"_s) && during.first().endsWith(u".part"_s),
                 qPrintable(during.join(u", "_s)));

        const DownloadOutcome outcome = awaitDownload(future, 20000);
        QVERIFY(outcome.finished);
        QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
        QCOMPARE(FaultFiles::read(finalPath()), QByteArray("DRIP"));
        QCOMPARE(FaultFiles::in(m_folder), QStringList{kName});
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
        m_server.setResponse(u"/"_s + kName, answer(announced, body, 64 * 1024, 0, reset));
        LogReader log;

        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(m_server.url(u"/"_s + kName)));

        QVERIFY(outcome.finished);
        if (saved.isEmpty()) {
            QVERIFY(outcome.error);
            QVERIFY2(outcome.error->message.startsWith(u"下载过程中发生错误: "_s), outcome.error->what());
            QCOMPARE(outcome.error->failure.reason, DownloadFailure::Reason::connectionClosed);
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
