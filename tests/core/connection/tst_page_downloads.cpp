// The connection page's downloads without a web engine or widgets: the
// script handlers, the engine's download start and the downloads it saves
// itself, the blob links left to it, the blob reader, progress, under a
// plain core application.

#include "core/connection/page_downloads.h"
#include "core/connection/script_handlers.h"
#include "core/download/download_worker.h"
#include "core/download/file_utils.h"
#include "core/generated/l10n.h"
#include "support/free_port.h"
#include "support/log_reader.h"
#include "support/test_http_server.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// Keeps every thread of the download worker busy until released; at the
// latest when it goes, so that a failed check cannot leave the worker stuck.
class WorkerHold
{
public:
    WorkerHold()
    {
        for (int i = 0; i < DownloadWorker::poolThreads; ++i)
            m_holds.append(DownloadWorker::instance().run([this] { m_held.acquire(); }));
    }
    ~WorkerHold() { release(); }
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_held.release(DownloadWorker::poolThreads);
        for (QFuture<void> &hold : m_holds)
            hold.waitForFinished();
    }

private:
    QSemaphore m_held;
    QList<QFuture<void>> m_holds;
    bool m_released = false;
};

// One recorded outcome of the downloads.
struct Recorder
{
    QList<PageMessage> messages;
    QStringList scripts;
    std::function<void(const QString &)> lastDone;
};

} // namespace

class TestPageDownloads : public QObject, protected TestLog
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void blobAddressOfAPageRunsTheReader_data();
    void blobAddressOfAPageRunsTheReader();
    void engineSavesBlobDownloads_data();
    void engineSavesBlobDownloads();
    void engineDownloadsOfThisPage();
    void originsOfAddresses_data();
    void originsOfAddresses();
    void blobLinksWaitForTheEngine_data();
    void blobLinksWaitForTheEngine();
    void handlerArgumentsAreChecked_data();
    void handlerArgumentsAreChecked();
    void consoleLogIsBounded();
    void slowDownloadShowsProgress();
    void failureBarsSayWhatAndWhy_data();
    void failureBarsSayWhatAndWhy();

private:
    PageDownloads *make(ConnectionTimings timings = ConnectionTimings());

    std::unique_ptr<PageDownloads> m_downloads;
    Recorder m_rec;
};

void TestPageDownloads::initTestCase()
{
    // No XDG downloads folder in the test's home: files go to ~/Downloads.
    QVERIFY(QDir::home().mkpath(u"Downloads"_s));
}

void TestPageDownloads::init()
{
    m_downloads.reset();
    m_rec = Recorder();
    restartLog();
}

PageDownloads *TestPageDownloads::make(ConnectionTimings timings)
{
    m_downloads = std::make_unique<PageDownloads>(timings);
    m_downloads->setNotifier([this](const PageMessage &m) { m_rec.messages.append(m); });
    m_downloads->setScriptRunner([this](const QString &script, std::function<void(const QString &)> done) {
        m_rec.scripts.append(script);
        m_rec.lastDone = std::move(done);
    });
    return m_downloads.get();
}

void TestPageDownloads::blobAddressOfAPageRunsTheReader_data()
{
    QTest::addColumn<QVariantList>("args");  // after the address
    QTest::addColumn<QString>("error");
    QTest::newRow("named") << QVariantList{u"a.bin"_s} << QString();
    QTest::newRow("unnamed") << QVariantList() << QString();
    QTest::newRow("reader does not run") << QVariantList{u"a.bin"_s} << u"syntax"_s;
}

