// Blob downloads of the connection page with real Qt WebEngine against the
// simulated robot's pages (run under Xvfb): blob links saved by the engine
// itself from the top page and from frames of both origins, the temporary
// file that replaces an earlier file only when complete, the blob reader as
// the fallback, the engine's own rules, the shared profile, and a page that
// hands a large Base64 content to the client itself. Every saved file is
// compared byte for byte.

#include "core/connection/page_downloads.h"
#include "core/download/file_utils.h"
#include "download_pages.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/download_progress_bar.h"
#include "gui/pages/webview/engine_download_requests.h"
#include "gui/pages/webview/page_script_host.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/robot_web_profile.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/widgets/snack_bar.h"
#include "support/log_reader.h"
#include "gui/support/gui_test_main.h"
#include "support/webview_page_test.h"
#include "web_interface.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineView>

#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Where a blob is offered: the top page or one of its frames (see the
// robot's page "/dl/blobs").
const QString top = u"top"_s;
const QString sameFrame = u"sameFrame"_s;
const QString otherFrame = u"otherFrame"_s;
const QString sandboxFrame = u"sandboxFrame"_s;

} // namespace

class TestBlobDownloads : public WebViewPageTest
{
    Q_OBJECT

private Q_SLOTS:
    void blobLinksAreSavedByTheEngine_data();
    void blobLinksAreSavedByTheEngine();
    void twoBlobsAtOnce();
    void blobNames_data();
    void blobNames();
    void earlierFileStaysUntilTheNewOneIsComplete();
    void engineProgressIsShownInTheStrip();
    void blobReaderTakesOverWhenTheEngineReportsNone();
    void engineRulesAreMet_data();
    void engineRulesAreMet();
    void otherPagesDownloadsAreLeftAlone();
    void largeBase64FromThePageKeepsTheGuiThreadFree();
    void engineInterruptionsAreNamed_data();
    void engineInterruptionsAreNamed();

private:
    WebViewPage *openBlobs(const WebViewTimings &timings = WebViewTimings());
    // Offers a blob of `size` bytes named `name` from `where` by a script's
    // click() (revoking its address right after the click when asked);
    // gives the blob's address.
    QString offer(WebViewPage *page, const QString &where, const QString &name, qsizetype size,
                  bool revoke = false);
    // Points the link of `where` at a new blob and clicks it with the mouse,
    // as a user does; gives the blob's address.
    QString offerToUser(WebViewPage *page, const QString &where, const QString &name, qsizetype size);
    // Sends a command to a frame through the top page; gives its answer.
    QString askFrame(WebViewPage *page, const QString &frame, const QString &command);
    // Checks that the engine saved `size` bytes of the pattern as `name` in
    // `subFolder` for the blob `address`, with nothing else in that folder,
    // and that the page showed and logged it.
    void verifySavedByEngine(WebViewPage *page, const QString &address, const QString &name, qsizetype size,
                             const QString &subFolder = u"BrontaviDownload"_s);

    QString folder(const QString &subFolder) const { return m_downloadsBase + u'/' + subFolder; }
    // Every file in a download sub-folder, hidden ones included.
    QStringList filesIn(const QString &subFolder) const;
    // Calls of the page's bridge that reached the host so far, by handler.
    QList<QVariantList> hostCalls(const QString &handler) const;
};

WebViewPage *TestBlobDownloads::openBlobs(const WebViewTimings &timings)
{
    WebViewPage *page = openLoaded(u"/dl/blobs"_s, u"7.6.0"_s, timings);
    if (!page)
        return nullptr;
    WebViewPageTest::hostCalls(page);  // recorded from now on
    // The frames have loaded and answer commands.
    for (const QString &frame : {sameFrame, otherFrame, sandboxFrame}) {
        if (!waitFor([&] { return !askFrame(page, frame, u"{command: 'ping'}"_s).isEmpty(); }, loadWait))
            return nullptr;
    }
    return page;
}

QString TestBlobDownloads::askFrame(WebViewPage *page, const QString &frame, const QString &command)
{
    const int before = evaluate(page, u"window.frameAnswers.length"_s).toInt();
    evaluate(page, u"sendToFrame('%1', %2); true"_s.arg(frame, command));
    if (!waitFor([&] { return evaluate(page, u"window.frameAnswers.length"_s).toInt() > before; }, 2000))
        return QString();
    return evaluate(page, u"window.frameAnswers[%1]"_s.arg(before)).toString();
}

