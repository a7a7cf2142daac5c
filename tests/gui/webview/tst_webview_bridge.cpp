// The page scripts and the bridge to the host: download links in the top
// page and in frames of any origin and depth, the relay of frames' messages
// to the top window, the bridge from a page's first parse on and after
// reloads,
// with real Qt WebEngine against the simulated robot's web interface on
// loopback (run under Xvfb). Durations the page waits for are shortened per
// test where a test waits for them; everything else runs with the
// program's own values.

#include "core/connection/page_scripts.h"
#include "download_pages.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/page_script_host.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/snack_bar.h"
#include "gui/support/gui_test_main.h"
#include "support/webview_page_test.h"

#include <QApplication>
#include <QWebEngineView>

#include <signal.h>

using namespace Qt::StringLiterals;

class TestWebViewBridge : public WebViewPageTest
{
    Q_OBJECT

private Q_SLOTS:
    void topPageDownloadLinks_data();
    void topPageDownloadLinks();
    void frameDownloads_data();
    void frameDownloads();
    void relayAndInterceptionStaySingle();
    void bridgeWorksFromFirstParseAndAfterReloads();
    void callCutByAReloadGoesWithItsDocument_data();
    void callCutByAReloadGoesWithItsDocument();
    void callsHandlersDoNotTakeAreRefused_data();
    void callsHandlersDoNotTakeAreRefused();
};

void TestWebViewBridge::topPageDownloadLinks_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("byUser");
    QTest::addColumn<QString>("name");
    QTest::newRow("script click()") << u"httpLink"_s << false << u"notes.bin"_s;
    QTest::newRow("user click") << u"httpLink"_s << true << u"notes.bin"_s;
    QTest::newRow("user click on an element inside the link") << u"icon"_s << true << u"icon.bin"_s;
    QTest::newRow("link without the attribute is followed") << u"plainLink"_s << true << QString();
}

void TestWebViewBridge::topPageDownloadLinks()
{
    QFETCH(QString, id);
    QFETCH(bool, byUser);
    QFETCH(QString, name);
    WebViewPage *page = openLoaded(u"/dl/"_s);
    QVERIFY(page);
    auto &calls = hostCalls(page);
    if (byUser)
        userClick(page, id);
    else
        click(page, id);
    if (name.isEmpty()) {
        WAIT_COMPARE(page->webPage()->url().toString(), address(u"/page2"_s), loadWait);
        WAIT_VERIFY(page->isPageLoaded(), loadWait);
        QVERIFY(calls.isEmpty());
        QCOMPARE(logged(u"收到 JS 下载请求"_s), 0);
        return;
    }
    const QString url = address(u"/dl/file/"_s + name);
    WAIT_COMPARE(saved(u"BrontaviDownload/"_s + name), DownloadPages::fileBytes(name), loadWait);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().first, u"downloadFile"_s);
    QCOMPARE(calls.first().second, (QVariantList{url, name}));
    QCOMPARE(logged(u"收到 JS 下载请求: "_s + url + u", 文件名: "_s + name), 1);
    // The bar follows the file: it shows when the saving reports back.
    WAIT_COMPARE(m_frame->snackBars()->currentText(),
                 u"File download complete: "_s + m_downloadsBase + u"/BrontaviDownload/"_s + name, loadWait);
    // The view stayed where it was.
    QCOMPARE(page->webPage()->url().toString(), address(u"/dl/"_s));
    QCOMPARE(logged(u"开始加载页面: "_s), 1);
}