// A page hands a blob: address to "downloadFile" itself: the blob reader
// reads it in the page.
void TestPageDownloads::blobAddressOfAPageRunsTheReader()
{
    QFETCH(QVariantList, args);
    QFETCH(QString, error);
    PageDownloads *downloads = make();
    const QString blob = u"blob:http://10.0.0.3:5613/0b4c"_s;
    ScriptHandlers::dispatch(u"downloadFile"_s, QVariantList{blob} + args, *downloads);
    QCOMPARE(m_rec.scripts.size(), 1);
    const QString script = m_rec.scripts.first();
    QVERIFY(script.contains(u"var blobUrl = '"_s + blob + u"';"_s));
    if (args.isEmpty())
        QVERIFY(QRegularExpression(u"var filename = 'download_\\d+';"_s).match(script).hasMatch());
    else
        QVERIFY(script.contains(u"var filename = 'a.bin';"_s));
    QVERIFY(downloads->isDownloading());
    m_rec.lastDone(error);
    if (error.isEmpty()) {
        QCOMPARE(logged(u"已触发 blob URL 读取: "_s + blob), 1);
        // Set until the page answers.
        QVERIFY(downloads->isDownloading());
        ScriptHandlers::dispatch(u"blobDownloadFailed"_s, {u"fetch 错误: gone"_s}, *downloads);
        QCOMPARE(logged(u"Blob 下载失败: fetch 错误: gone"_s, u"warning"_s), 1);
        QCOMPARE(m_rec.messages.last().text, u"Download of this type of link is not supported"_s);
    } else {
        QCOMPARE(logged(u"执行 blob 下载脚本失败: syntax"_s, u"error"_s), 1);
        QCOMPARE(m_rec.messages.last().text,
                 u"An error occurred during download, please try again: The page could not hand the file over"_s);
    }
    QCOMPARE(m_rec.messages.last().kind, PageMessage::Kind::error);
    QVERIFY(!downloads->isDownloading());
}

void TestPageDownloads::engineSavesBlobDownloads_data()
{
    QTest::addColumn<QString>("suggested");
    // Relative to the downloads folder, "/" standing for the separator the
    // program joins its sub-folder and the name with: the platform's.
    QTest::addColumn<QString>("savedAs");
    QTest::addColumn<int>("end");              // EngineSaveEnd
    QTest::addColumn<int>("why");              // DownloadFailure::Reason of a failure
    QTest::addColumn<QString>("reason");       // the engine's words
    QTest::addColumn<QString>("bar");          // pattern; "<sep>": the platform's separator
    QTest::addColumn<QString>("line");         // the outcome's log line
    const int completed = int(EngineSaveEnd::completed);
    const int none = int(DownloadFailure::Reason::other);
    QTest::newRow("complete: replaces the earlier file")
        << u"report.bin"_s << u"BrontaviDownload/report.bin"_s << completed << none << QString()
        << u"File download complete: .*/Downloads<sep>BrontaviDownload<sep>report\\.bin"_s << u"文件已保存到: "_s;
    QTest::newRow("complete, a backup with a name to clean")
        << u"C:\\dir\\a?.brontavi_data"_s << u"BrontaviBackup/a_.brontavi_data"_s << completed << none << QString()
        << u"File download complete: .*<sep>BrontaviBackup<sep>a_\\.brontavi_data"_s << u"文件已保存到: "_s;
    QTest::newRow("complete, unnamed") << QString() << u"BrontaviDownload/download_\\d+"_s << completed << none
                                       << QString()
                                       << u"File download complete: .*"_s << u"文件已保存到: "_s;
    QTest::newRow("cancelled: the earlier file stays")
        << u"report.bin"_s << QString() << int(EngineSaveEnd::cancelled) << none << QString()
        << u"An error occurred during download, please try again: The download was cancelled"_s
        << u"浏览器引擎下载已取消: blob:"_s;
    QTest::newRow("failed: the earlier file stays")
        << u"report.bin"_s << QString() << int(EngineSaveEnd::failed) << int(DownloadFailure::Reason::diskFull)
        << u"Insufficient free space"_s
        << u"An error occurred during download, please try again: The file could not be saved: the disk is full"_s
        << u"浏览器引擎下载失败: Insufficient free space, URL: blob:"_s;
}