QString TestBlobDownloads::offer(WebViewPage *page, const QString &where, const QString &name, qsizetype size,
                                 bool revoke)
{
    const QString quotedName = u"'%1'"_s.arg(name);
    if (where == top)
        return evaluate(page, u"offerBlob(%1, %2, %3)"_s.arg(quotedName).arg(size).arg(revoke ? u"true"_s : u"false"_s))
            .toString();
    return askFrame(page, where,
                    u"{command: 'offerBlob', name: %1, size: %2, revoke: %3}"_s.arg(quotedName)
                        .arg(size)
                        .arg(revoke ? u"true"_s : u"false"_s));
}

QString TestBlobDownloads::offerToUser(WebViewPage *page, const QString &where, const QString &name, qsizetype size)
{
    QString address;
    QPointF at;
    if (where == top) {
        address = evaluate(page, u"prepareLink('%1', %2)"_s.arg(name).arg(size)).toString();
        const QVariantList box = evaluate(page, u"(() => { const r = document.getElementById('blobLink')"
                                                ".getBoundingClientRect(); return [r.x + r.width / 2, "
                                                "r.y + r.height / 2]; })()"_s)
                                     .toList();
        at = QPointF(box.value(0).toDouble(), box.value(1).toDouble());
    } else {
        address = askFrame(page, where, u"{command: 'prepareLink', name: '%1', size: %2}"_s.arg(name).arg(size));
        // The frame's link sits 10 pixels into the frame, 160 x 30.
        const QVariantList box = evaluate(page, u"(() => { const r = document.getElementById('%1')"
                                                ".getBoundingClientRect(); return [r.x + 90, r.y + 25]; })()"_s.arg(where))
                                     .toList();
        at = QPointF(box.value(0).toDouble(), box.value(1).toDouble());
    }
    QTest::mouseClick(page->webView()->focusProxy(), Qt::LeftButton, {}, at.toPoint());
    return address;
}

QList<QVariantList> TestBlobDownloads::hostCalls(const QString &handler) const
{
    QList<QVariantList> calls;
    for (const auto &call : recordedHostCalls()) {
        if (call.first == handler)
            calls.append(call.second);
    }
    return calls;
}

