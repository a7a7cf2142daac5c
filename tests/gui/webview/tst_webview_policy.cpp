// The connection page's own rules for what it shows: the profile's settings
// (user agent, no new windows, no developer tools, no zoom), the navigation
// policy for addresses (unsafe schemes, data-file endings) and the page's
// console messages in the log,
// with real Qt WebEngine against the simulated robot's web interface on
// loopback (run under Xvfb). Durations the page waits for are shortened per
// test where a test waits for them; everything else runs with the
// program's own values.

#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/robot_web_profile.h"
#include "gui/support/gui_test_main.h"
#include "support/webview_page_test.h"
#include "web_interface.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QWebEngineView>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

class TestWebViewPolicy : public WebViewPageTest
{
    Q_OBJECT

private Q_SLOTS:
    void settingsReachThePage();
    void upperCaseTrajIsOpenedNotSaved();
    void unsafeSchemesAreBlocked();
    void consoleKeepsWarningsAndErrorsFiltered();
};

void TestWebViewPolicy::settingsReachThePage()
{
    const int frames = m_robot->requestCount(u"/frame"_s);
    WebViewPage *page = openLoaded(u"/?lang=en"_s);
    QVERIFY(page);
    QCOMPARE(evaluate(page, u"navigator.userAgent"_s).toString(), RobotWebProfile::userAgent);
    QCOMPARE(evaluate(page, u"document.getElementById('lang').textContent"_s).toString(), u"en"_s);
    // No new windows.
    QCOMPARE(evaluate(page, u"window.open('/page2') === null"_s).toBool(), true);
    QCOMPARE(m_robot->requestCount(u"/page2"_s), 0);
    // Both frames, of this origin and of the second one, were loaded.
    WAIT_COMPARE(m_robot->requestCount(u"/frame"_s), frames + 2, loadWait);
    // No developer tools or source view from the context menu.
    QVERIFY(!page->webPage()->action(QWebEnginePage::InspectElement)->isVisible());
    QVERIFY(!page->webPage()->action(QWebEnginePage::ViewSource)->isVisible());

    // Ctrl+wheel does not zoom; the page keeps its natural size.
    QWidget *input = page->webView()->focusProxy();
    QVERIFY(input);
    const QPointF at(200, 200);
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(at, input->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(input, &wheel);
    }
    QTest::keyClick(input, Qt::Key_Plus, Qt::ControlModifier);
    pause(500);
    QCOMPARE(page->webPage()->zoomFactor(), 1.0);
}

void TestWebViewPolicy::upperCaseTrajIsOpenedNotSaved()
{
    WebViewPage *page = openLoaded(u"/?lang=en"_s);
    QVERIFY(page);
    click(page, u"trajUpper"_s);
    const QString url = address(u"/files/MOVE.TRAJ"_s);
    WAIT_COMPARE(logged(u"页面加载完成: "_s + url), 1, loadWait);
    QCOMPARE(page->webPage()->url().toString(), url);
    QCOMPARE(logged(u"开始下载文件: "_s), 0);
    QVERIFY(!QFile::exists(m_downloadsBase + u"/BrontaviDownload/MOVE.TRAJ"_s));
}

void TestWebViewPolicy::unsafeSchemesAreBlocked()
{
    const QString home = address(u"/?lang=en"_s);
    WebViewPage *page = openLoaded(u"/?lang=en"_s);
    QVERIFY(page);
    const int loadsBefore = logged(u"开始加载页面: "_s);

    page->webPage()->load(QUrl(u"file:///etc/hostname"_s));
    WAIT_COMPARE(logged(u"Blocked unsafe URL scheme: file"_s, u"warning"_s), 1, loadWait);
    pause(300);
    QCOMPARE(page->webPage()->url().toString(), home);
    QVERIFY(page->isPageLoaded());
    QCOMPARE(logged(u"开始加载页面: "_s), loadsBefore);

    // The engine runs "javascript:" addresses without navigating; the
    // policy refuses them wherever they are put to it.
    QVERIFY(!page->webPage()->acceptNavigationRequest(QUrl(u"javascript:alert(1)"_s),
                                                      QWebEnginePage::NavigationTypeLinkClicked, true));
    QCOMPARE(logged(u"Blocked unsafe URL scheme: javascript"_s, u"warning"_s), 1);
    QCOMPARE(logged(u"即将加载的 URL: javascript"_s), 0);

    // Ordinary navigation goes on.
    click(page, u"page2"_s);
    WAIT_COMPARE(logged(u"页面加载完成: "_s + address(u"/page2"_s)), 1, loadWait);
}

void TestWebViewPolicy::consoleKeepsWarningsAndErrorsFiltered()
{
    WebViewPage *page = openLoaded(u"/console?lang=en"_s);
    QVERIFY(page);
    WAIT_COMPARE(logged(u"WebView Console: plain error without values"_s), 1, loadWait);
    QCOMPARE(logged(u"WebView Console: login failed: user=op&password=[FILTERED]&retry=1"_s), 1);
    QCOMPARE(logged(u"WebView Console: session token=[FILTERED]&secret=[FILTERED]&mode=auto"_s), 1);
    // Log, info and debug messages are not logged at all.
    for (const LogMessage &m : log())
        QVERIFY2(!m.text.contains(u"visible-"_s), qPrintable(m.text));
    QCOMPARE(logged(u"WebView Console: "_s), 3);
}

KESTROVA_GUI_TEST_MAIN(TestWebViewPolicy)
#include "tst_webview_policy.moc"
