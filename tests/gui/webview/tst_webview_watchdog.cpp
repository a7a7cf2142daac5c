// The connection page's watchdogs: the load watchdog that reloads a page
// that never finishes, a page with an HTTP error status as a loaded page,
// page dialogs holding the watchdogs, and the renderer watchdog that ends a
// hung renderer and reloads the page,
// with real Qt WebEngine against the simulated robot's web interface on
// loopback (run under Xvfb). Durations the page waits for are shortened per
// test where a test waits for them; everything else runs with the
// program's own values.

#include "gui/app_frame.h"
#include "gui/pages/webview/loading_overlay.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/widgets/snack_bar.h"
#include "gui/support/gui_test_main.h"
#include "support/webview_page_test.h"
#include "web_interface.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestWebViewWatchdog : public WebViewPageTest
{
    Q_OBJECT

private Q_SLOTS:
    void realDurations();
    void watchdogReloadsAPageThatNeverFinishes();
    void finishedLoadCancelsTheWatchdog();
    void httpErrorPageIsALoadedPage_data();
    void httpErrorPageIsALoadedPage();
    void pageDialogsHoldTheWatchdogs_data();
    void pageDialogsHoldTheWatchdogs();
    void hungRendererIsTerminatedAndReloaded();
};

void TestWebViewWatchdog::realDurations()
{
    const WebViewTimings program;
    QCOMPARE(program.loadTimeoutMs, 10000);
    QCOMPARE(program.errorWindowMs, 2000);
    QCOMPARE(program.downloadSettleMs, 500);
}

void TestWebViewWatchdog::watchdogReloadsAPageThatNeverFinishes()
{
    WebViewTimings timings;
    timings.loadTimeoutMs = 2000;
    const QString url = address(u"/never?lang=en"_s);
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    WebViewPage *page = open(url, u"7.6.0"_s, timings);
    WAIT_VERIFY(page->isLoadWatchdogRunning(), loadWait);
    const int requests = m_robot->requestCount(u"/never"_s);

    WAIT_VERIFY(logged(u"WebView 加载超时，尝试刷新页面"_s, u"warning"_s) >= 1, loadWait);
    // Not before its time (Qt's coarse timers may fire up to 5 % early).
    QVERIFY(sinceOpen.elapsed() >= timings.loadTimeoutMs * 0.9);
    // The reload is a new load with a new watchdog, which fires again.
    WAIT_VERIFY(logged(u"WebView 加载超时，尝试刷新页面"_s, u"warning"_s) >= 2, loadWait);
    const int firstTimeout = indexOf(u"WebView 加载超时"_s);
    QVERIFY(indexOf(u"开始加载页面: "_s + url) < firstTimeout);
    QVERIFY(indexOf(u"开始加载页面: "_s + url, firstTimeout) > firstTimeout);
    WAIT_VERIFY(m_robot->requestCount(u"/never"_s) >= requests + 2, loadWait);
    QVERIFY(!page->isPageLoaded());
    QVERIFY(page->overlay()->isVisible());
    QCOMPARE(page->overlay()->text(), page->loadingProgress() == 0 ? u"Establishing connection..."_s
                                                                   : page->overlay()->text());
}

void TestWebViewWatchdog::finishedLoadCancelsTheWatchdog()
{
    WebViewTimings timings;
    timings.loadTimeoutMs = 4000;
    WebViewPage *page = openLoaded(u"/?lang=en"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    QVERIFY(!page->isLoadWatchdogRunning());
    pause(timings.loadTimeoutMs + 500);
    QCOMPARE(logged(u"WebView 加载超时"_s), 0);

    // A later slow navigation gets its own watchdog.
    QElapsedTimer sinceClick;
    sinceClick.start();
    click(page, u"never"_s);
    WAIT_VERIFY(page->isLoadWatchdogRunning(), loadWait);
    WAIT_COMPARE(logged(u"WebView 加载超时，尝试刷新页面"_s, u"warning"_s), 1, loadWait);
    QVERIFY(sinceClick.elapsed() >= timings.loadTimeoutMs * 0.9);
}

void TestWebViewWatchdog::httpErrorPageIsALoadedPage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("404 with a body") << u"/status/404/page"_s << u"404 Not Found"_s << false;
    QTest::newRow("500 with a body") << u"/status/500/page"_s << u"500 Internal Server Error"_s << false;
    QTest::newRow("port-error page with status 503") << u"/status/503/subPortError"_s << u"503 Service Unavailable"_s
                                                      << true;
}

void TestWebViewWatchdog::httpErrorPageIsALoadedPage()
{
    QFETCH(QString, path);
    QFETCH(QString, status);
    QFETCH(bool, leaves);
    WebViewTimings timings;
    timings.loadTimeoutMs = 1500;
    const QString url = address(path);
    WebViewPage *page = open(url, u"7.6.0"_s, timings);
    QSignalSpy closed(page, &Page::closed);
    WAIT_COMPARE(logged(u"页面加载完成: "_s + url), 1, loadWait);
    QCOMPARE(logged(u"页面返回 HTTP 错误状态: "_s + status + u", URL: "_s + url, u"error"_s), 1);
    QCOMPARE(logged(u"iframe-injector.js 已注入到主窗口"_s), 1);
    if (leaves) {
        QCOMPARE(closed.count(), 1);
        QCOMPARE(m_frame->snackBars()->currentText(), u"Robot connection interrupted: /status/503/subPortError"_s);
        return;
    }
    QVERIFY(page->isPageLoaded());
    QVERIFY(!page->overlay()->isVisible());
    QVERIFY(!page->isLoadWatchdogRunning());
    // No reload, no load error with the engine's error-page markup.
    pause(timings.loadTimeoutMs + 500);
    QCOMPARE(logged(u"WebView 加载超时"_s), 0);
    QCOMPARE(logged(u"WebView 加载错误"_s), 0);
    for (const LogMessage &m : log())
        QVERIFY2(!m.text.contains(u"jscontent"_s), qPrintable(m.text));
    QCOMPARE(closed.count(), 0);
    QVERIFY(evaluate(page, u"document.body.textContent"_s).toString().contains(u"Status"_s));
}

