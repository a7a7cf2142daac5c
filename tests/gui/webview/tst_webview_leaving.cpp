// How the connection page leaves when something goes wrong, with real Qt
// WebEngine against the simulated robot's web interface on loopback (run
// under Xvfb): a robot server that drops its requests, a renderer that
// crashes, and a window that is minimized, hidden or only without focus.

#include "core/connection/connection_timings.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/loading_overlay.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "support/log_reader.h"
#include "gui/support/gui_test_main.h"
#include "support/webview_page_test.h"
#include "web_interface.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <optional>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {
// Runs xdotool with `arguments`; its output, or nothing when it failed.
std::optional<QString> xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(u"xdotool"_s, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
} // namespace

class TestWebViewLeaving : public WebViewPageTest
{
    Q_OBJECT

private Q_SLOTS:
    void droppedRequestsLeaveWhenTheReloadFails_data();
    void droppedRequestsLeaveWhenTheReloadFails();
    void droppedRequestOnceIsRetried();
    void crashedRendererIsReloadedOnceThenLeaves();
    void hungRendererIsNoCrash();
    void leavesAtOnceWhileVisibleWithoutFocus();
    void deferredLeaveShowsItsMessageWhenTheWindowIsBack_data();
    void deferredLeaveShowsItsMessageWhenTheWindowIsBack();

private:
    // Opens a page for `pathAndQuery` on the robot (waiting for its load).
    WebViewPage *openPath(const QString &pathAndQuery, const WebViewTimings &timings = WebViewTimings())
    {
        return open(address(pathAndQuery), u"7.6.0"_s, timings);
    }
    WebViewPage *openPathLoaded(const QString &pathAndQuery, const WebViewTimings &timings = WebViewTimings())
    {
        return openLoaded(pathAndQuery, u"7.6.0"_s, timings);
    }
    // Ends the page's renderer with `signal`, as a crash would, and waits
    // until the engine has seen it.
    void crashRenderer(WebViewPage *page, int signal);
};

void TestWebViewLeaving::crashRenderer(WebViewPage *page, int signal)
{
    const qint64 pid = page->webPage()->renderProcessPid();
    QVERIFY(pid > 0);
    QSignalSpy ended(page->webPage(), &QWebEnginePage::renderProcessTerminated);
    QCOMPARE(::kill(pid_t(pid), signal), 0);
    WAIT_COMPARE(ended.count(), 1, loadWait);
}

void TestWebViewLeaving::droppedRequestsLeaveWhenTheReloadFails_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("detail");
    QTest::newRow("reset") << u"/reset"_s << u"[CONNECTION_RESET] net::ERR_CONNECTION_RESET"_s;
    QTest::newRow("closed without an answer") << u"/empty"_s << u"[EMPTY_RESPONSE] net::ERR_EMPTY_RESPONSE"_s;
    QTest::newRow("no HTTP answer") << u"/invalid"_s << u"[INVALID_RESPONSE] net::ERR_INVALID_HTTP_RESPONSE"_s;
    QTest::newRow("answer cut short") << u"/cut"_s << u"[CONNECTION_CLOSED] net::ERR_CONTENT_LENGTH_MISMATCH"_s;
}

// A robot server that takes the request and then drops it: the page waits
// under its overlay for the watchdog's reload, and when that fails the same
// way it leaves with the reason, as for an unreachable robot.
void TestWebViewLeaving::droppedRequestsLeaveWhenTheReloadFails()
{
    QFETCH(QString, path);
    QFETCH(QString, detail);
    WebViewTimings timings;
    timings.loadTimeoutMs = 1500;
    timings.errorWindowMs = 500;
    const int before = m_robot->requestCount(path);
    WebViewPage *page = openPath(path + u"?lang=en"_s, timings);
    QSignalSpy closed(page, &Page::closed);

    WAIT_COMPARE(logged(u"WebView 加载错误类型: "_s), 1, loadWait);
    QCOMPARE(logged(u"页面加载失败，等待重新加载: "_s + detail, u"warning"_s), 1);
    QVERIFY(page->isMounted());
    QVERIFY(page->overlay()->isVisible());
    QVERIFY(!m_frame->snackBars()->isShowing());

    WAIT_COMPARE(closed.count(), 1, loadWait);
    QCOMPARE(logged(u"WebView 加载超时，尝试刷新页面"_s, u"warning"_s), 1);
    QCOMPARE(m_robot->requestCount(path), before + 2);
    QCOMPARE(logged(u"页面加载失败，退出当前页面: "_s + detail, u"error"_s), 1);
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    SnackBarHost *bars = m_frame->snackBars();
    QVERIFY(bars->isShowing());
    QCOMPARE(bars->currentText(), u"Robot connection interrupted: "_s + detail);
    QCOMPARE(bars->currentBar().durationMs, 3000);
    QVERIFY(bars->currentBar().icon.isEmpty());
}

