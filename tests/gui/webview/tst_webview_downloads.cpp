// The connection page's downloads: robot data files the navigation policy
// turns into downloads, the engine's own download requests, the blob reader,
// the download cases of the bridge's handlers, progress and the outcome bars,
// with real Qt WebEngine against the simulated robot's web interface on
// loopback (run under Xvfb). Durations the page waits for are shortened per
// test where a test waits for them; everything else runs with the
// program's own values.

#include "core/connection/page_scripts.h"
#include "download_pages.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/download_progress_bar.h"
#include "gui/pages/webview/loading_overlay.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "support/test_http_server.h"
#include "gui/support/gui_test_main.h"
#include "support/test_platform.h"
#include "support/webview_page_test.h"
#include "web_interface.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QMenu>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

class TestWebViewDownloads : public WebViewPageTest
{
    Q_OBJECT

private Q_SLOTS:
    void robotDataFileIsSavedWhileTheViewStays_data();
    void robotDataFileIsSavedWhileTheViewStays();
    void engineDownloadIsSavedByTheClient_data();
    void engineDownloadIsSavedByTheClient();
    void blobReaderKeepsAnyName();
    void blobThatCannotBeReadIsReported();
    void downloadCases_data();
    void downloadCases();
    void slowDownloadShowsProgressAndFolder();
    void aPagesBarsCoalesceAndGoWithIt();
    void downloadsWaitTheirTurnInOrder();
    void aPageCannotQueueWithoutEnd();
    void aRobotThatPreparesItsFileIsWaitedFor();
    void aRobotThatFallsSilentEndsTheDownload();
    void everyDownloadCanBeCancelledFromTheStrip_data();
    void everyDownloadCanBeCancelledFromTheStrip();
};

namespace {
// The files the robot was asked for on its slow route, in order, while this
// lives.
class SlowRequests : public QObject
{
public:
    explicit SlowRequests(WebInterface *robot)
    {
        connect(robot, &WebInterface::requestReceived, this, [this](const QUrl &url) {
            const QString route = u"/hostile/slow/"_s;
            if (url.path().startsWith(route))
                m_names.append(url.path().mid(route.size()));
        });
    }
    const QStringList &names() const { return m_names; }

private:
    QStringList m_names;
};
} // namespace

void TestWebViewDownloads::robotDataFileIsSavedWhileTheViewStays_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("savedAs");
    QTest::newRow("brontavi_data") << u"brontaviData"_s << u"BrontaviBackup/backup.brontavi_data"_s;
    QTest::newRow("brontavi_image") << u"brontaviImage"_s << u"BrontaviBackup/system.brontavi_image"_s;
    QTest::newRow("path") << u"path"_s << u"BrontaviDownload/weld.path"_s;
    QTest::newRow("traj") << u"traj"_s << u"BrontaviDownload/move.traj"_s;
}

void TestWebViewDownloads::robotDataFileIsSavedWhileTheViewStays()
{
    QFETCH(QString, link);
    QFETCH(QString, savedAs);
    WebViewTimings timings;
    timings.downloadSettleMs = 200;
    const QString home = address(u"/?lang=en"_s);
    WebViewPage *page = openLoaded(u"/?lang=en"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    const int loadsBefore = logged(u"开始加载页面: "_s);

    click(page, link);
    const QString fileName = savedAs.section(u'/', 1);
    WAIT_COMPARE(logged(u"开始下载文件: "_s + address(u"/files/"_s + fileName)), 1, loadWait);
    QVERIFY(page->isDownloading());
    const QString path = m_downloadsBase + u"/"_s + savedAs;
    WAIT_COMPARE(logged(u"文件下载完成，路径: "_s + path), 1, loadWait);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), (u"robot file "_s + fileName + u"\n"_s).toUtf8());

    SnackBarHost *bars = m_frame->snackBars();
    QCOMPARE(bars->currentText(), u"File download complete: "_s + path);
    QCOMPARE(bars->currentBar().icon, u"check_circle"_s);
    WAIT_VERIFY(!page->isDownloading(), loadWait);

    // The view stayed on its page: no new load, no overlay.
    QCOMPARE(page->webPage()->url().toString(), home);
    QVERIFY(page->isPageLoaded());
    QVERIFY(!page->overlay()->isVisible());
    QCOMPARE(logged(u"开始加载页面: "_s), loadsBefore);
}