// Each row sends a command to a frame through the top page and expects one
// file: a data: link is relayed up; a blob link is left to the engine, which
// saves it, and only the link's report travels up.
void TestWebViewBridge::frameDownloads_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("handler");
    const QByteArray frameData = QByteArray::fromBase64("AAEC/f7/RlJBTUU=");
    const QString sameFrame = u"document.getElementById('sameFrame').contentWindow"_s;
    const QString otherFrame = u"document.getElementById('otherFrame').contentWindow"_s;
    const QString outerFrame = u"document.getElementById('outerFrame').contentWindow"_s;
    QTest::newRow("same-origin frame, blob by click()")
        << sameFrame + u".postMessage({command: 'offerBlob', name: 'same.bin', size: 100000}, '*')"_s
        << u"same.bin"_s << DownloadPages::patternBytes(100000) << u"blobLinkLeftToEngine"_s;
    QTest::newRow("same-origin frame, data link")
        << sameFrame + u".postMessage({command: 'clickDataLink'}, '*')"_s << u"frame-data.bin"_s << frameData
        << u"downloadFile"_s;
    QTest::newRow("other-origin frame, data link")
        << otherFrame + u".postMessage({command: 'clickDataLink'}, '*')"_s << u"frame-data.bin"_s << frameData
        << u"downloadFile"_s;
    QTest::newRow("other-origin frame, blob")
        << otherFrame + u".postMessage({command: 'offerBlob', name: 'other.bin', size: 70001}, '*')"_s
        << u"other.bin"_s << DownloadPages::patternBytes(70001) << u"blobLinkLeftToEngine"_s;
    QTest::newRow("nested frame, data link")
        << outerFrame
               + u".postMessage({command: 'forward', frame: 'innerFrame', message: {command: 'clickDataLink'}}, '*')"_s
        << u"frame-data.bin"_s << frameData << u"downloadFile"_s;
    QTest::newRow("nested frame, blob")
        << outerFrame
               + u".postMessage({command: 'forward', frame: 'innerFrame', message: {command: 'offerBlob', "
                 "name: 'nested.bin', size: 4096}}, '*')"_s
        << u"nested.bin"_s << DownloadPages::patternBytes(4096) << u"blobLinkLeftToEngine"_s;
}

void TestWebViewBridge::frameDownloads()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, handler);
    WebViewPage *page = openLoaded(u"/dl/"_s);
    QVERIFY(page);
    WAIT_COMPARE(logged(u"iframe-injector.js 已注入到主窗口"_s), 1, loadWait);
    auto &calls = hostCalls(page);
    evaluate(page, command);
    WAIT_COMPARE(saved(u"BrontaviDownload/"_s + name), bytes, loadWait);
    pause(300);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().first, handler);
    const QVariantList args = calls.first().second;
    if (handler == u"downloadFile") {
        QCOMPARE(args.size(), 2);
        QVERIFY(args.at(0).toString().startsWith(u"data:application/octet-stream;base64,"_s));
        QCOMPARE(args.at(1).toString(), name);
        QCOMPARE(evaluate(page, u"window.urlMessages"_s).toInt(), 1);
    } else {
        QCOMPARE(args.size(), 4);
        QVERIFY(args.at(0).toString().startsWith(u"blob:"_s));
        QCOMPARE(args.at(1).toString(), name);
        // The engine saved it; no content went through the page's messages.
        QCOMPARE(evaluate(page, u"window.base64Messages"_s).toInt(), 0);
        QCOMPARE(logged(u"检测到下载请求: "_s + args.at(0).toString() + u", 建议文件名: "_s + name), 1);
    }
    if (command.startsWith(u"document.getElementById('sameFrame')"_s) && handler != u"downloadFile") {
        // Reported once, though the frame holds two interceptors; not read.
        QCOMPARE(evaluate(page, u"document.getElementById('sameFrame').contentWindow.blobFetches"_s).toInt(), 0);
    }
    QCOMPARE(page->webPage()->url().toString(), address(u"/dl/"_s));
}

