// The connection page's title bar and its ways out: entry and exit in the
// log, the back, refresh and log viewer buttons, leaving on a port-error
// page or a load error (once, with its bar), errors that do not leave, and
// a leave that waits for the application to be active again,
// with real Qt WebEngine against the simulated robot's web interface on
// loopback (run under Xvfb). Durations the page waits for are shortened per
// test where a test waits for them; everything else runs with the
// program's own values.

#include "gui/app_frame.h"
#include "gui/pages/webview/loading_overlay.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "support/free_port.h"
#include "support/test_http_server.h"
#include "gui/support/gui_test_main.h"
#include "support/webview_page_test.h"
#include "web_interface.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWebEngineHistory>

using namespace Qt::StringLiterals;

class TestWebViewTitleBar : public WebViewPageTest
{
    Q_OBJECT

private Q_SLOTS:
    void entryLoadAndExitAreLoggedInOrder();
    void portErrorPage_data();
    void portErrorPage();
    void refusedConnectionLeavesOnceWithPlainBar();
    void errorsWithinTheWindowLeaveOnce();
    void redirectLoopLeaves();
    void otherErrorsAndTheAlarmStreamStay();
    void pendingLeaveWaitsForTheActiveApplication_data();
    void pendingLeaveWaitsForTheActiveApplication();
    void titleBarButtons();
    void pageAsksToLeaveAndStaysUntilTaken();
};

void TestWebViewTitleBar::entryLoadAndExitAreLoggedInOrder()
{
    const QString url = address(u"/?lang=en"_s);
    WebViewPage *page = open(url);
    QVERIFY(page->webView());
    QVERIFY(page->overlay()->isVisible());
    WAIT_VERIFY(page->isPageLoaded(), loadWait);
    QVERIFY(!page->overlay()->isVisible());
    QVERIFY(!page->isLoadWatchdogRunning());

    const int entered = indexOf(u"进入连接页面"_s);
    const int ready = indexOf(u"WebView 初始化完成"_s);
    const int started = indexOf(u"开始加载页面: "_s + url);
    const int stopped = indexOf(u"页面加载完成: "_s + url);
    QVERIFY2(entered >= 0 && entered < ready && ready < started && started < stopped,
             qPrintable(LogReader::texts(log()).join(u'\n')));
    QCOMPARE(logged(u"即将加载的 URL: "_s + url), 1);

    QSignalSpy closed(page, &Page::closed);
    button(page, u"backToListButton"_s)->click();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    const int pressed = indexOf(u"用户点击退出按钮，退出到搜索页"_s);
    const int left = indexOf(u"离开连接页面"_s);
    QVERIFY(pressed > stopped && left > pressed);
}

void TestWebViewTitleBar::portErrorPage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("subPortError") << u"/subPortError"_s << true;
    QTest::newRow("reqPortError") << u"/reqPortError"_s << true;
    QTest::newRow("more after reqPortError") << u"/reqPortError/detail"_s << false;
}

void TestWebViewTitleBar::portErrorPage()
{
    QFETCH(QString, path);
    QFETCH(bool, leaves);
    WebViewPage *page = openLoaded(u"/?lang=en"_s);
    QVERIFY(page);
    QSignalSpy closed(page, &Page::closed);
    page->webPage()->load(QUrl(address(path + u"?lang=en"_s)));
    WAIT_VERIFY(logged(u"页面加载完成: "_s + address(path)) == 1, loadWait);

    if (!leaves) {
        QCOMPARE(closed.count(), 0);
        QVERIFY(page->isMounted());
        QCOMPARE(logged(u"检测到错误页面"_s), 0);
        return;
    }
    QCOMPARE(closed.count(), 1);
    QCOMPARE(logged(u"检测到错误页面: "_s + path, u"error"_s), 1);
    SnackBarHost *bars = m_frame->snackBars();
    QVERIFY(bars->isShowing());
    QCOMPARE(bars->currentText(), u"Robot connection interrupted: "_s + path);
    QCOMPARE(bars->currentBar().icon, u"warning"_s);
    QCOMPARE(bars->currentBar().background, QColor(0xF9, 0xA8, 0x25));
    QCOMPARE(bars->currentBar().durationMs, 2000);
}

void TestWebViewTitleBar::refusedConnectionLeavesOnceWithPlainBar()
{
    const QString url = u"http://127.0.0.1:%1/?lang=en"_s.arg(FreePort::tcp());
    WebViewPage *page = open(url);
    QSignalSpy closed(page, &Page::closed);
    WAIT_COMPARE(closed.count(), 1, loadWait);
    QCOMPARE(m_frame->pageStack()->top(), m_home);

    const QString detail = u"[CANNOT_CONNECT_TO_HOST] net::ERR_CONNECTION_REFUSED"_s;
    SnackBarHost *bars = m_frame->snackBars();
    QVERIFY(bars->isShowing());
    QCOMPARE(bars->currentText(), u"Robot connection interrupted: "_s + detail);
    QVERIFY(bars->currentBar().icon.isEmpty());
    QCOMPARE(bars->currentBar().durationMs, 3000);
    QCOMPARE(logged(u"WebView 加载错误: net::ERR_CONNECTION_REFUSED, URL: "_s, u"error"_s), 1);
    QCOMPARE(logged(u"WebView 加载错误类型: CANNOT_CONNECT_TO_HOST"_s, u"error"_s), 1);
    QCOMPARE(logged(u"页面加载失败，退出当前页面: "_s + detail, u"error"_s), 1);
    QVERIFY(log().at(indexOf(u"WebView 加载错误的 URL: "_s)).text.contains(url));

    pause(500);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(logged(u"离开连接页面"_s), 1);
    QCOMPARE(bars->pendingCount(), 0);
}