void TestWebViewDownloads::engineDownloadIsSavedByTheClient_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // The engine turns the navigation into a download; the client fetches
    // the address itself and saves it under the suggested name.
    QTest::newRow("attachment response") << u"attachment"_s << u"/attachment/report.csv"_s << u"report.csv"_s
                                         << QByteArray("axis,position\n1,0.5\n");
}

void TestWebViewDownloads::engineDownloadIsSavedByTheClient()
{
    QFETCH(QString, link);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    WebViewPage *page = openLoaded(u"/?lang=en"_s);
    QVERIFY(page);
    QSignalSpy closed(page, &Page::closed);
    click(page, link);
    WAIT_COMPARE(logged(u"检测到下载请求: "_s + address(path) + u", 建议文件名: "_s + name), 1, loadWait);
    WAIT_COMPARE(saved(u"BrontaviDownload/"_s + name), bytes, loadWait);
    QCOMPARE(logged(u"开始下载文件: "_s + address(path)), 1);
    QVERIFY(page->isPageLoaded());
    QVERIFY(!page->overlay()->isVisible());
    QVERIFY(!page->isLoadWatchdogRunning());
    QCOMPARE(page->webPage()->url().toString(), address(u"/?lang=en"_s));
    QCOMPARE(closed.count(), 0);
    QCOMPARE(logged(u"WebView 加载错误"_s), 0);
}

void TestWebViewDownloads::blobReaderKeepsAnyName()
{
    WebViewPage *page = openLoaded(u"/dl/"_s);
    QVERIFY(page);
    auto &calls = hostCalls(page);
    const QString name = u"it's a\\b\nc\u2028d'); alert(1); ('"_s;
    // The page hands a blob address to "downloadFile": the host reads it
    // through the blob reader, with the name put into the script.
    page->webPage()->runJavaScript(
        u"window.testBlob = URL.createObjectURL(new Blob([new Uint8Array([1, 2, 3, 250])], {type: 'application/x-test'}));"
        "kestrovaBridge.callHandler('downloadFile', window.testBlob, '%1')"_s.arg(PageScripts::singleQuotedContent(name)));
    WAIT_COMPARE(calls.size(), 2, loadWait);
    QCOMPARE(calls.at(1).first, u"blobToBase64Handler"_s);
    QCOMPARE(calls.at(1).second.at(1).toString(), u"application/x-test"_s);
    QCOMPARE(calls.at(1).second.at(2).toString(), name);
    QCOMPARE(QByteArray::fromBase64(calls.at(1).second.at(0).toString().toLatin1()), QByteArray("\x01\x02\x03\xfa"));
    QVERIFY(logged(u"已触发 blob URL 读取: blob:"_s) == 1);
    // Saved under the name's last component, cleaned for the file system.
    WAIT_VERIFY(!savedNames(u"BrontaviDownload"_s).isEmpty(), loadWait);
    QCOMPARE(saved(u"BrontaviDownload/"_s + savedNames(u"BrontaviDownload"_s).first()),
             QByteArray("\x01\x02\x03\xfa"));
    QVERIFY(m_frame->findChildren<QDialog *>().isEmpty());
}

void TestWebViewDownloads::blobThatCannotBeReadIsReported()
{
    WebViewPage *page = openLoaded(u"/dl/"_s);
    QVERIFY(page);
    auto &calls = hostCalls(page);
    page->webPage()->runJavaScript(
        u"const gone = URL.createObjectURL(new Blob(['x'])); URL.revokeObjectURL(gone);"
        "kestrovaBridge.callHandler('downloadFile', gone, 'gone.bin')"_s);
    WAIT_COMPARE(calls.size(), 2, loadWait);
    QCOMPARE(calls.at(1).first, u"blobDownloadFailed"_s);
    QVERIFY(calls.at(1).second.at(0).toString().startsWith(u"fetch 错误: "_s));
    WAIT_COMPARE(logged(u"Blob 下载失败: fetch 错误: "_s, u"warning"_s), 1, loadWait);
    QCOMPARE(logged(u"WebView Console: [Blob Download] fetch 错误:"_s), 1);
    QCOMPARE(m_frame->snackBars()->currentText(), u"Download of this type of link is not supported"_s);
    QCOMPARE(m_frame->snackBars()->currentBar().icon, u"error"_s);
    QVERIFY(!page->isDownloading());
    QVERIFY(page->isMounted());
}