// The engine writes a blob download into a temporary file that the page
// names; the test plays the engine.
void TestPageDownloads::engineSavesBlobDownloads()
{
    QFETCH(QString, suggested);
    QFETCH(QString, savedAs);
    QFETCH(int, end);
    QFETCH(int, why);
    QFETCH(QString, reason);
    QFETCH(QString, bar);
    QFETCH(QString, line);
    ConnectionTimings timings;
    timings.progressDelayMs = 50;
    timings.downloadSettleMs = 50;
    PageDownloads *downloads = make(timings);
    const QString base = FileUtils::getDefaultDestinationDirectory().result();
    const QString earlierPath = base + u"/BrontaviDownload/report.bin"_s;
    QVERIFY(QDir().mkpath(base + u"/BrontaviDownload"_s));
    {
        QFile earlier(earlierPath);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    QSignalSpy progress(downloads, &PageDownloads::downloadProgress);
    QSignalSpy ended(downloads, &PageDownloads::downloadEnded);
    const QString blob = u"blob:http://10.0.0.3:5613/0b4c"_s;
    const std::optional<EngineSave> save = downloads->downloadStarting(7, QUrl(blob), suggested);
    QVERIFY(save);
    QVERIFY(m_rec.scripts.isEmpty());
    QVERIFY(downloads->isDownloading());
    const QString subFolder = savedAs.isEmpty() ? u"BrontaviDownload"_s : savedAs.section(u'/', 0, 0);
    QCOMPARE(save->folder, base + QDir::separator() + subFolder);
    QVERIFY2(QRegularExpression(u"^\\.download-7-\\d+\\.part$"_s).match(save->temporaryName).hasMatch(),
             qPrintable(save->temporaryName));
    QCOMPARE(logged(u"检测到下载请求: "_s + blob + u", 建议文件名: "_s + suggested), 1);
    const QString temporary = save->folder + QDir::separator() + save->temporaryName;
    QCOMPARE(logged(u"blob URL 由浏览器引擎直接保存，临时文件: "_s + temporary), 1);

    // The engine writes, and reports what it has written. It closes a
    // complete file before it says so; a download that it cancels or that
    // fails it may still hold open for a moment after it has told the end
    // (as a file Qt opens: on Windows nobody can delete it meanwhile).
    QVERIFY(QDir().mkpath(save->folder));
    QFile file(temporary);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("new content");
    file.flush();
    if (EngineSaveEnd(end) == EngineSaveEnd::completed)
        file.close();
    save->progress(5, 11);
    QTRY_VERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(1).toLongLong(), 5);
    QCOMPARE(progress.last().at(2).toLongLong(), 11);
    save->progress(11, 11);

    // With the download worker held, the temporary file can be neither
    // renamed nor removed: the end is not told before that is done.
    WorkerHold hold;
    save->ended(EngineSaveEnd(end), DownloadFailure(DownloadFailure::Reason(why), reason));
    // Only the first end counts.
    save->ended(EngineSaveEnd::failed, DownloadFailure(DownloadFailure::Reason::other, u"later"_s));
    QTest::qWait(100);
    QCOMPARE(ended.count(), 0);
    QVERIFY(m_rec.messages.isEmpty());
    QVERIFY(QFile::exists(temporary));
    hold.release();
    if (file.isOpen()) {
        QTest::qWait(300);
        file.close();
    }
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(ended.first().at(0), progress.last().at(0));
    QCOMPARE(m_rec.messages.size(), 1);
    const QString separator = QRegularExpression::escape(QDir::separator());
    QVERIFY2(QRegularExpression(u"^"_s + bar.replace(u"<sep>"_s, separator) + u"$"_s)
                 .match(m_rec.messages.last().text)
                 .hasMatch(),
             qPrintable(m_rec.messages.last().text));
    QCOMPARE(logged(line), 1);
    QVERIFY(!QFile::exists(temporary));
    const QStringList left = QDir(save->folder).entryList(QDir::Files | QDir::Hidden);
    if (savedAs.isEmpty()) {
        // Nothing partial; the earlier file as it was.
        QCOMPARE(left, QStringList{u"report.bin"_s});
        QFile earlier(earlierPath);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier"));
        QCOMPARE(m_rec.messages.last().kind, PageMessage::Kind::error);
    } else {
        const QString path = m_rec.messages.last().folderFile;
        QVERIFY2(QRegularExpression(u"^"_s + QRegularExpression::escape(base) + separator
                                    + savedAs.replace(u'/', separator) + u"$"_s)
                     .match(path)
                     .hasMatch(),
                 qPrintable(path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("new content"));
        QCOMPARE(m_rec.messages.last().kind, PageMessage::Kind::success);
    }
    QTRY_VERIFY(!downloads->isDownloading());
    QDir(base).removeRecursively();
}

void TestPageDownloads::engineDownloadsOfThisPage()
{
    PageDownloads *downloads = make();
    downloads->documentLoading(QUrl(u"http://10.0.0.3:5613/?lang=en"_s));
    downloads->documentLoading(QUrl(u"http://10.0.0.3:5614/frame"_s));
    QVERIFY(downloads->isOwnEngineDownload(QUrl(u"blob:http://10.0.0.3:5613/0b4c"_s)));
    QVERIFY(downloads->isOwnEngineDownload(QUrl(u"blob:http://10.0.0.3:5614/0b4c"_s)));
    QVERIFY(downloads->isOwnEngineDownload(QUrl(u"http://10.0.0.3:5613/attachment/report.csv"_s)));
    QVERIFY(downloads->isOwnEngineDownload(QUrl(u"data:text/plain,x"_s)));
    // Another robot's page on the shared profile.
    QVERIFY(!downloads->isOwnEngineDownload(QUrl(u"blob:http://10.0.0.4:5613/0b4c"_s)));
    QVERIFY(!downloads->isOwnEngineDownload(QUrl(u"http://10.0.0.3:8080/x.bin"_s)));
    // A sandboxed frame's blob has no origin; its scripts' report makes it
    // this page's while it waits for the engine.
    const QString opaque = u"blob:null/77aa"_s;
    QVERIFY(!downloads->isOwnEngineDownload(QUrl(opaque)));
    ScriptHandlers::dispatch(u"blobLinkLeftToEngine"_s, {opaque, u"x.bin"_s, true, 1}, *downloads);
    QVERIFY(downloads->isOwnEngineDownload(QUrl(opaque)));
    // Malformed reports are refused.
    for (const QVariantList &args : {QVariantList{u"blob:null/88bb"_s}, QVariantList{u"http://10.0.0.9/x"_s, u"x"_s, false, 1},
                                     QVariantList{u"blob:"_s + QString(9000, u'a'), u"x"_s, false, 1}}) {
        ScriptHandlers::dispatch(u"blobLinkLeftToEngine"_s, args, *downloads);
        QVERIFY(!downloads->isOwnEngineDownload(QUrl(args.first().toString())));
    }
    downloads->close();
    QVERIFY(!downloads->isOwnEngineDownload(QUrl(u"blob:http://10.0.0.3:5613/0b4c"_s)));
    QVERIFY(!downloads->downloadStarting(1, QUrl(u"blob:http://10.0.0.3:5613/0b4c"_s), u"x"_s));
    QCOMPARE(logged(u"检测到下载请求"_s), 0);
}

void TestPageDownloads::originsOfAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("origin");
    QTest::newRow("page") << u"http://10.0.0.3:5613/index.html?lang=en"_s << u"http://10.0.0.3:5613"_s;
    QTest::newRow("default port") << u"http://robot/x"_s << u"http://robot:80"_s;
    QTest::newRow("https") << u"https://robot/x"_s << u"https://robot:443"_s;
    QTest::newRow("blob") << u"blob:http://10.0.0.3:5613/0b4c-11"_s << u"http://10.0.0.3:5613"_s;
    QTest::newRow("blob of an opaque origin") << u"blob:null/0b4c"_s << QString();
    QTest::newRow("data") << u"data:text/plain,x"_s << QString();
    QTest::newRow("about") << u"about:blank"_s << QString();
    QTest::newRow("file") << u"file:///etc/hostname"_s << QString();
}