void TestWebViewWatchdog::pageDialogsHoldTheWatchdogs_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("answer");   // the button pressed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("result");
    QTest::newRow("confirm, Confirm") << u"confirm('Move the arm?\\n<b>now</b>')"_s << u"confirmButton"_s << QString()
                                      << QVariant(true);
    QTest::newRow("confirm, Cancel") << u"confirm('Move the arm?\\n<b>now</b>')"_s << u"cancelButton"_s << QString()
                                     << QVariant(false);
    QTest::newRow("prompt") << u"prompt('Move the arm?\\n<b>now</b>', 'slowly')"_s << u"confirmButton"_s
                            << u"fast"_s << QVariant(u"fast"_s);
    QTest::newRow("alert") << u"alert('Move the arm?\\n<b>now</b>') || 'closed'"_s << u"confirmButton"_s << QString()
                           << QVariant(u"closed"_s);
}

void TestWebViewWatchdog::pageDialogsHoldTheWatchdogs()
{
    QFETCH(QString, call);
    QFETCH(QString, answer);
    QFETCH(QString, typed);
    QFETCH(QVariant, result);
    WebViewTimings timings;
    timings.rendererPingMs = 200;
    timings.rendererDeadlineMs = 1500;
    WebViewPage *page = openLoaded(u"/dl/"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    const qint64 renderer = page->webPage()->renderProcessPid();

    // The dialog is answered from a timer: it runs its own event loop.
    QString shownText;
    QStringList buttons;
    bool answered = false;
    QElapsedTimer sinceShown;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = m_frame->findChild<QDialog *>(u"pageDialog"_s);
        if (!dialog || !dialog->isVisible())
            return;
        if (!sinceShown.isValid()) {
            sinceShown.start();
            shownText = dialog->findChild<QLabel *>(u"pageDialogText"_s)->text();
            for (auto *b : dialog->findChildren<QPushButton *>())
                buttons << b->text();
        }
        // Twice the renderer's deadline.
        if (sinceShown.elapsed() < 3000)
            return;
        if (auto *field = dialog->findChild<QLineEdit *>(u"promptField"_s); field && !typed.isEmpty())
            field->setText(typed);
        dialog->findChild<QPushButton *>(answer)->click();
        answered = true;
    });
    poll.start(100);
    page->webPage()->runJavaScript(u"setTimeout(() => { window.answer = %1; }, 50)"_s.arg(call));
    WAIT_VERIFY(answered, loadWait);
    poll.stop();
    QCOMPARE(shownText, u"Move the arm?\n<b>now</b>"_s);
    buttons.sort();
    if (call.startsWith(u"alert"_s))
        QCOMPARE(buttons, QStringList{u"Confirm"_s});
    else
        QCOMPARE(buttons, (QStringList{u"Cancel"_s, u"Confirm"_s}));
    WAIT_COMPARE(evaluate(page, u"window.answer"_s), result, loadWait);
    QCOMPARE(logged(u"WebView 渲染进程无响应"_s), 0);
    QCOMPARE(page->webPage()->renderProcessPid(), renderer);
    QVERIFY(page->isPageLoaded());
    QCOMPARE(logged(u"开始加载页面: "_s), 1);
}

void TestWebViewWatchdog::hungRendererIsTerminatedAndReloaded()
{
    WebViewTimings timings;
    timings.rendererPingMs = 200;
    timings.rendererDeadlineMs = 1500;
    const QString url = address(u"/loop?lang=en&once"_s);
    const int loops = m_robot->requestCount(u"/loop"_s);
    WebViewPage *page = openLoaded(u"/loop?lang=en&once"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    const qint64 renderer = page->webPage()->renderProcessPid();
    QVERIFY(renderer > 0);
    QSignalSpy terminated(page->webPage(), &QWebEnginePage::renderProcessTerminated);

    WAIT_VERIFY(logged(u"WebView 渲染进程无响应: "_s + url + u"，重新加载中..."_s, u"error"_s) >= 1,
                             loadWait);
    WAIT_VERIFY(terminated.count() >= 1, loadWait);
    QCOMPARE(terminated.first().at(0).value<QWebEnginePage::RenderProcessTerminationStatus>(),
             QWebEnginePage::KilledTerminationStatus);
    // Reloaded into a new renderer.
    const int hang = indexOf(u"WebView 渲染进程无响应"_s);
    WAIT_VERIFY(indexOf(u"页面加载完成: "_s + url, hang) > hang, loadWait);
    QVERIFY(m_robot->requestCount(u"/loop"_s) >= loops + 2);
    QVERIFY(page->webPage()->renderProcessPid() != renderer);
    QVERIFY(page->isMounted());
    // The new renderer has the page scripts and the bridge.
    WAIT_COMPARE(evaluate(page, u"typeof window.kestrovaBridge"_s).toString(), u"object"_s, loadWait);
    page->webPage()->runJavaScript(u"kestrovaBridge.callHandler('consoleLog', 'bridge after the new renderer')"_s);
    WAIT_COMPARE(logged(u"WebView Console: bridge after the new renderer"_s), 1, loadWait);
}

KESTROVA_GUI_TEST_MAIN(TestWebViewWatchdog)
#include "tst_webview_watchdog.moc"