QStringList TestBlobDownloads::filesIn(const QString &subFolder) const
{
    return QDir(folder(subFolder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void TestBlobDownloads::verifySavedByEngine(WebViewPage *page, const QString &address, const QString &name,
                                            qsizetype size, const QString &subFolder)
{
    QVERIFY2(address.startsWith(u"blob:http://127.0.0.1:"_s), qPrintable(address));
    const QString path = folder(subFolder) + u'/' + name;
    WAIT_COMPARE(QFileInfo(path).size(), qint64(size), loadWait);
    QCOMPARE(saved(subFolder + u'/' + name), DownloadPages::patternBytes(size));
    // The temporary file took the final name: nothing else is left.
    WAIT_COMPARE(filesIn(subFolder), QStringList{name}, loadWait);

    WAIT_COMPARE(m_frame->snackBars()->currentText(), u"File download complete: "_s + path, loadWait);
    QCOMPARE(logged(u"检测到下载请求: "_s + address + u", 建议文件名: "_s), 1);
    QCOMPARE(logged(u"blob URL 由浏览器引擎直接保存，临时文件: "_s + folder(subFolder) + u"/.download-"_s), 1);
    QCOMPARE(logged(u"文件已保存到: "_s + path + u" (目录: "_s + subFolder + u')'), 1);
    // The scripts left the link to the engine and said so once; nothing of
    // the blob went through the bridge.
    WAIT_COMPARE(hostCalls(u"blobLinkLeftToEngine"_s).size(), 1, loadWait);
    const QVariantList report = hostCalls(u"blobLinkLeftToEngine"_s).first();
    QCOMPARE(report.value(0).toString(), address);
    QCOMPARE(report.value(2).toBool(), false);
    QVERIFY(hostCalls(u"blobToBase64Handler"_s).isEmpty());
    QCOMPARE(logged(u"Android 检测到 blob URL"_s), 0);
    WAIT_VERIFY(!page->isDownloading(), loadWait);
    QCOMPARE(page->webPage()->url().path(), u"/dl/blobs"_s);
}

void TestBlobDownloads::blobLinksAreSavedByTheEngine_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("byUser");
    QTest::addColumn<bool>("revoke");
    QTest::newRow("top page, script click()") << top << false << false;
    QTest::newRow("top page, user click") << top << true << false;
    QTest::newRow("top page, revoked right after click()") << top << false << true;
    QTest::newRow("same-origin frame, script click()") << sameFrame << false << false;
    QTest::newRow("same-origin frame, user click") << sameFrame << true << false;
    QTest::newRow("other-origin frame, script click()") << otherFrame << false << false;
    QTest::newRow("other-origin frame, user click") << otherFrame << true << false;
    QTest::newRow("other-origin frame, revoked right after click()") << otherFrame << false << true;
}

void TestBlobDownloads::blobLinksAreSavedByTheEngine()
{
    QFETCH(QString, where);
    QFETCH(bool, byUser);
    QFETCH(bool, revoke);
    WebViewPage *page = openBlobs();
    QVERIFY(page);
    const QString name = where + u".bin"_s;
    const qsizetype size = 3 * 1024 * 1024 + 7;
    const QString address = byUser ? offerToUser(page, where, name, size) : offer(page, where, name, size, revoke);
    verifySavedByEngine(page, address, name, size);
    QCOMPARE(hostCalls(u"blobLinkLeftToEngine"_s).first().value(1).toString(), name);
    if (revoke && where == top) {
        // The page really let go of the address: it can no longer be read.
        evaluate(page, u"window.readable = null; fetch('%1').then(() => { window.readable = true; },"
                       " () => { window.readable = false; }); true"_s.arg(address));
        WAIT_COMPARE(evaluate(page, u"window.readable"_s), QVariant(false), loadWait);
    }
}

void TestBlobDownloads::twoBlobsAtOnce()
{
    WebViewPage *page = openBlobs();
    QVERIFY(page);
    const QStringList addresses =
        evaluate(page, u"[offerBlob('first.bin', 2000003), offerBlob('second.bin', 1500001)]"_s).toStringList();
    QCOMPARE(addresses.size(), 2);
    WAIT_COMPARE(filesIn(u"BrontaviDownload"_s), (QStringList{u"first.bin"_s, u"second.bin"_s}), loadWait);
    QCOMPARE(saved(u"BrontaviDownload/first.bin"_s), DownloadPages::patternBytes(2000003));
    QCOMPARE(saved(u"BrontaviDownload/second.bin"_s), DownloadPages::patternBytes(1500001));
    WAIT_COMPARE(hostCalls(u"blobLinkLeftToEngine"_s).size(), 2, loadWait);
    QCOMPARE(logged(u"检测到下载请求: "_s + addresses.at(0)), 1);
    QCOMPARE(logged(u"检测到下载请求: "_s + addresses.at(1)), 1);
    QCOMPARE(logged(u"文件已保存到: "_s), 2);
    WAIT_VERIFY(!page->isDownloading(), loadWait);
    QVERIFY(hostCalls(u"blobToBase64Handler"_s).isEmpty());
}

void TestBlobDownloads::blobNames_data()
{
    QTest::addColumn<QString>("offered");  // as a JavaScript string literal's content
    QTest::addColumn<QString>("savedAs");
    QTest::newRow("needs cleaning") << u"../up\\\\a<b>:c?.bin"_s << u"BrontaviDownload/a_b__c_.bin"_s;
    QTest::newRow("reserved device name") << u"nul.txt"_s << u"BrontaviDownload/_nul.txt"_s;
    QTest::newRow("a backup goes to BrontaviBackup") << u"robot.brontavi_data"_s
                                                     << u"BrontaviBackup/robot.brontavi_data"_s;
}

void TestBlobDownloads::blobNames()
{
    QFETCH(QString, offered);
    QFETCH(QString, savedAs);
    WebViewPage *page = openBlobs();
    QVERIFY(page);
    const QString address = offer(page, top, offered, 4099);
    verifySavedByEngine(page, address, savedAs.section(u'/', 1), 4099, savedAs.section(u'/', 0, 0));
}

void TestBlobDownloads::earlierFileStaysUntilTheNewOneIsComplete()
{
    WebViewPage *page = openBlobs();
    QVERIFY(page);
    QVERIFY(QDir().mkpath(folder(u"BrontaviDownload"_s)));
    const QString path = folder(u"BrontaviDownload"_s) + u"/keep.bin"_s;
    const QByteArray earlier("the earlier copy\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    // The test cancels the first download once the page has accepted it
    // (a blob of the robot's own cannot fail otherwise).
    QWebEngineProfile *profile = page->webPage()->profile();
    int requests = 0;
    const QMetaObject::Connection cancelling =
        connect(profile, &QWebEngineProfile::downloadRequested, this, [&](QWebEngineDownloadRequest *request) {
            ++requests;
            QCOMPARE(request->state(), QWebEngineDownloadRequest::DownloadInProgress);
            // It is written under a temporary name beside the earlier file.
            QCOMPARE(request->downloadDirectory(), folder(u"BrontaviDownload"_s));
            QVERIFY(request->downloadFileName().startsWith(u".download-"_s));
            request->cancel();
        });
    const QString cancelled = offer(page, top, u"keep.bin"_s, 5 * 1024 * 1024);
    WAIT_COMPARE(logged(u"浏览器引擎下载已取消: "_s + cancelled, u"warning"_s), 1, loadWait);
    disconnect(cancelling);
    QCOMPARE(requests, 1);
    WAIT_COMPARE(m_frame->snackBars()->currentText(),
                 u"An error occurred during download, please try again: The download was cancelled"_s, loadWait);
    // No partial file, and the earlier copy as it was.
    WAIT_COMPARE(filesIn(u"BrontaviDownload"_s), QStringList{u"keep.bin"_s}, loadWait);
    QCOMPARE(saved(u"BrontaviDownload/keep.bin"_s), earlier);
    WAIT_VERIFY(!page->isDownloading(), loadWait);

    // A complete download replaces it.
    const QString complete = offer(page, top, u"keep.bin"_s, 5 * 1024 * 1024);
    WAIT_COMPARE(saved(u"BrontaviDownload/keep.bin"_s), DownloadPages::patternBytes(5 * 1024 * 1024), loadWait);
    WAIT_COMPARE(filesIn(u"BrontaviDownload"_s), QStringList{u"keep.bin"_s}, loadWait);
    WAIT_COMPARE(m_frame->snackBars()->currentText(), u"File download complete: "_s + path, loadWait);
    QCOMPARE(logged(u"检测到下载请求: "_s + complete), 1);
}

void TestBlobDownloads::engineProgressIsShownInTheStrip()
{
    // Shown from the first moment. The engine saves a blob at its own speed
    // and cannot be held back for the test: it starts reading the blob into
    // its file before it reports the download, and a pause asked for then
    // may come after it has read it all. What the strip shows is therefore
    // looked at each time the page reports progress.
    WebViewTimings timings;
    timings.progressDelayMs = 0;
    WebViewPage *page = openBlobs(timings);
    QVERIFY(page);
    QPointer<QWebEngineDownloadRequest> request;
    connect(page->webPage()->profile(), &QWebEngineProfile::downloadRequested, this,
            [&request](QWebEngineDownloadRequest *offered) { request = offered; });
    DownloadProgressBar *strip = page->downloadProgress();
    const QSize viewSize = page->webView()->size();
    struct Shown
    {
        qint64 received;
        qint64 total;
        std::optional<std::pair<qint64, qint64>> engine;  // its received and total bytes, while its request lives
        bool visible;
        QString text;
        QString misplaced;
        bool barShown;  // the thin bar, shown only with a total to measure against
    };
    QList<Shown> shown;
    // After the strip's own connection: the strip has taken the report.
    connect(page->downloads(), &PageDownloads::downloadProgress, this, [&](int, qint64 received, qint64 total) {
        std::optional<std::pair<qint64, qint64>> engine;
        if (request)
            engine = std::pair(request->receivedBytes(), request->totalBytes());
        const auto *bar = strip->findChild<QProgressBar *>();
        shown.append({received, total, engine, strip->isVisible(), strip->text(), stripMisplaced(page, viewSize),
                      bar && bar->isVisibleTo(strip)});
    });
    const qsizetype size = 24 * 1024 * 1024;
    offer(page, top, u"progress.bin"_s, size);
    const QString path = folder(u"BrontaviDownload"_s) + u"/progress.bin"_s;
    WAIT_COMPARE(QFileInfo(path).size(), qint64(size), loadWait);
    WAIT_VERIFY(!strip->isVisible() && !page->isDownloading(), loadWait);
    QCOMPARE(saved(u"BrontaviDownload/progress.bin"_s), DownloadPages::patternBytes(size));

    // What the engine had said it had written, of the blob's size once it
    // knows it, in the title bar: the robot's page neither covered nor
    // resized.
    QVERIFY(!shown.isEmpty());
    QVERIFY(shown.first().engine);
    for (const Shown &report : std::as_const(shown)) {
        if (report.engine)
            QCOMPARE(std::pair(report.received, report.total), *report.engine);
        QVERIFY(report.total == -1 || report.total == size);
        QVERIFY(report.received >= 0 && report.received <= size);
        QVERIFY(report.visible);
        const QString amount = DownloadProgressBar::sizeText(report.received);
        QCOMPARE(report.text, u"Downloading: "_s + amount + (report.total < 0 ? QString() : u" / 24.0 MB"_s));
        QCOMPARE(report.misplaced, QString());
        QCOMPARE(report.barShown, report.total > 0);
    }
    QCOMPARE(page->webView()->size(), viewSize);
}

void TestBlobDownloads::blobReaderTakesOverWhenTheEngineReportsNone()
{
    // Someone answers the engine's blob downloads before the page can: for
    // the page, the engine reported no download for the link.
    QObject user;
    RobotWebProfile *profile = RobotWebProfile::acquire(&user);
    connect(profile, &QWebEngineProfile::downloadRequested, &user, [](QWebEngineDownloadRequest *request) {
        if (request->url().scheme() == u"blob")
            request->cancel();
    });
    WebViewTimings timings;
    timings.engineDownloadWaitMs = 1000;
    WebViewPage *page = openBlobs(timings);
    QVERIFY(page);
    const qsizetype size = 200003;
    const QString address = offer(page, top, u"fallback.bin"_s, size);
    WAIT_COMPARE(logged(u"浏览器引擎未报告此 blob 链接的下载，改用 JavaScript 读取: "_s + address), 1, loadWait);
    // The blob reader read it in the page and handed it over as Base64.
    WAIT_COMPARE(saved(u"BrontaviDownload/fallback.bin"_s), DownloadPages::patternBytes(size), loadWait);
    QCOMPARE(logged(u"已触发 blob URL 读取: "_s + address), 1);
    QCOMPARE(hostCalls(u"blobToBase64Handler"_s).size(), 1);
    QCOMPARE(logged(u"检测到下载请求"_s), 0);
    WAIT_VERIFY(m_frame->snackBars()->currentText().startsWith(u"File download complete: "_s), loadWait);
    WAIT_VERIFY(!page->isDownloading(), loadWait);
}

void TestBlobDownloads::engineRulesAreMet_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("byEngine");    // files the engine saved
    QTest::addColumn<int>("byPage");      // files the page read and handed over
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("bar");     // the last bar; empty: a saved file's
    // The engine's rule is kept (whoever made the frame denied it
    // downloads), and the user told why nothing was saved.
    QTest::newRow("frame sandboxed without allow-downloads")
        << sandboxFrame << 1 << 0 << 0 << u"浏览器引擎拒绝了沙箱框架中的下载（框架未设置 allow-downloads）: "_s
        << u"Nothing was saved: the file was offered by a frame of the page that may not download files"_s;
    // Ten a second go to the engine; the rest are read in the page.
    QTest::newRow("twelve links within a second") << top << 12 << 10 << 2 << QString() << QString();
    QTest::newRow("twelve links within a second in a frame of another origin")
        << otherFrame << 12 << 10 << 2 << QString() << QString();
}

void TestBlobDownloads::engineRulesAreMet()
{
    QFETCH(QString, where);
    QFETCH(int, links);
    QFETCH(int, byEngine);
    QFETCH(int, byPage);
    QFETCH(QString, warning);
    QFETCH(QString, bar);
    WebViewTimings timings;
    timings.engineDownloadWaitMs = 1000;
    WebViewPage *page = openBlobs(timings);
    QVERIFY(page);
    if (links == 1) {
        offer(page, where, u"refused.bin"_s, 1000);
    } else if (where == top) {
        evaluate(page, u"for (let i = 0; i < %1; i++) offerBlob('burst' + i + '.bin', 1000 + i); true"_s.arg(links));
    } else {
        for (int i = 0; i < links; ++i)
            evaluate(page, u"sendToFrame('%1', {command: 'offerBlob', name: 'burst%2.bin', size: %3}); true"_s.arg(where)
                               .arg(i)
                               .arg(1000 + i));
    }
    const int saved = byEngine + byPage;
    WAIT_COMPARE(filesIn(u"BrontaviDownload"_s).size(), saved, loadWait);
    WAIT_COMPARE(hostCalls(u"blobLinkLeftToEngine"_s).size(), links - byPage, loadWait);
    WAIT_COMPARE(hostCalls(u"blobToBase64Handler"_s).size(), byPage, loadWait);
    if (!warning.isEmpty())
        WAIT_COMPARE(logged(warning, u"warning"_s), links - saved, loadWait);
    // Nothing else comes.
    pause(timings.engineDownloadWaitMs + 500);
    QCOMPARE(filesIn(u"BrontaviDownload"_s).size(), saved);
    QCOMPARE(logged(u"浏览器引擎未报告"_s), 0);
    QCOMPARE(logged(u"检测到下载请求"_s), byEngine);
    for (int i = 0; i < saved; ++i)
        QCOMPARE(this->saved(u"BrontaviDownload/burst%1.bin"_s.arg(i)), DownloadPages::patternBytes(1000 + i));
    for (const QVariantList &report : hostCalls(u"blobLinkLeftToEngine"_s))
        QCOMPARE(report.value(2).toBool(), where == sandboxFrame);
    if (!bar.isEmpty())
        WAIT_COMPARE(m_frame->snackBars()->currentText(), bar, loadWait);
    WAIT_VERIFY(!page->isDownloading(), loadWait);
}

void TestBlobDownloads::otherPagesDownloadsAreLeftAlone()
{
    WebViewPage *page = openBlobs();
    QVERIFY(page);
    // Another page on the same profile, showing another robot (another
    // origin), answers its own downloads.
    WebInterface otherRobot;
    QVERIFY(otherRobot.listen(QHostAddress::LocalHost, 0, 0));
    QWebEngineView otherView;
    auto *otherPage = new QWebEnginePage(page->webPage()->profile(), &otherView);
    otherView.setPage(otherPage);
    otherView.resize(400, 300);
    otherView.show();
    QList<QWebEngineDownloadRequest::DownloadState> seenStates;
    connect(page->webPage()->profile(), &QWebEngineProfile::downloadRequested, this,
            [&](QWebEngineDownloadRequest *request) {
                if (!request->url().toString().contains(QString::number(otherRobot.port())))
                    return;
                // Left for this page to answer.
                seenStates.append(request->state());
                request->cancel();
            });
    bool loaded = false;
    connect(otherPage, &QWebEnginePage::loadFinished, this, [&](bool ok) { loaded = ok; });
    otherPage->load(QUrl(u"http://127.0.0.1:%1/dl/blobs"_s.arg(otherRobot.port())));
    WAIT_VERIFY(loaded, loadWait);
    otherPage->runJavaScript(u"offerBlob('other-page.bin', 1000)"_s);
    WAIT_COMPARE(seenStates.size(), 1, loadWait);
    QCOMPARE(seenStates.first(), QWebEngineDownloadRequest::DownloadRequested);
    pause(500);
    QCOMPARE(logged(u"检测到下载请求"_s), 0);
    QVERIFY(filesIn(u"BrontaviDownload"_s).isEmpty());

    // The page's own still are its.
    const QString address = offer(page, top, u"own.bin"_s, 1000);
    verifySavedByEngine(page, address, u"own.bin"_s, 1000);
    otherView.setPage(nullptr);
    delete otherPage;
}

void TestBlobDownloads::largeBase64FromThePageKeepsTheGuiThreadFree()
{
    // The progress strip shows while the content is written, whatever the
    // machine's speed: its work is part of what is measured.
    WebViewTimings timings;
    timings.progressDelayMs = 10;
    WebViewPage *page = openBlobs(timings);
    QVERIFY(page);
    const qsizetype size = 32 * 1024 * 1024;
    const QString path = folder(u"BrontaviDownload"_s) + u"/bridge.bin"_s;
    // The event loop's longest gap, from the page's call until the file is
    // saved, against its longest gap over as long a time with nothing to do
    // (what the machine's own load costs it, measured in the same run): the
    // save may add at most 50 ms to it.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    connect(&tick, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed();
        longestGap = qMax(longestGap, now - last);
        last = now;
    });
    const auto startWatching = [&] {
        longestGap = 0;
        clock.start();
        last = 0;
        tick.start();
    };
    QSignalSpy progress(page->downloads(), &PageDownloads::downloadProgress);
    startWatching();
    page->webPage()->runJavaScript(u"saveThroughBridge('bridge.bin', %1)"_s.arg(size));
    WAIT_COMPARE(QFileInfo(path).size(), qint64(size), loadWait);
    WAIT_VERIFY(m_frame->snackBars()->currentText() == u"File download complete: "_s + path, loadWait);
    tick.stop();
    QVERIFY(!progress.isEmpty());
    const qint64 saveGap = longestGap;
    const qint64 saveMsecs = clock.elapsed();
    startWatching();
    pause(int(saveMsecs));
    tick.stop();
    const qint64 idleGap = longestGap;
    qInfo("longest gap of the event loop while the content arrived and was saved: %lld ms (idle over %lld ms: %lld ms;"
          " Qt Quick renderer: %s)",
          saveGap, saveMsecs, idleGap, qPrintable(qEnvironmentVariable("QT_QUICK_BACKEND", u"default"_s)));
    QVERIFY2(saveGap <= idleGap + 50, qPrintable(u"%1 ms, idle %2 ms"_s.arg(saveGap).arg(idleGap)));
    QCOMPARE(saved(u"BrontaviDownload/bridge.bin"_s), DownloadPages::patternBytes(size));
    // One call with the whole content, as the page made it.
    const QList<QVariantList> calls = hostCalls(u"blobToBase64Handler"_s);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().size(), 3);
    QCOMPARE(calls.first().at(0).toString().size(), (size + 2) / 3 * 4);
    QCOMPARE(calls.first().at(2).toString(), u"bridge.bin"_s);
    QCOMPARE(logged(u"收到 blob base64 数据，MIME: application/octet-stream, 文件名: bridge.bin"_s), 1);
    QCOMPARE(logged(u"脚本桥分片调用无效"_s), 0);
}