// The download paths' cases, each started as a robot page or the engine
// starts it: `how` is "engine" (the engine reports a download of `url`
// with `name` suggested) or a script calling the bridge with `args`.
void TestWebViewDownloads::downloadCases_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("files");   // patterns of saved names, in BrontaviDownload
    QTest::addColumn<QList<QByteArray>>("bytes");
    QTest::addColumn<QString>("bar");         // pattern of the last bar's text
    const QString png = u"data:image/png;base64,iVBORw0KGgpQTkc="_s;
    const QByteArray pngBytes = QByteArray::fromBase64("iVBORw0KGgpQTkc=");
    QTest::newRow("engine data: with a suggested name gets the generated name")
        << u"engine"_s << png + u"|given.png"_s << QStringList{u"download_\\d+\\.png"_s} << QList<QByteArray>{pngBytes}
        << u"File download complete: .*/download_\\d+\\.png"_s;
    QTest::newRow("script data: keeps the page's name")
        << u"script"_s << u"kestrovaBridge.callHandler('downloadFile', '%1', 'given.png')"_s.arg(png)
        << QStringList{u"given\\.png"_s} << QList<QByteArray>{pngBytes} << u"File download complete: .*/given\\.png"_s;
    QTest::newRow("404: the bar says so in the language shown")
        << u"script"_s << u"kestrovaBridge.callHandler('downloadFile', location.origin + '/dl/missing/x.bin', 'x.bin')"_s
        << QStringList() << QList<QByteArray>()
        << QRegularExpression::escape(
               u"An error occurred during download, please try again: The robot did not deliver the file: HTTP status 404"_s);
    QTest::newRow("blobToBase64Handler with two arguments does nothing")
        << u"script"_s << u"kestrovaBridge.callHandler('blobToBase64Handler', 'AAEC', 'x/y')"_s << QStringList()
        << QList<QByteArray>() << QString();
    QTest::newRow("downloadFile with one argument")
        << u"script"_s << u"kestrovaBridge.callHandler('downloadFile', 'data:text/plain,one%20arg')"_s
        << QStringList{u"download_\\d+"_s} << QList<QByteArray>{QByteArray("one arg")}
        << u"File download complete: .*/download_\\d+"_s;
    QTest::newRow("two downloads at once both land")
        << u"script"_s
        << u"kestrovaBridge.callHandler('downloadFile', location.origin + '/dl/file/a.bin', 'a.bin');"
           "kestrovaBridge.callHandler('downloadFile', location.origin + '/dl/file/b.bin', 'b.bin')"_s
        << QStringList{u"a\\.bin"_s, u"b\\.bin"_s}
        << QList<QByteArray>{DownloadPages::fileBytes(u"a.bin"_s), DownloadPages::fileBytes(u"b.bin"_s)}
        << u"File download complete: .*"_s;
    QTest::newRow("engine blob: read by the blob reader")
        << u"engine-blob"_s << u"window.blobUrl|engine.bin"_s << QStringList{u"engine\\.bin"_s}
        << QList<QByteArray>{DownloadPages::patternBytes(3000)} << u"File download complete: .*/engine\\.bin"_s;
}

