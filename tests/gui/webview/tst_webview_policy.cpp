// The connection page's own rules for what it shows: the profile's settings
// (user agent, no new windows, no developer tools, no zoom), the navigation
// policy for addresses (unsafe schemes, data-file endings) and the page's
// console messages in the log,
// with real Qt WebEngine against the simulated robot's web interface on
// loopback (run under Xvfb). Durations the page waits for are shortened per
// test where a test waits for them; everything else runs with the
// program's own values.

#include "gui/pages/webview/loading_overlay.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/robot_web_profile.h"
#include "gui/support/gui_test_main.h"
#include "support/webview_page_test.h"
#include "web_interface.h"

#include <QAction>
#include <QDesktopServices>
#include <QWebEngineSettings>
#include <QWindow>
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
    void otherSchemesAreRefusedAndNothingIsLaunched_data();
    void otherSchemesAreRefusedAndNothingIsLaunched();
    void newWindowsOpenNothing_data();
    void newWindowsOpenNothing();
    void permissionRequestsAreDenied_data();
    void permissionRequestsAreDenied();
    void consoleKeepsWarningsAndErrorsFiltered();
};

namespace {

// Stands in for the system's URL opener: every address the program would
// hand to it (xdg-open, the Windows shell) arrives here instead.
class LaunchCatcher : public QObject
{
    Q_OBJECT

public:
    explicit LaunchCatcher(const QStringList &schemes)
        : m_schemes(schemes)
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "launch");
    }
    ~LaunchCatcher() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> launched;

public Q_SLOTS:
    void launch(const QUrl &url) { launched.append(url); }

private:
    QStringList m_schemes;
};

} // namespace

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

void TestWebViewPolicy::otherSchemesAreRefusedAndNothingIsLaunched_data()
{
    QTest::addColumn<QString>("how");     // "click": a user's click on the link; "script": location.href
    QTest::addColumn<QString>("target");  // the link's id, or the address
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("warnings");  // 0: the engine refuses it before anyone is asked; -1: followed
    QTest::newRow("mailto: link") << u"click"_s << u"mailto"_s << u"mailto"_s << 1;
    QTest::newRow("ms-settings: link") << u"click"_s << u"settings"_s << u"ms-settings"_s << 1;
    QTest::newRow("a program's own scheme") << u"click"_s << u"custom"_s << u"kestrova-evil"_s << 1;
    QTest::newRow("ftp: link") << u"click"_s << u"ftp"_s << u"ftp"_s << 1;
    QTest::newRow("file: link of a web page") << u"click"_s << u"file"_s << u"file"_s << 0;
    QTest::newRow("a program's own scheme from a script") << u"script"_s << u"kestrova-evil://scripted"_s
                                                          << u"kestrova-evil"_s << 1;
    QTest::newRow("search-ms: from a script") << u"script"_s << u"search-ms:query=robot&crumb=location:\\\\host\\share"_s
                                              << u"search-ms"_s << 1;
    QTest::newRow("about:blank is followed") << u"click"_s << u"aboutBlank"_s << u"about"_s << -1;
}

// Only http, https, data, blob and about:blank navigate; a link or a
// script's navigation to any other scheme is refused with a warning, the
// page stays where it is, and nothing reaches the system's URL opener.
// (about:blank is followed, as before.)
void TestWebViewPolicy::otherSchemesAreRefusedAndNothingIsLaunched()
{
    QFETCH(QString, how);
    QFETCH(QString, target);
    QFETCH(QString, scheme);
    QFETCH(int, warnings);
    LaunchCatcher catcher({u"mailto"_s, u"ms-settings"_s, u"kestrova-evil"_s, u"ftp"_s, u"file"_s, u"search-ms"_s});
    const QString home = address(u"/hostile/schemes?lang=en"_s);
    WebViewPage *page = openLoaded(u"/hostile/schemes?lang=en"_s);
    QVERIFY(page);
    QCOMPARE(page->webPage()->settings()->unknownUrlSchemePolicy(), QWebEngineSettings::DisallowUnknownUrlSchemes);
    const int loads = logged(u"开始加载页面: "_s);
    if (how == u"click")
        userClick(page, target);
    else
        QCOMPARE(evaluate(page, u"goTo('%1')"_s.arg(target)).toBool(), true);
    if (warnings < 0) {
        WAIT_COMPARE(page->webPage()->url().toString(), u"about:blank"_s, loadWait);
        WAIT_VERIFY(page->isPageLoaded(), loadWait);
        QCOMPARE(logged(u"Blocked unsafe URL scheme"_s), 0);
        QCOMPARE(catcher.launched, QList<QUrl>());
        return;
    }
    if (warnings > 0)
        WAIT_COMPARE(logged(u"Blocked unsafe URL scheme: "_s + scheme, u"warning"_s), warnings, loadWait);
    else
        pause(1000);  // given time to be followed or launched
    pause(1000);
    QCOMPARE(catcher.launched, QList<QUrl>());
    QCOMPARE(logged(u"Blocked unsafe URL scheme: "_s), warnings);
    QCOMPARE(logged(u"即将加载的 URL: "_s + scheme), 0);
    QCOMPARE(page->webPage()->url().toString(), home);
    QVERIFY(page->isPageLoaded());
    QVERIFY(!page->overlay()->isVisible());
    QCOMPARE(logged(u"开始加载页面: "_s), loads);
    QCOMPARE(logged(u"WebView 加载错误"_s), 0);
}