void TestPageDownloads::originsOfAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, origin);
    QCOMPARE(PageOrigins::originOf(QUrl(address)), origin);
}

void TestPageDownloads::blobLinksWaitForTheEngine_data()
{
    QTest::addColumn<QString>("order");     // "engine first", "report first", "report only"
    QTest::addColumn<bool>("sandboxed");
    QTest::addColumn<int>("recentLinks");
    QTest::addColumn<QString>("line");      // logged when the wait ends; empty: nothing
    QTest::addColumn<bool>("reader");
    QTest::addColumn<QString>("bar");       // what the user is told; empty: nothing
    QTest::newRow("engine first") << u"engine first"_s << false << 1 << QString() << false << QString();
    QTest::newRow("report first") << u"report first"_s << false << 1 << QString() << false << QString();
    QTest::newRow("no download: the blob reader")
        << u"report only"_s << false << 1 << u"浏览器引擎未报告此 blob 链接的下载，改用 JavaScript 读取: "_s << true
        << QString();
    QTest::newRow("no download from a sandboxed frame: the user is told why")
        << u"report only"_s << true << 1 << u"浏览器引擎拒绝了沙箱框架中的下载（框架未设置 allow-downloads）: "_s
        << false << u"Nothing was saved: the file was offered by a frame of the page that may not download files"_s;
    // The scripts read a document's links beyond the engine's ten a second
    // themselves; a report past that is read as any other.
    QTest::newRow("no download past ten links a second: the blob reader")
        << u"report only"_s << false << 11 << u"浏览器引擎未报告此 blob 链接的下载，改用 JavaScript 读取: "_s << true
        << QString();
    QTest::newRow("tenth link within a second is not past it")
        << u"report only"_s << false << 10 << u"浏览器引擎未报告此 blob 链接的下载，改用 JavaScript 读取: "_s << true
        << QString();
}