void TestWebViewBridge::relayAndInterceptionStaySingle()
{
    WebViewPage *page = openLoaded(u"/dl/"_s);
    QVERIFY(page);
    WAIT_COMPARE(logged(u"iframe-injector.js 已注入到主窗口"_s), 1, loadWait);
    auto &calls = hostCalls(page);
    // The injector once more, twice: still one relay, one interceptor per frame.
    page->webPage()->runJavaScript(PageScripts::iframeInjector());
    page->webPage()->runJavaScript(PageScripts::iframeInjector());
    QCOMPARE(evaluate(page, u"document.getElementById('sameFrame').contentWindow._downloadInterceptorInjected"_s)
                 .toBool(),
             true);
    // Messages of another type, or without data, are ignored.
    evaluate(page, u"window.postMessage({type: 'OTHER', url: 'data:,x', filename: 'x.txt'}, '*');"
                   "window.postMessage(null, '*'); window.postMessage(undefined, '*');"
                   "window.postMessage('BRONTAVI_DOWNLOAD', '*'); true"_s);
    // A user's click in the same-origin frame and a script's click() there.
    const QVariantList box = evaluate(page, u"(() => { const f = document.getElementById('sameFrame')"
                                            ".getBoundingClientRect(); const a = document.getElementById('sameFrame')"
                                            ".contentDocument.getElementById('dataLink').getBoundingClientRect();"
                                            " return [f.x + a.x + 5, f.y + a.y + a.height / 2]; })()"_s)
                                 .toList();
    QCOMPARE(box.size(), 2);
    QTest::mouseClick(page->webView()->focusProxy(), Qt::LeftButton, {},
                      QPoint(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble())));
    WAIT_COMPARE(calls.size(), 1, loadWait);
    evaluate(page, u"document.getElementById('sameFrame').contentWindow.offerBlob('once.bin', 1000); true"_s);
    WAIT_COMPARE(calls.size(), 2, loadWait);
    pause(500);
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).first, u"downloadFile"_s);
    // The blob link is left to the engine and reported once.
    QCOMPARE(calls.at(1).first, u"blobLinkLeftToEngine"_s);
    QCOMPARE(evaluate(page, u"window.urlMessages"_s).toInt(), 1);
    QCOMPARE(evaluate(page, u"window.base64Messages"_s).toInt(), 0);
    QCOMPARE(evaluate(page, u"document.getElementById('sameFrame').contentWindow.blobFetches"_s).toInt(), 0);
    WAIT_COMPARE(saved(u"BrontaviDownload/once.bin"_s), DownloadPages::patternBytes(1000), loadWait);
}

void TestWebViewBridge::bridgeWorksFromFirstParseAndAfterReloads()
{
    // A robot page calls the bridge while it is parsed, before the channel
    // is up: the calls are queued and arrive in order.
    WebViewPage *page = openLoaded(u"/dl/bridge"_s);
    QVERIFY(page);
    WAIT_COMPARE(saved(u"BrontaviDownload/bridge.bin"_s), DownloadPages::fileBytes(u"bridge.bin"_s), loadWait);
    QCOMPARE(logged(u"WebView Console: robot page ready"_s, u"info"_s), 1);
    QVERIFY(indexOf(u"WebView Console: robot page ready"_s) < indexOf(u"收到 JS 下载请求: "_s));
    QCOMPARE(evaluate(page, u"typeof QWebChannel"_s).toString(), u"undefined"_s);

    // A page with frames, reloaded twice: the scripts still run in the top
    // page and in its frames.
    const QString framed = address(u"/dl/?reloaded"_s);
    page->webPage()->load(QUrl(framed));
    WAIT_COMPARE(logged(u"页面加载完成: "_s + framed), 1, loadWait);
    for (int i = 2; i <= 3; ++i) {
        button(page, u"refreshButton"_s)->click();
        WAIT_COMPARE(logged(u"页面加载完成: "_s + framed), i, loadWait);
    }
    auto &calls = hostCalls(page);
    evaluate(page, u"document.getElementById('otherFrame').contentWindow.postMessage({command: 'clickDataLink'}, '*');"
                   "document.getElementById('httpLink').click(); true"_s);
    WAIT_COMPARE(calls.size(), 2, loadWait);
    QCOMPARE(evaluate(page, u"typeof window.kestrovaBridge.callHandler"_s).toString(), u"function"_s);
}

void TestWebViewBridge::callCutByAReloadGoesWithItsDocument_data()
{
    QTest::addColumn<QString>("cut");
    QTest::newRow("a reload") << u"reload"_s;
    QTest::newRow("a renderer crash") << u"crash"_s;
}