// One dropped request is no reason to leave: the reload gets the page.
void TestWebViewLeaving::droppedRequestOnceIsRetried()
{
    WebViewTimings timings;
    timings.loadTimeoutMs = 1500;
    timings.errorWindowMs = 500;
    WebViewPage *page = openPath(u"/reset?lang=en&times=1"_s, timings);
    QSignalSpy closed(page, &Page::closed);
    WAIT_VERIFY(page->isPageLoaded(), loadWait);
    QCOMPARE(logged(u"页面加载失败，等待重新加载: [CONNECTION_RESET]"_s), 1);
    QCOMPARE(WebViewHarness::evaluate(page, u"document.title"_s).toString(), u"Recovered"_s);
    pause(timings.loadTimeoutMs + 500);
    QCOMPARE(closed.count(), 0);
    QVERIFY(page->isMounted());
    QVERIFY(!page->overlay()->isVisible());
    QCOMPARE(logged(u"页面加载失败，退出当前页面: "_s), 0);
}

// A renderer that crashes (not one that hangs): the page is reloaded into a
// new renderer once, and a second crash within the minute leaves with a
// message.
void TestWebViewLeaving::crashedRendererIsReloadedOnceThenLeaves()
{
    WebViewPage *page = openPathLoaded(u"/?lang=en"_s);
    QVERIFY(page);
    QSignalSpy closed(page, &Page::closed);
    const qint64 first = page->webPage()->renderProcessPid();
    const int loads = logged(u"页面加载完成: "_s);

    crashRenderer(page, SIGSEGV);
    if (QTest::currentTestFailed())
        return;
    const QString url = address(u"/?lang=en"_s);
    WAIT_COMPARE(logged(u"WebView 渲染进程崩溃: "_s + url + u" (crashed, exit code "_s, u"error"_s), 1, loadWait);
    WAIT_COMPARE(logged(u"页面加载完成: "_s), loads + 1, loadWait);
    QVERIFY(page->isMounted());
    QVERIFY(page->webPage()->renderProcessPid() > 0);
    QVERIFY(page->webPage()->renderProcessPid() != first);
    QCOMPARE(WebViewHarness::evaluate(page, u"document.getElementById('lang').textContent"_s).toString(), u"en"_s);
    QVERIFY(!m_frame->snackBars()->isShowing());

    crashRenderer(page, SIGKILL);
    if (QTest::currentTestFailed())
        return;
    WAIT_COMPARE(closed.count(), 1, loadWait);
    QCOMPARE(logged(u"WebView 渲染进程一分钟内再次崩溃，退出当前页面: "_s + url + u" (killed, exit code "_s, u"error"_s),
             1);
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    QVERIFY(m_frame->snackBars()->currentText().startsWith(
        u"The robot's page crashed again and was closed: killed, exit code "_s));
}

// The watchdog's own end of a hung renderer is not a crash: it reloads as
// before, and a crash after it is a first one.
void TestWebViewLeaving::hungRendererIsNoCrash()
{
    WebViewTimings timings;
    timings.rendererPingMs = 200;
    timings.rendererDeadlineMs = 1500;
    const QString url = address(u"/loop?lang=en&once"_s);
    WebViewPage *page = openPathLoaded(u"/loop?lang=en&once"_s, timings);
    QVERIFY(page);
    QSignalSpy closed(page, &Page::closed);
    WAIT_COMPARE(logged(u"WebView 渲染进程无响应: "_s + url + u"，重新加载中..."_s, u"error"_s), 1, loadWait);
    WAIT_COMPARE(logged(u"页面加载完成: "_s + url), 2, loadWait);
    QCOMPARE(logged(u"WebView 渲染进程崩溃"_s), 0);

    crashRenderer(page, SIGSEGV);
    if (QTest::currentTestFailed())
        return;
    WAIT_COMPARE(logged(u"页面加载完成: "_s + url), 3, loadWait);
    QCOMPARE(logged(u"WebView 渲染进程崩溃: "_s), 1);
    QCOMPARE(logged(u"WebView 渲染进程一分钟内再次崩溃"_s), 0);
    QCOMPARE(closed.count(), 0);
}