void TestPageDownloads::blobLinksWaitForTheEngine()
{
    QFETCH(QString, order);
    QFETCH(bool, sandboxed);
    QFETCH(int, recentLinks);
    QFETCH(QString, line);
    QFETCH(bool, reader);
    QFETCH(QString, bar);
    ConnectionTimings timings;
    timings.engineDownloadWaitMs = 200;
    PageDownloads *downloads = make(timings);
    const QString blob = u"blob:http://10.0.0.3:5613/0b4c"_s;
    const QVariantList report{blob, u"it's.bin"_s, sandboxed, recentLinks};
    if (order == u"engine first")
        QVERIFY(downloads->downloadStarting(3, QUrl(blob), u"it's.bin"_s));
    ScriptHandlers::dispatch(u"blobLinkLeftToEngine"_s, report, *downloads);
    if (order == u"report first")
        QVERIFY(downloads->downloadStarting(3, QUrl(blob), u"it's.bin"_s));
    QTest::qWait(timings.engineDownloadWaitMs * 2);
    if (line.isEmpty()) {
        QCOMPARE(logged(u"浏览器引擎"_s), 0);
    } else {
        QCOMPARE(logged(line + blob), 1);
        QCOMPARE(logged(u"浏览器引擎"_s), 1);
    }
    QCOMPARE(m_rec.scripts.size(), reader ? 1 : 0);
    if (bar.isEmpty()) {
        QVERIFY(m_rec.messages.isEmpty());
    } else {
        QCOMPARE(m_rec.messages.size(), 1);
        QCOMPARE(m_rec.messages.first().text, bar);
    }
    if (reader) {
        QVERIFY(m_rec.scripts.first().contains(u"var blobUrl = '"_s + blob + u"';"_s));
        QVERIFY(m_rec.scripts.first().contains(u"var filename = 'it\\'s.bin';"_s));
    }
    // A report after the page has left waits for nothing.
    downloads->close();
    ScriptHandlers::dispatch(u"blobLinkLeftToEngine"_s, {blob + u"1"_s, u"x"_s, false, 1}, *downloads);
    QTest::qWait(timings.engineDownloadWaitMs * 2);
    QCOMPARE(m_rec.scripts.size(), reader ? 1 : 0);
}