void TestWebViewDownloads::downloadCases()
{
    QFETCH(QString, how);
    QFETCH(QString, script);
    QFETCH(QStringList, files);
    QFETCH(QList<QByteArray>, bytes);
    QFETCH(QString, bar);
    WebViewTimings timings;
    timings.downloadSettleMs = 100;
    WebViewPage *page = openLoaded(u"/dl/big?size=3000"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    if (how == u"engine") {
        page->webPage()->download(QUrl(script.section(u'|', 0, 0)), script.section(u'|', 1));
    } else if (how == u"engine-blob") {
        const QString blob = evaluate(page, script.section(u'|', 0, 0)).toString();
        QVERIFY(blob.startsWith(u"blob:"_s));
        page->webPage()->download(QUrl(blob), script.section(u'|', 1));
    } else {
        page->webPage()->runJavaScript(script);
    }
    if (bar.isEmpty()) {
        pause(1000);
        QVERIFY(!page->isDownloading());
        QCOMPARE(m_frame->snackBars()->isShowing(), false);
        QVERIFY(QDir(m_downloadsBase).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        return;
    }
    WAIT_VERIFY(m_frame->snackBars()->isShowing(), loadWait);
    WAIT_COMPARE(savedNames(u"BrontaviDownload"_s).size(), files.size(), loadWait);
    const QStringList names = savedNames(u"BrontaviDownload"_s);
    for (int i = 0; i < files.size(); ++i) {
        QVERIFY2(QRegularExpression(u"^"_s + files.at(i) + u"$"_s).match(names.at(i)).hasMatch(),
                 qPrintable(names.at(i)));
        QCOMPARE(saved(u"BrontaviDownload/"_s + names.at(i)), bytes.at(i));
    }
    const QRegularExpression barPattern(u"^"_s + bar + u"$"_s);
    WAIT_VERIFY(barPattern.match(m_frame->snackBars()->currentText()).hasMatch(), loadWait);
    WAIT_VERIFY(!page->isDownloading(), loadWait);
    QVERIFY(page->isMounted());
}

void TestWebViewDownloads::slowDownloadShowsProgressAndFolder()
{
    TestPlatform platform;
    // A robot that sends half a file and then waits.
    TestHttpServer slow;
    QVERIFY(slow.listen());
    const QByteArray body(300000, 'p');
    TestHttpServer::Response half(200, body, 100000);
    half.headers = {{"Content-Type", "application/octet-stream"}};
    slow.setResponse(u"/slow.bin"_s, half);
    WebViewTimings timings;
    timings.progressDelayMs = 300;
    WebViewPage *page = openLoaded(u"/dl/"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    page->webPage()->runJavaScript(
        u"kestrovaBridge.callHandler('downloadFile', '%1', 'slow.bin')"_s.arg(slow.url(u"/slow.bin"_s)));
    DownloadProgressBar *progress = page->downloadProgress();
    const QSize viewSize = page->webView()->size();
    WAIT_VERIFY(progress->isVisible(), loadWait);
    WAIT_COMPARE(progress->text(), u"Downloading: 97.7 KB / 293.0 KB"_s, loadWait);
    // In the title bar: the robot's page is neither covered nor resized.
    QCOMPARE(stripMisplaced(page, viewSize), QString());
    QCOMPARE(slow.heldConnections(), 1);
    slow.finishHeldConnections();
    WAIT_VERIFY(!progress->isVisible(), loadWait);
    QCOMPARE(page->webView()->size(), viewSize);
    QCOMPARE(saved(u"BrontaviDownload/slow.bin"_s), body);

    // The success bar offers the folder.
    SnackBarHost *bars = m_frame->snackBars();
    WAIT_VERIFY(bars->isShowing(), loadWait);
    auto *action = bars->findChild<QPushButton *>(u"snackBarAction"_s);
    QVERIFY(action && action->isVisible());
    QCOMPARE(action->text(), u"Show in folder"_s);
    action->click();
    QCOMPARE(platform.shownInFolder, QStringList{m_downloadsBase + u"/BrontaviDownload/slow.bin"_s});
    QVERIFY(!bars->isShowing());
}

// A page that reports a thousand failures raises one bar; its bars still
// waiting when it leaves go with it, while why it left is shown.
void TestWebViewDownloads::aPagesBarsCoalesceAndGoWithIt()
{
    WebViewPage *page = openLoaded(u"/hostile/bridge?lang=en"_s);
    QVERIFY(page);
    SnackBarHost *bars = m_frame->snackBars();
    evaluate(page, u"for (let i = 0; i < 1000; i++) kestrovaBridge.callHandler('blobDownloadFailed', 'failure ' + i);"
                   " true"_s);
    WAIT_COMPARE(logged(u"Blob 下载失败: failure 999"_s, u"warning"_s), 1, loadWait);
    QCOMPARE(bars->currentText(), u"Download of this type of link is not supported"_s);
    QCOMPARE(bars->pendingCount(), 0);

    // Different failures: at most a few wait.
    evaluate(page, u"for (let i = 0; i < 40; i++) kestrovaBridge.callHandler('downloadFile', 'ftp://robot/' + i, 'f'"
                   " + i); true"_s);
    WAIT_COMPARE(logged(u"收到 JS 下载请求: ftp://robot/39"_s), 1, loadWait);
    WAIT_COMPARE(logged(u"下载失败: "_s), 40, loadWait);
    QCOMPARE(bars->pendingCount(), SnackBarHost::maxPending);
    QVERIFY(logged(u"等待显示的消息栏过多，丢弃最早的一条: "_s, u"warning"_s) > 0);

    button(page, u"backToListButton"_s)->click();
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    QCOMPARE(bars->pendingCount(), 0);
    QCOMPARE(logged(u"页面已离开，丢弃其等待显示的消息栏: "_s + QString::number(SnackBarHost::maxPending)), 1);
}

// A page that offers eight files at once: three are fetched at a time, the
// rest wait in the order offered, counted in the strip; each is saved.
void TestWebViewDownloads::downloadsWaitTheirTurnInOrder()
{
    WebViewTimings timings;
    timings.progressDelayMs = 0;
    WebViewPage *page = openLoaded(u"/hostile/downloads?lang=en"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    SlowRequests requests(m_robot.get());
    QCOMPARE(evaluate(page, u"many(8, 'turn', '/hostile/slow/', '?after=1500')"_s).toBool(), true);
    WAIT_COMPARE(requests.names().size(), 3, loadWait);
    DownloadProgressBar *strip = page->downloadProgress();
    WAIT_COMPARE(strip->text(), u"Waiting for the robot to send the file… · 5 more waiting"_s, loadWait);
    pause(700);
    // The three that run reach the robot on connections of their own, in
    // any order among themselves; the client starts them in the page's order.
    QStringList first = requests.names();
    first.sort();
    QCOMPARE(first, (QStringList{u"turn1.bin"_s, u"turn2.bin"_s, u"turn3.bin"_s}));
    QCOMPARE(logged(u"下载排队等待（同时最多 3 个）: "_s), 5);

    WAIT_COMPARE(savedNames(u"BrontaviDownload"_s).size(), 8, loadWait);
    QStringList expected;
    for (int i = 1; i <= 8; ++i)
        expected.append(u"turn%1.bin"_s.arg(i));
    int started = -1;
    for (const QString &name : expected) {
        started = indexOf(u"从 URL 下载: "_s + address(u"/hostile/slow/"_s + name), started + 1);
        QVERIFY2(started >= 0, qPrintable(name + u" not started after the one before it"_s));
    }
    QStringList arrived = requests.names();
    arrived.sort();
    QCOMPARE(arrived, expected);
    for (const QString &name : expected)
        QCOMPARE(saved(u"BrontaviDownload/"_s + name), DownloadPages::fileBytes(name));
    WAIT_VERIFY(!strip->isVisible(), loadWait);
    WAIT_VERIFY(!page->isDownloading(), loadWait);
}

// Beyond what may wait, a page's downloads are refused, and the user told;
// Cancel all ends everything at once.
void TestWebViewDownloads::aPageCannotQueueWithoutEnd()
{
    WebViewTimings timings;
    timings.progressDelayMs = 0;
    WebViewPage *page = openLoaded(u"/hostile/downloads?lang=en"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    SlowRequests requests(m_robot.get());
    QCOMPARE(evaluate(page, u"many(40, 'flood', '/hostile/slow/', '?after=60000')"_s).toBool(), true);
    WAIT_COMPARE(logged(u"下载排队等待（同时最多 3 个）: "_s), 32, loadWait);
    WAIT_COMPARE(logged(u"等待中的下载过多（最多 32 个，共 67108864 个字符），已拒绝: "_s, u"warning"_s), 5, loadWait);
    QCOMPARE(m_frame->snackBars()->currentText(), u"Too many downloads at once: this file was not saved"_s);
    DownloadProgressBar *strip = page->downloadProgress();
    WAIT_COMPARE(strip->text(), u"Waiting for the robot to send the file… · 32 more waiting"_s, loadWait);
    QCOMPARE(strip->cancellable().size(), 3);

    // The strip's menu: each running one, and all.
    auto *cancel = strip->findChild<IconButton *>(u"cancelDownloadButton"_s);
    QVERIFY(cancel && cancel->isVisible());
    cancel->click();
    auto *menu = strip->findChild<QMenu *>(u"cancelDownloadMenu"_s);
    WAIT_VERIFY(menu->isVisible(), loadWait);
    QStringList offered;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            offered.append(action->text());
    }
    QCOMPARE(offered, (QStringList{u"Cancel flood1.bin"_s, u"Cancel flood2.bin"_s, u"Cancel flood3.bin"_s,
                                   u"Cancel all downloads"_s}));
    menu->actions().constLast()->trigger();
    WAIT_VERIFY(!strip->isVisible(), loadWait);
    WAIT_VERIFY(!page->isDownloading(), loadWait);
    pause(500);
    QCOMPARE(requests.names().size(), 3);
    QCOMPARE(logged(u"用户取消了下载: "_s, u"warning"_s), 35);
    QVERIFY(savedNames(u"BrontaviDownload"_s).isEmpty());
    // One bar for them all, after the one on screen.
    QCOMPARE(m_frame->snackBars()->pendingCount(), 1);
    WAIT_COMPARE(m_frame->snackBars()->currentText(),
                 u"An error occurred during download, please try again: The download was cancelled"_s, loadWait);
}

// A robot that prepares a backup for a minute and a half before it answers:
// the download waits, the strip says so, and the file is saved.
void TestWebViewDownloads::aRobotThatPreparesItsFileIsWaitedFor()
{
    WebViewTimings timings;
    timings.progressDelayMs = 0;
    WebViewPage *page = openLoaded(u"/hostile/downloads?lang=en"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    const QString name = u"robot.brontavi_data"_s;
    page->webPage()->runJavaScript(u"kestrovaBridge.callHandler('downloadFile', location.origin + "
                                   "'/hostile/slow/%1?after=90000', '%1')"_s.arg(name));
    DownloadProgressBar *strip = page->downloadProgress();
    WAIT_COMPARE(strip->text(), u"Waiting for the robot to send the file…"_s, loadWait);
    pause(75000);
    QVERIFY(strip->isVisible());
    QCOMPARE(strip->text(), u"Waiting for the robot to send the file…"_s);
    QCOMPARE(logged(u"下载过程中发生错误"_s), 0);
    WAIT_COMPARE(saved(u"BrontaviBackup/"_s + name), DownloadPages::fileBytes(name), 30000);
    WAIT_COMPARE(m_frame->snackBars()->currentText(),
                 u"File download complete: "_s + m_downloadsBase + u"/BrontaviBackup/"_s + name, loadWait);
}

// A robot that answers, sends part of the file and then nothing: the
// download ends after the silence, with a message, and leaves no file.
void TestWebViewDownloads::aRobotThatFallsSilentEndsTheDownload()
{
    WebViewTimings timings;
    timings.progressDelayMs = 0;
    timings.downloadSilenceMs = 2000;
    WebViewPage *page = openLoaded(u"/hostile/downloads?lang=en"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    page->webPage()->runJavaScript(u"kestrovaBridge.callHandler('downloadFile', location.origin + "
                                   "'/hostile/slow/stalled.bin?stallAfter=50000', 'stalled.bin')"_s);
    DownloadProgressBar *strip = page->downloadProgress();
    WAIT_COMPARE(strip->text(), u"Downloading: 48.8 KB / 196.3 KB"_s, loadWait);
    WAIT_COMPARE(m_frame->snackBars()->currentText(),
                 u"An error occurred during download, please try again: The robot did not deliver the file: the robot"
                 " sent nothing for 1 minutes"_s,
                 loadWait);
    QCOMPARE(logged(u"下载过程中发生错误: No data from the robot for 2000 ms"_s, u"error"_s), 1);
    WAIT_VERIFY(!strip->isVisible(), loadWait);
    QVERIFY(QDir(m_downloadsBase + u"/BrontaviDownload"_s).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestWebViewDownloads::everyDownloadCanBeCancelledFromTheStrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("an HTTP download waiting for the robot") << u"waiting"_s;
    QTest::newRow("an HTTP download receiving") << u"receiving"_s;
    QTest::newRow("a blob the engine saves") << u"engine"_s;
    QTest::newRow("a blob the page reads") << u"reader"_s;
    QTest::newRow("a download waiting for its turn") << u"turn"_s;
}

// Whatever the way a download runs, the strip's cancel button ends it:
// nothing is saved, and the user is told.
void TestWebViewDownloads::everyDownloadCanBeCancelledFromTheStrip()
{
    QFETCH(QString, path);
    WebViewTimings timings;
    timings.progressDelayMs = 0;
    WebViewPage *page = openLoaded(u"/hostile/base64?lang=en"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    SlowRequests requests(m_robot.get());
    DownloadProgressBar *strip = page->downloadProgress();
    auto *cancel = strip->findChild<IconButton *>(u"cancelDownloadButton"_s);
    const QString call = u"kestrovaBridge.callHandler('downloadFile', location.origin + '/hostile/slow/%1', '%2');"_s;
    QPointer<QWebEngineDownloadRequest> engine;
    if (path == u"waiting") {
        page->webPage()->runJavaScript(call.arg(u"late.bin?after=60000"_s, u"late.bin"_s));
        WAIT_COMPARE(strip->text(), u"Waiting for the robot to send the file…"_s, loadWait);
    } else if (path == u"receiving") {
        page->webPage()->runJavaScript(call.arg(u"part.bin?stallAfter=50000"_s, u"part.bin"_s));
        WAIT_COMPARE(strip->text(), u"Downloading: 48.8 KB / 196.3 KB"_s, loadWait);
    } else if (path == u"engine") {
        // Held by the test once the page has accepted it, so that it is
        // still running when cancelled.
        connect(page->webPage()->profile(), &QWebEngineProfile::downloadRequested, &requests,
                [&engine](QWebEngineDownloadRequest *request) {
                    engine = request;
                    request->pause();
                });
        evaluate(page, u"(() => { const a = document.createElement('a'); a.href = blobAddress(48 * 1024 * 1024);"
                       " a.download = 'engine.bin'; document.body.appendChild(a); a.click(); return true; })()"_s);
        WAIT_VERIFY(engine && strip->isVisible(), loadWait);
    } else if (path == u"reader") {
        QCOMPARE(evaluate(page, u"slowReading(2500)"_s).toBool(), true);
        page->webPage()->runJavaScript(u"kestrovaBridge.callHandler('downloadFile', blobAddress(4000), 'read.bin')"_s);
        WAIT_COMPARE(logged(u"已触发 blob URL 读取: "_s), 1, loadWait);
        WAIT_VERIFY(strip->isVisible(), loadWait);
    } else {
        page->webPage()->runJavaScript(call.arg(u"a.bin?after=60000"_s, u"a.bin"_s) + call.arg(u"b.bin?after=60000"_s, u"b.bin"_s)
                                       + call.arg(u"c.bin?after=60000"_s, u"c.bin"_s)
                                       + call.arg(u"turn.bin?after=10"_s, u"turn.bin"_s));
        WAIT_COMPARE(strip->text(), u"Waiting for the robot to send the file… · 1 more waiting"_s, loadWait);
    }
    QCOMPARE(m_frame->snackBars()->isShowing(), false);
    if (path == u"turn") {
        // The waiting one is not among the running ones the menu offers one
        // by one: all are cancelled.
        cancel->click();
        auto *menu = strip->findChild<QMenu *>(u"cancelDownloadMenu"_s);
        WAIT_VERIFY(menu->isVisible(), loadWait);
        menu->actions().constLast()->trigger();
    } else {
        QCOMPARE(strip->cancellable().size(), 1);
        cancel->click();
    }
    WAIT_COMPARE(m_frame->snackBars()->currentText(),
                 u"An error occurred during download, please try again: The download was cancelled"_s, loadWait);
    WAIT_VERIFY(!strip->isVisible(), loadWait);
    WAIT_VERIFY(!page->isDownloading(), loadWait);
    // The page answers late, the robot stays quiet: nothing comes of it.
    pause(3500);
    QVERIFY(QDir(m_downloadsBase + u"/BrontaviDownload"_s).entryList(QDir::Files | QDir::Hidden).isEmpty());
    if (path == u"reader")
        WAIT_COMPARE(logged(u"下载已被用户取消，忽略页面交来的内容: read.bin"_s), 1, loadWait);
    if (path == u"turn")
        QVERIFY(!requests.names().contains(u"turn.bin"_s));
    QCOMPARE(logged(u"文件已保存到: "_s), 0);
}

KESTROVA_GUI_TEST_MAIN(TestWebViewDownloads)
#include "tst_webview_downloads.moc"