// A long Base64 call cut short by a reload (or by its renderer's crash)
// goes with its document, and so does its memory: the next document's
// calls, numbered from 1 again, save their files.
void TestWebViewBridge::callCutByAReloadGoesWithItsDocument()
{
    QFETCH(QString, cut);
    WebViewPage *page = openLoaded(u"/hostile/base64?lang=en"_s);
    QVERIFY(page);
    PageScriptHost *host = page->scriptHost();
    const qsizetype size = 6 * 1024 * 1024;
    if (cut == u"reload") {
        QCOMPARE(evaluate(page, u"startAndReload('cut.bin', %1)"_s.arg(size)).toBool(), true);
    } else {
        QCOMPARE(evaluate(page, u"save('cut.bin', %1)"_s.arg(size)).toBool(), true);
        WAIT_VERIFY(host->slicedCallsUnderWay() == 1, loadWait);
        QCOMPARE(::kill(pid_t(page->webPage()->renderProcessPid()), SIGKILL), 0);
    }
    WAIT_COMPARE(logged(u"页面加载完成: "_s), 2, loadWait);
    // Nothing of the cut call is held any more.
    WAIT_COMPARE(logged(u"页面文档已离开，丢弃其未完成的脚本桥分片调用: 1"_s), 1, loadWait);
    QCOMPARE(host->slicedCallsUnderWay(), 0);
    QCOMPARE(host->charactersHeld(), 0);
    QVERIFY(savedNames(u"BrontaviDownload"_s).isEmpty());

    QCOMPARE(evaluate(page, u"save('after.bin', %1)"_s.arg(size)).toBool(), true);
    WAIT_COMPARE(saved(u"BrontaviDownload/after.bin"_s).size(), qsizetype(size), loadWait);
    QCOMPARE(saved(u"BrontaviDownload/after.bin"_s), DownloadPages::patternBytes(size));
    QCOMPARE(savedNames(u"BrontaviDownload"_s), QStringList{u"after.bin"_s});
    QCOMPARE(logged(u"脚本桥分片调用无效"_s), 0);
    WAIT_COMPARE(m_frame->snackBars()->currentText(),
                 u"File download complete: "_s + m_downloadsBase + u"/BrontaviDownload/after.bin"_s, loadWait);
}

void TestWebViewBridge::callsHandlersDoNotTakeAreRefused_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("warnings");  // after "脚本桥调用的参数不符合处理函数，已拒绝: "
    QTest::newRow("too many or too few arguments")
        << u"wrongCount()"_s
        << QStringList{u"blobToBase64Handler: 4 arguments, it takes 3"_s, u"blobDownloadFailed: 0 arguments, it takes 1"_s};
    QTest::newRow("an object and a number where texts belong")
        << u"wrongTypes()"_s
        << QStringList{u"downloadFile: refused in the page: argument 0 is an object"_s,
                       u"blobToBase64Handler: argument 0 is a number"_s};
    QTest::newRow("an array argument of 200,000 elements")
        << u"arrayArgument(200000)"_s << QStringList{u"downloadFile: refused in the page: argument 0 is an array"_s};
    QTest::newRow("thirty arguments") << u"manyArguments(30)"_s
                                      << QStringList{u"consoleLog: refused in the page: more than 8 arguments"_s};
    QTest::newRow("a reason of 300,000 characters")
        << u"bigCall(300000)"_s
        << QStringList{u"blobDownloadFailed: argument 0 holds 300000 characters, at most 65536 are taken"_s};
}

// A call whose arguments are not what its handler takes is refused with a
// warning, and its handler does not run (nor is a bar raised for it).
void TestWebViewBridge::callsHandlersDoNotTakeAreRefused()
{
    QFETCH(QString, call);
    QFETCH(QStringList, warnings);
    WebViewPage *page = openLoaded(u"/hostile/bridge?lang=en"_s);
    QVERIFY(page);
    auto &calls = hostCalls(page);
    QCOMPARE(evaluate(page, call).toBool(), true);
    for (const QString &warning : warnings)
        WAIT_COMPARE(logged(u"脚本桥调用的参数不符合处理函数，已拒绝: "_s + warning, u"warning"_s), 1, loadWait);
    pause(500);
    QCOMPARE(logged(u"脚本桥调用的参数不符合处理函数，已拒绝: "_s), int(warnings.size()));
    QVERIFY(calls.isEmpty());
    QCOMPARE(logged(u"收到 JS 下载请求"_s), 0);
    QCOMPARE(logged(u"收到 blob base64 数据"_s), 0);
    QCOMPARE(logged(u"Blob 下载失败"_s), 0);
    QCOMPARE(logged(u"WebView Console: argument"_s), 0);
    QVERIFY(!m_frame->snackBars()->isShowing());
    QVERIFY(savedNames(u"BrontaviDownload"_s).isEmpty());
}

KESTROVA_GUI_TEST_MAIN(TestWebViewBridge)
#include "tst_webview_bridge.moc"