void TestPageDownloads::handlerArgumentsAreChecked_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QVariantList>("args");
    QTest::newRow("downloadFile without arguments") << u"downloadFile"_s << QVariantList();
    QTest::newRow("blobToBase64Handler with two") << u"blobToBase64Handler"_s << QVariantList{u"AAEC"_s, u"x"_s};
    QTest::newRow("blobDownloadFailed without arguments") << u"blobDownloadFailed"_s << QVariantList();
    QTest::newRow("unknown handler") << u"deleteEverything"_s << QVariantList{u"/"_s};
}

void TestPageDownloads::handlerArgumentsAreChecked()
{
    QFETCH(QString, handler);
    QFETCH(QVariantList, args);
    PageDownloads *downloads = make();
    ScriptHandlers::dispatch(handler, args, *downloads);
    QVERIFY(!downloads->isDownloading());
    QVERIFY(m_rec.messages.isEmpty());
    QVERIFY(m_rec.scripts.isEmpty());
    QCOMPARE(logged(QString()), 0);
}

void TestPageDownloads::consoleLogIsBounded()
{
    PageDownloads *downloads = make();
    ScriptHandlers::dispatch(u"consoleLog"_s, {u"ready"_s}, *downloads);
    ScriptHandlers::dispatch(u"consoleLog"_s, {}, *downloads);
    ScriptHandlers::dispatch(u"consoleLog"_s, {QString(100000, u'x')}, *downloads);
    ScriptHandlers::dispatch(u"consoleLog"_s, {u"login?user=op&password=hunter2&x=1"_s}, *downloads);
    QCOMPARE(log().size(), 4);
    QCOMPARE(log().at(3).text, u"WebView Console: login?user=op&password=[FILTERED]&x=1"_s);
    QCOMPARE(log().at(0).text, u"WebView Console: ready"_s);
    QCOMPARE(log().at(0).level, u"info"_s);
    QCOMPARE(log().at(1).text, u"WebView Console: "_s);
    // Cut before it is filtered, with a word of how much was left out.
    QCOMPARE(log().at(2).text, u"WebView Console: "_s + QString(4096, u'x') + u"… (95904 more characters)"_s);
}

void TestPageDownloads::slowDownloadShowsProgress()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body(200 * 1024, 'k');
    server.setResponse(u"/slow.bin"_s, {200, body, 64 * 1024});
    ConnectionTimings timings;
    timings.progressDelayMs = 200;
    timings.downloadSettleMs = 50;
    PageDownloads *downloads = make(timings);
    QSignalSpy progress(downloads, &PageDownloads::downloadProgress);
    QSignalSpy ended(downloads, &PageDownloads::downloadEnded);
    ScriptHandlers::dispatch(u"downloadFile"_s, {server.url(u"/slow.bin"_s), u"slow.bin"_s}, *downloads);
    // Shown after the delay, with what has arrived by then.
    QTRY_VERIFY(!progress.isEmpty() && progress.last().at(1).toLongLong() == 64 * 1024);

    const QList<QVariant> last = progress.last();
    QCOMPARE(last.at(2).toLongLong(), body.size());
    // The robot stops: the download fails and its display goes.
    server.closeHeldConnections();
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(ended.first().at(0).toInt(), last.at(0).toInt());
    QTRY_VERIFY(!downloads->isDownloading());
}