void TestWebViewPolicy::newWindowsOpenNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a link with target=_blank, clicked") << u"blank"_s;
    QTest::newRow("window.open() on a click") << u"open"_s;
}

// Kept as it was, on purpose: a page's new window opens nothing (no second
// window, no other program), and the page stays; the refusal is logged once.
void TestWebViewPolicy::newWindowsOpenNothing()
{
    QFETCH(QString, how);
    LaunchCatcher catcher({u"http"_s, u"https"_s});
    const QString home = address(u"/hostile/schemes?lang=en"_s);
    WebViewPage *page = openLoaded(u"/hostile/schemes?lang=en"_s);
    QVERIFY(page);
    const int page2 = m_robot->requestCount(u"/page2"_s);
    const auto visibleWindows = [] {
        int visible = 0;
        for (const QWindow *window : QGuiApplication::topLevelWindows())
            visible += window->isVisible() ? 1 : 0;
        return visible;
    };
    const int windows = visibleWindows();
    for (int i = 0; i < 2; ++i) {
        if (how == u"blank") {
            userClick(page, u"blank"_s);
        } else {
            evaluate(page, u"window.onPad = () => report('opened', openWindow('/page2')); true"_s);
            userClick(page, u"pad"_s);
        }
        WAIT_COMPARE(logged(u"已拒绝页面的请求: new window, 来源: "_s + address(QString())), 1, loadWait);
    }
    pause(500);
    QCOMPARE(m_robot->requestCount(u"/page2"_s), page2);
    QCOMPARE(page->webPage()->url().toString(), home);
    QCOMPARE(catcher.launched, QList<QUrl>());
    QCOMPARE(visibleWindows(), windows);
}

void TestWebViewPolicy::permissionRequestsAreDenied_data()
{
    QTest::addColumn<QString>("kind");      // what the page asks for
    QTest::addColumn<QString>("logged");    // the kind in the log line
    QTest::addColumn<QString>("answer");    // what the page was told
    QTest::newRow("geolocation") << u"geolocation"_s << u"geolocation"_s << u"denied"_s;
    QTest::newRow("notifications") << u"notifications"_s << u"notifications"_s << u"denied"_s;
    // Full screen is refused by the engine itself (the page's settings do
    // not support it); camera, microphone and screen capture need a device
    // and pointer lock a focused desktop window, which the test machine does
    // not have: the same handler answers them (PagePermissions).
}

// Asked twice: denied both times, logged once.
void TestWebViewPolicy::permissionRequestsAreDenied()
{
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    QFETCH(QString, answer);
    WebViewPage *page = openLoaded(u"/hostile/permissions?lang=en"_s);
    QVERIFY(page);
    for (int i = 1; i <= 2; ++i) {
        QCOMPARE(evaluate(page, u"request('%1')"_s.arg(kind)).toBool(), true);
        WAIT_COMPARE(evaluate(page, u"window.answers.length"_s).toInt(), i, loadWait);
    }
    QCOMPARE(evaluate(page, u"window.answers.join(',')"_s).toString(),
             u"%1=%2,%1=%2"_s.arg(kind, answer));
    QCOMPARE(this->logged(u"已拒绝页面的请求: "_s + logged + u", 来源: "_s + address(QString()), u"warning"_s), 1);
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