// Another program has the keyboard focus; the window is still on the
// screen: the page leaves at once, with its message.
void TestWebViewLeaving::leavesAtOnceWhileVisibleWithoutFocus()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs an X display (run under xvfb-run)");
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
        QSKIP("xdotool is missing (scripts/setup.sh installs it)");
    WebViewPage *page = openPathLoaded(u"/?lang=en"_s);
    QVERIFY(page);
    QSignalSpy closed(page, &Page::closed);
    m_frame->activateWindow();
    WAIT_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive, 5000);

    // The focus goes to the desktop (the root window), as a click on
    // another program moves it.
    const std::optional<QString> root = xdotool({u"search"_s, u"--maxdepth"_s, u"0"_s, u""_s});
    QVERIFY(root && !root->isEmpty());
    QVERIFY(xdotool({u"windowfocus"_s, root->section(u'\n', 0, 0)}));
    WAIT_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive, 5000);
    QVERIFY(m_frame->isVisible());

    page->webPage()->load(QUrl(address(u"/subPortError?lang=en"_s)));
    WAIT_COMPARE(closed.count(), 1, loadWait);
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    QCOMPARE(m_frame->snackBars()->currentText(), u"Robot connection interrupted: /subPortError"_s);
    QCOMPARE(logged(u"APP 生命周期状态变化: "_s), 0);
}

void TestWebViewLeaving::deferredLeaveShowsItsMessageWhenTheWindowIsBack_data()
{
    QTest::addColumn<QString>("away");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("bar");
    QTest::newRow("minimized, port error") << u"minimized"_s << u"/subPortError"_s
                                           << u"Robot connection interrupted: /subPortError"_s;
    QTest::newRow("hidden, port error") << u"hidden"_s << u"/reqPortError"_s
                                        << u"Robot connection interrupted: /reqPortError"_s;
    QTest::newRow("minimized, dropped requests") << u"minimized"_s << u"/empty"_s
                                                 << u"Robot connection interrupted: [EMPTY_RESPONSE] "
                                                    "net::ERR_EMPTY_RESPONSE"_s;
}

// A window that is minimized or hidden: the page waits, and the reason it
// leaves is shown when the window is back, not while nobody can see it.
void TestWebViewLeaving::deferredLeaveShowsItsMessageWhenTheWindowIsBack()
{
    QFETCH(QString, away);
    QFETCH(QString, path);
    QFETCH(QString, bar);
    WebViewTimings timings;
    timings.loadTimeoutMs = 1500;
    timings.errorWindowMs = 500;
    WebViewPage *page = openPathLoaded(u"/?lang=en"_s, timings);
    QVERIFY(page);
    QSignalSpy closed(page, &Page::closed);

    if (away == u"minimized")
        m_frame->showMinimized();
    else
        m_frame->hide();
    WAIT_VERIFY(!page->isAppActive(), 5000);
    QCOMPARE(logged(u"APP 生命周期状态变化: hidden"_s), 1);

    page->webPage()->load(QUrl(address(path + u"?lang=en"_s)));
    WAIT_VERIFY(page->hasPendingPop(), loadWait);
    pause(500);
    QCOMPARE(closed.count(), 0);
    QVERIFY(page->isMounted());
    QVERIFY(!m_frame->snackBars()->isShowing());
    QCOMPARE(m_frame->snackBars()->pendingCount(), 0);

    m_frame->showNormal();
    WAIT_COMPARE(closed.count(), 1, 5000);
    QCOMPARE(logged(u"APP 生命周期状态变化: resumed"_s), 1);
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    QVERIFY(m_frame->snackBars()->isShowing());
    QCOMPARE(m_frame->snackBars()->currentText(), bar);
}

KESTROVA_GUI_TEST_MAIN(TestWebViewLeaving)
#include "tst_webview_leaving.moc"