void TestPageDownloads::failureBarsSayWhatAndWhy_data()
{
    // How the download comes: "page" (the handler "downloadFile"), "robot
    // data file" (the URL policy), "Base64" (the handler
    // "blobToBase64Handler"), "engine" (a blob the engine saves, ended with
    // `input` as the engine's words: "cancelled", or a full disk) or "blob
    // reader" (its script does not run, `input` being why).
    QTest::addColumn<QString>("path");
    // The address or content; "<server>" stands for the test's HTTP server,
    // "<closed>" for a loopback port nothing listens on.
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("folderBlocked");  // a file where the sub-folder goes
    QTest::addColumn<QString>("language");
    // "<server>", "<base>", "<sep>": the server, the downloads folder, the
    // separator the program joins a sub-folder to it with (the platform's).
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("line");  // the logged failure, as it begins

    const QString en = u"An error occurred during download, please try again: "_s;
    const QString zh = u"下载过程中发生错误，请重试: "_s;
    const QString status404 = u"DownloadException(code: 404, message: 下载失败，状态码: 404)"_s;
    QTest::newRow("page, HTTP status, English")
        << u"page"_s << u"<server>/missing.bin"_s << false << u"en"_s
        << en + u"The robot did not deliver the file: HTTP status 404"_s
        << u"下载失败: 下载过程中发生错误: "_s + status404;
    QTest::newRow("page, HTTP status, Chinese")
        << u"page"_s << u"<server>/missing.bin"_s << false << u"zh"_s << zh + u"机器人未能提供文件：HTTP 状态码 404"_s
        << u"下载失败: 下载过程中发生错误: "_s + status404;
    QTest::newRow("robot data file, refused, English")
        << u"robot data file"_s << u"http://127.0.0.1:<closed>/arm.brontavi_data"_s << false << u"en"_s
        << en + u"The robot did not deliver the file: the connection was refused"_s
        << u"文件下载失败: 下载过程中发生错误: Connection refused"_s;
    QTest::newRow("robot data file, refused, Chinese")
        << u"robot data file"_s << u"http://127.0.0.1:<closed>/arm.brontavi_data"_s << false << u"zh"_s
        << zh + u"机器人未能提供文件：连接被拒绝"_s << u"文件下载失败: 下载过程中发生错误: Connection refused"_s;
    QTest::newRow("robot data file, address without a file name, English")
        << u"robot data file"_s << u"<server>/dir/"_s << false << u"en"_s
        << en + u"The page offered an address that cannot be downloaded: <server>/dir/"_s
        << u"文件下载失败: 下载过程中发生错误: The address names no file: <server>/dir/"_s;
    QTest::newRow("Base64, not Base64, English")
        << u"Base64"_s << u"aGVs*G8="_s << false << u"en"_s
        << en + u"The content the page handed over cannot be read: it is not valid Base64"_s
        << u"保存 base64 文件失败: DownloadException(code: -1, message: 下载过程中发生错误: Invalid Base64 data)"_s;
    QTest::newRow("Base64, not Base64, Chinese")
        << u"Base64"_s << u"aGVs*G8="_s << false << u"zh"_s << zh + u"无法读取页面提供的内容：内容不是有效的 Base64 数据"_s
        << u"保存 base64 文件失败: DownloadException(code: -1, message: 下载过程中发生错误: Invalid Base64 data)"_s;
    QTest::newRow("data: address, bad type, English")
        << u"page"_s << u"data:png,abc"_s << false << u"en"_s
        << en + u"The content the page handed over cannot be read: it is not a valid data: address"_s
        << u"下载失败: 下载过程中发生错误: Invalid data: URI: bad MIME type"_s;
    QTest::newRow("data: address, folder blocked, Chinese")
        << u"page"_s << u"data:text/plain,x"_s << true << u"zh"_s
        << zh + u"无法保存文件：无法创建文件夹 <base><sep>BrontaviDownload"_s
        << u"下载失败: 下载过程中发生错误: Cannot create the folder <base><sep>BrontaviDownload"_s;
    QTest::newRow("Base64, folder blocked, English")
        << u"Base64"_s << u"SGk="_s << true << u"en"_s
        << en + u"The file could not be saved: cannot create the folder <base><sep>BrontaviDownload"_s
        << u"保存 base64 文件失败: DownloadException(code: -1, message: 下载过程中发生错误: Cannot create the folder"_s;
    QTest::newRow("engine, disk full, Chinese")
        << u"engine"_s << u"Insufficient free space"_s << false << u"zh"_s << zh + u"无法保存文件：磁盘空间已满"_s
        << u"浏览器引擎下载失败: Insufficient free space, URL: blob:"_s;
    QTest::newRow("engine, disk full, English")
        << u"engine"_s << u"Insufficient free space"_s << false << u"en"_s
        << en + u"The file could not be saved: the disk is full"_s
        << u"浏览器引擎下载失败: Insufficient free space, URL: blob:"_s;
    QTest::newRow("engine, cancelled, Chinese")
        << u"engine"_s << u"cancelled"_s << false << u"zh"_s << zh + u"下载已取消"_s << u"浏览器引擎下载已取消: blob:"_s;
    QTest::newRow("blob reader does not run, Chinese")
        << u"blob reader"_s << u"syntax"_s << false << u"zh"_s << zh + u"页面无法提供该文件"_s
        << u"执行 blob 下载脚本失败: syntax"_s;
}