void TestWebViewTitleBar::errorsWithinTheWindowLeaveOnce()
{
    WebViewTimings timings;
    timings.errorWindowMs = 3000;
    WebViewPage *page = open(u"http://127.0.0.1:%1/?lang=en"_s.arg(FreePort::tcp()), u"7.6.0"_s, timings);
    // In the background the page cannot leave yet, so a second error can
    // reach it within the window.
    setApplicationActive(false);
    QSignalSpy closed(page, &Page::closed);
    WAIT_COMPARE(logged(u"WebView 加载错误类型: "_s), 1, loadWait);
    QVERIFY(page->isHandlingError());
    QVERIFY(page->hasPendingPop());
    QVERIFY(page->isMounted());

    button(page, u"refreshButton"_s)->click();
    WAIT_COMPARE(logged(u"WebView 加载错误: "_s), 2, loadWait);
    QCOMPARE(logged(u"WebView 加载错误类型: "_s), 1);
    QCOMPARE(logged(u"页面加载失败，退出当前页面: "_s), 1);
    QCOMPARE(m_frame->snackBars()->pendingCount(), 0);

    // Once the window has passed, the next error is handled again.
    WAIT_VERIFY(!page->isHandlingError(), timings.errorWindowMs + 2000);
    button(page, u"refreshButton"_s)->click();
    WAIT_COMPARE(logged(u"WebView 加载错误类型: "_s), 2, loadWait);

    QCOMPARE(closed.count(), 0);
    setApplicationActive(true);
    QCOMPARE(closed.count(), 1);
    pause(300);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(logged(u"离开连接页面"_s), 1);
}

void TestWebViewTitleBar::redirectLoopLeaves()
{
    WebViewPage *page = open(address(u"/redirect-loop?lang=en"_s));
    QSignalSpy closed(page, &Page::closed);
    WAIT_COMPARE(closed.count(), 1, loadWait);
    QCOMPARE(m_frame->snackBars()->currentText(),
             u"Robot connection interrupted: [REDIRECT_FAILED] net::ERR_TOO_MANY_REDIRECTS"_s);
}

void TestWebViewTitleBar::otherErrorsAndTheAlarmStreamStay()
{
    WebViewTimings timings;
    timings.errorWindowMs = 300;
    const int alarms = m_robot->requestCount(u"/alarm_sse"_s);
    WebViewPage *page = openLoaded(u"/?lang=en"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    QSignalSpy closed(page, &Page::closed);
    // The interface's own alarm stream fails (503) and changes nothing.
    WAIT_COMPARE(evaluate(page, u"document.getElementById('alarm').textContent"_s).toString(),
                 u"alarm stream: failed"_s, loadWait);
    QCOMPARE(m_robot->requestCount(u"/alarm_sse"_s), alarms + 1);

    // An error of a kind that does not leave: logged, the page stays. (A
    // server that closes without answering: an empty response.)
    page->webPage()->load(QUrl(u"http://127.0.0.1:1/unsafe"_s));
    WAIT_COMPARE(logged(u"WebView 未知错误: net::ERR_UNSAFE_PORT"_s, u"error"_s), 1, loadWait);
    QVERIFY(page->isMounted());

    // A failing alarm stream never makes the page leave, even where the
    // engine reports it as a load error of a leaving kind.
    WAIT_VERIFY(!page->isHandlingError(), loadWait);
    page->webPage()->load(QUrl(u"http://127.0.0.1:%1/alarm_sse"_s.arg(FreePort::tcp())));
    WAIT_COMPARE(logged(u"SSE连接错误，忽略处理: net::ERR_CONNECTION_REFUSED"_s), 1, loadWait);
    pause(300);
    QVERIFY(page->isMounted());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(logged(u"WebView 加载错误类型: CANNOT_CONNECT_TO_HOST"_s), 0);
}

void TestWebViewTitleBar::pendingLeaveWaitsForTheActiveApplication_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("bar");
    QTest::newRow("without message") << u"backToList"_s << QString();
    QTest::newRow("port error with warning") << u"reqPortError"_s << u"Robot connection interrupted: /reqPortError"_s;
}