void TestBlobDownloads::engineInterruptionsAreNamed_data()
{
    using Request = QWebEngineDownloadRequest;
    QTest::addColumn<Request::DownloadInterruptReason>("interruption");
    QTest::addColumn<QString>("said");  // what the message bar says of it, in English
    QTest::newRow("full disk") << Request::FileNoSpace << u"The file could not be saved: the disk is full"_s;
    QTest::newRow("no permission") << Request::FileAccessDenied
                                   << u"The file could not be saved: no permission to write into the downloads folder"_s;
    QTest::newRow("file too large") << Request::FileTooLarge << u"The file could not be saved: <words>"_s;
    QTest::newRow("network timeout") << Request::NetworkTimeout
                                     << u"The robot did not deliver the file: no answer in time"_s;
    QTest::newRow("server forbids") << Request::ServerForbidden << u"The robot did not deliver the file: <words>"_s;
    QTest::newRow("blocked") << Request::FileBlocked << u"The browser engine stopped the download: <words>"_s;
    QTest::newRow("cancelled") << Request::UserCanceled << u"The download was cancelled"_s;
}

// Why the engine interrupted a download it saved, as the message bar says
// it; the engine's own words stay in the log line.
void TestBlobDownloads::engineInterruptionsAreNamed()
{
    QFETCH(QWebEngineDownloadRequest::DownloadInterruptReason, interruption);
    QFETCH(QString, said);
    const QString words = u"the engine's words"_s;
    const DownloadFailure failure = EngineDownloadRequests::failureOf(interruption, words);
    QCOMPARE(failure.describe(), said.replace(u"<words>"_s, words));
    QCOMPARE(failure.text, words);
}

KESTROVA_GUI_TEST_MAIN(TestBlobDownloads)
#include "tst_blob_downloads.moc"