// Every download path's failure bar says, in the language shown, what failed
// and why; the log keeps its Chinese lines.
void TestPageDownloads::failureBarsSayWhatAndWhy()
{
    QFETCH(QString, path);
    QFETCH(QString, input);
    QFETCH(bool, folderBlocked);
    QFETCH(QString, language);
    QFETCH(QString, bar);
    QFETCH(QString, line);
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setResponse(u"/dir/"_s, {200, "index"});
    const quint16 closed = FreePort::tcp();
    QVERIFY(closed != 0);
    const QString base = FileUtils::getDefaultDestinationDirectory().result();
    const auto filled = [&](QString text) {
        return text.replace(u"<server>"_s, server.url(QString()))
            .replace(u"<closed>"_s, QString::number(closed))
            .replace(u"<base>"_s, base)
            .replace(u"<sep>"_s, QDir::separator());
    };
    QVERIFY(QDir().mkpath(base));
    const QString blocking = base + u"/BrontaviDownload"_s;
    if (folderBlocked) {
        QDir(blocking).removeRecursively();
        QFile file(blocking);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    S::load(AppLocale{language, std::nullopt, std::nullopt});
    const auto restore = qScopeGuard([&] {
        S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s});
        if (folderBlocked)
            QFile::remove(blocking);
    });

    PageDownloads *downloads = make();
    const QString blob = u"blob:http://10.0.0.3:5613/0b4c"_s;
    if (path == u"page") {
        ScriptHandlers::dispatch(u"downloadFile"_s, {filled(input), u"x.bin"_s}, *downloads);
    } else if (path == u"robot data file") {
        downloads->robotDataFileRequested(QUrl(filled(input)));
    } else if (path == u"Base64") {
        ScriptHandlers::dispatch(u"blobToBase64Handler"_s, {input, u"application/octet-stream"_s, u"x.bin"_s},
                                 *downloads);
    } else if (path == u"engine") {
        const std::optional<EngineSave> save = downloads->downloadStarting(7, QUrl(blob), u"x.bin"_s);
        QVERIFY(save);
        if (input == u"cancelled")
            save->ended(EngineSaveEnd::cancelled, DownloadFailure());
        else
            save->ended(EngineSaveEnd::failed, DownloadFailure(DownloadFailure::Reason::diskFull, input));
    } else {
        ScriptHandlers::dispatch(u"downloadFile"_s, {blob, u"x.bin"_s}, *downloads);
        QVERIFY(m_rec.lastDone);
        m_rec.lastDone(input);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_rec.messages.size(), 1, 20000);
    QCOMPARE(m_rec.messages.first().text, filled(bar));
    QCOMPARE(m_rec.messages.first().kind, PageMessage::Kind::error);
    QCOMPARE(logged(filled(line)), 1);
}

KESTROVA_TEST_MAIN(TestPageDownloads, QCoreApplication)
#include "tst_page_downloads.moc"