void TestWebViewTitleBar::pendingLeaveWaitsForTheActiveApplication()
{
    QFETCH(QString, trigger);
    QFETCH(QString, bar);
    WebViewPage *page = openLoaded(u"/?lang=en"_s);
    QVERIFY(page);
    QSignalSpy closed(page, &Page::closed);

    setApplicationActive(false);
    QVERIFY(!page->isAppActive());
    QCOMPARE(logged(u"APP 生命周期状态变化: hidden"_s), 1);
    if (trigger == u"backToList")
        button(page, u"backToListButton"_s)->click();
    else
        click(page, trigger);
    WAIT_VERIFY(page->hasPendingPop(), loadWait);
    // The page waits, and so does its message: nobody would see it.
    pause(500);
    QVERIFY(page->isMounted());
    QCOMPARE(closed.count(), 0);
    QVERIFY(!m_frame->snackBars()->isShowing());

    // Losing the focus as well changes nothing.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(logged(u"APP 生命周期状态变化: "_s), 1);

    setApplicationActive(true);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    QCOMPARE(logged(u"APP 生命周期状态变化: resumed"_s), 1);
    // The message, once the window is back.
    if (!bar.isEmpty())
        QCOMPARE(m_frame->snackBars()->currentText(), bar);
}

void TestWebViewTitleBar::titleBarButtons()
{
    WebViewPage *page = openLoaded(u"/?lang=en"_s);
    QVERIFY(page);
    QCOMPARE(button(page, u"backToListButton"_s)->toolTip(), u"Back to List"_s);
    QCOMPARE(button(page, u"backButton"_s)->toolTip(), u"Back"_s);
    QCOMPARE(button(page, u"refreshButton"_s)->toolTip(), u"Refresh"_s);
    QCOMPARE(button(page, u"logViewerButton"_s)->toolTip(), u"Log Viewer"_s);
    QSignalSpy closed(page, &Page::closed);

    // Back with history goes back inside the robot interface. (The engine
    // skips history entries the user never interacted with: a user's click.)
    userClick(page, u"page2"_s);
    if (QTest::currentTestFailed())
        return;
    WAIT_COMPARE(logged(u"页面加载完成: "_s + address(u"/page2"_s)), 1, loadWait);
    button(page, u"backButton"_s)->click();
    QCOMPARE(logged(u"用户点击后退按钮"_s), 1);
    // (The engine may restore the earlier page from its back-forward cache
    // without a new load.)
    WAIT_COMPARE(page->webPage()->url().toString(), address(u"/?lang=en"_s), loadWait);
    WAIT_VERIFY(page->isPageLoaded(), loadWait);
    QCOMPARE(closed.count(), 0);

    // Refresh reloads the page.
    const int requests = m_robot->requestCount(u"/"_s);
    const int loads = logged(u"页面加载完成: "_s + address(u"/?lang=en"_s));
    button(page, u"refreshButton"_s)->click();
    QCOMPARE(logged(u"用户点击刷新按钮"_s), 1);
    WAIT_COMPARE(logged(u"页面加载完成: "_s + address(u"/?lang=en"_s)), loads + 1, loadWait);
    QCOMPARE(m_robot->requestCount(u"/"_s), requests + 1);

    // The log viewer is asked for while the application is active (the
    // program's wiring opens it).
    QSignalSpy logViewerRequests(page, &WebViewPage::logViewerRequested);
    setApplicationActive(false);
    button(page, u"logViewerButton"_s)->click();
    QCOMPARE(logViewerRequests.count(), 0);
    setApplicationActive(true);
    button(page, u"logViewerButton"_s)->click();
    QCOMPARE(logged(u"用户查看日志"_s), 2);
    QCOMPARE(logViewerRequests.count(), 1);
    QCOMPARE(m_frame->pageStack()->top(), page);

    // Back without history leaves the page.
    QVERIFY(!page->webPage()->history()->canGoBack());
    button(page, u"backButton"_s)->click();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(logged(u"用户点击后退按钮，退出当前页面"_s), 1);
    // The button's line comes before the page's exit line.
    QVERIFY(indexOf(u"用户点击后退按钮，退出当前页面"_s) < indexOf(u"离开连接页面"_s));
}

// The page never takes itself off its stack: Back to List asks, once, and
// the page stays until its owner takes it (the program's wiring does at
// once, PageStack::removeWhenAsked).
void TestWebViewTitleBar::pageAsksToLeaveAndStaysUntilTaken()
{
    auto *page = new WebViewPage(address(u"/"_s), u"7.6.0"_s);
    m_frame->pageStack()->push(page);
    WAIT_VERIFY(page->isPageLoaded(), loadWait);
    QSignalSpy asked(page, &Page::leaveRequested);
    QSignalSpy closed(page, &Page::closed);
    button(page, u"backToListButton"_s)->click();
    QCOMPARE(asked.count(), 1);
    pause(300);
    QVERIFY(page->isMounted());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(m_frame->pageStack()->top(), page);

    m_frame->pageStack()->removeWhenAsked(page);
    Q_EMIT page->leaveRequested();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(m_frame->pageStack()->top(), m_home);
}

KESTROVA_GUI_TEST_MAIN(TestWebViewTitleBar)
#include "tst_webview_title_bar.moc"
