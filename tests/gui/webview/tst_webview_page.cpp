// The connection page against the simulated robot's web interface on
// loopback, with real Qt WebEngine (run under Xvfb).
//
// Durations the page waits for are shortened per test where a test waits
// for them; everything else runs with the program's own values.

#include "core/download/file_utils.h"
#include "support/log_reader.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/loading_overlay.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/robot_web_profile.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "support/free_port.h"
#include "support/test_platform.h"
#include "support/test_main.h"
#include "support/webview_harness.h"
#include "download_pages.h"
#include "gui/pages/webview/download_progress_bar.h"
#include "gui/pages/webview/page_script_host.h"
#include "core/connection/page_scripts.h"
#include "web_interface.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineView>
#include <QWheelEvent>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
constexpr int loadWait = 20000;

template<typename Condition>
bool waitUntil(Condition condition, int timeoutMs = loadWait)
{
    return waitFor(condition, timeoutMs);
}

// Runs the event loop for `ms` milliseconds.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

#define WAIT_VERIFY(expr, timeout) QVERIFY2(waitUntil([&] { return bool(expr); }, timeout), #expr)
#define WAIT_COMPARE(actual, expected, timeout)                            \
    do {                                                                   \
        waitUntil([&] { return (actual) == (expected); }, timeout);        \
        QCOMPARE(actual, expected);                                        \
    } while (false)

class TestWebViewPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void realDurations();
    void entryLoadAndExitAreLoggedInOrder();
    void settingsReachThePage();
    void mouseIsTouchBelow750_data();
    void mouseIsTouchBelow750();
    void aClickFollowsALink_data();
    void aClickFollowsALink();
    void watchdogReloadsAPageThatNeverFinishes();
    void finishedLoadCancelsTheWatchdog();
    void portErrorPage_data();
    void portErrorPage();
    void refusedConnectionLeavesOnceWithPlainBar();
    void errorsWithinTheWindowLeaveOnce();
    void redirectLoopLeaves();
    void otherErrorsAndTheAlarmStreamStay();
    void robotDataFileIsSavedWhileTheViewStays_data();
    void robotDataFileIsSavedWhileTheViewStays();
    void upperCaseTrajIsOpenedNotSaved();
    void unsafeSchemesAreBlocked();
    void engineDownloadIsSavedByTheClient_data();
    void engineDownloadIsSavedByTheClient();
    void topPageDownloadLinks_data();
    void topPageDownloadLinks();
    void frameDownloads_data();
    void frameDownloads();
    void relayAndInterceptionStaySingle();
    void bridgeWorksFromFirstParseAndAfterReloads();
    void blobReaderKeepsAnyName();
    void blobThatCannotBeReadIsReported();
    void downloadCases_data();
    void downloadCases();
    void slowDownloadShowsProgressAndFolder();
    void httpErrorPageIsALoadedPage_data();
    void httpErrorPageIsALoadedPage();
    void pageDialogsHoldTheWatchdogs_data();
    void pageDialogsHoldTheWatchdogs();
    void consoleKeepsWarningsAndErrorsFiltered();
    void pendingLeaveWaitsForTheActiveApplication_data();
    void pendingLeaveWaitsForTheActiveApplication();
    void titleBarButtons();
    void hungRendererIsTerminatedAndReloaded();

private:
    QString address(const QString &pathAndQuery) const;
    WebViewPage *open(const QString &url, const QString &version = u"7.6.0"_s,
                      const WebViewTimings &timings = WebViewTimings());
    WebViewPage *openLoaded(const QString &pathAndQuery, const QString &version = u"7.6.0"_s,
                            const WebViewTimings &timings = WebViewTimings());
    // Clicks the element with `id` in the page's main frame from a script.
    void click(WebViewPage *page, const QString &id);
    // Clicks the element with `id` with the mouse, as a user does.
    void userClick(WebViewPage *page, const QString &id);
    static QVariant evaluate(WebViewPage *page, const QString &script) { return WebViewHarness::evaluate(page, script); }
    void setApplicationActive(bool active);
    IconButton *button(WebViewPage *page, const QString &name);

    // The log since the test started.
    const QList<LogMessage> &log();
    int logged(const QString &prefix, const QString &level = {});
    int indexOf(const QString &prefix, int from = 0);
    QString downloadsBase() const { return m_downloadsBase; }
    // The saved file's bytes; empty when there is none.
    QByteArray saved(const QString &relativePath) const;
    // Files in one download sub-folder.
    QStringList savedNames(const QString &subFolder) const;
    // Calls of the page's bridge that reached the host so far.
    QList<QPair<QString, QVariantList>> &hostCalls(WebViewPage *page);
    QList<QPair<QString, QVariantList>> m_hostCalls;

    std::unique_ptr<WebInterface> m_robot;
    WebViewHarness m_view;
    AppFrame *m_frame = nullptr;
    Page *m_home = nullptr;
    std::unique_ptr<LogReader> m_reader;
    QList<LogMessage> m_log;
    QString m_downloadsBase;
    bool m_madeInactive = false;
};

void TestWebViewPage::initTestCase()
{
    m_robot = std::make_unique<WebInterface>();
    QString error;
    QVERIFY2(m_robot->listen(QHostAddress::LocalHost, 0, 0, &error), qPrintable(error));
    // No XDG downloads folder in the test's home: files go to ~/Downloads.
    QVERIFY(QDir::home().mkpath(u"Downloads"_s));
    m_downloadsBase = FileUtils::getDefaultDestinationDirectory().result();
    QVERIFY(m_downloadsBase.endsWith(u"/Downloads"_s));
}

void TestWebViewPage::init()
{
    m_reader = std::make_unique<LogReader>();
    m_log.clear();
    m_hostCalls.clear();
    QVERIFY(m_view.show(QSize(1024, 700)));
    m_frame = m_view.frame();
    m_home = m_view.home();
}

void TestWebViewPage::cleanup()
{
    if (m_madeInactive)
        setApplicationActive(true);
    m_view.reset();
    m_frame = nullptr;
    m_home = nullptr;
    QDir(m_downloadsBase).removeRecursively();
    QDir().mkpath(m_downloadsBase);
}

QString TestWebViewPage::address(const QString &pathAndQuery) const
{
    return u"http://127.0.0.1:%1%2"_s.arg(m_robot->port()).arg(pathAndQuery);
}

WebViewPage *TestWebViewPage::open(const QString &url, const QString &version, const WebViewTimings &timings)
{
    return m_view.open(new WebViewPage(url, version, timings));
}

WebViewPage *TestWebViewPage::openLoaded(const QString &pathAndQuery, const QString &version,
                                         const WebViewTimings &timings)
{
    return m_view.openLoaded(new WebViewPage(address(pathAndQuery), version, timings), loadWait);
}

void TestWebViewPage::click(WebViewPage *page, const QString &id)
{
    page->webPage()->runJavaScript(u"document.getElementById('%1').click()"_s.arg(id));
}

void TestWebViewPage::userClick(WebViewPage *page, const QString &id)
{
    const QVariantList box = evaluate(page, u"(() => { const r = document.getElementById('%1')"
                                            ".getBoundingClientRect(); return [r.x + r.width / 2, "
                                            "r.y + r.height / 2]; })()"_s.arg(id))
                                 .toList();
    QCOMPARE(box.size(), 2);
    const QPoint at(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble()));
    QTest::mouseClick(page->webView()->focusProxy(), Qt::LeftButton, {}, at);
}

void TestWebViewPage::setApplicationActive(bool active)
{
    // The signal the page observes; the platform sends it when the window
    // gains or loses the focus.
    m_madeInactive = !active;
    Q_EMIT qGuiApp->applicationStateChanged(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
}

IconButton *TestWebViewPage::button(WebViewPage *page, const QString &name)
{
    return page->findChild<IconButton *>(name);
}

const QList<LogMessage> &TestWebViewPage::log()
{
    m_log += m_reader->take();
    return m_log;
}

int TestWebViewPage::logged(const QString &prefix, const QString &level)
{
    return LogReader::count(log(), prefix, level);
}

int TestWebViewPage::indexOf(const QString &prefix, int from)
{
    const QList<LogMessage> &all = log();
    for (int i = from; i < all.size(); ++i) {
        if (all.at(i).text.startsWith(prefix))
            return i;
    }
    return -1;
}

QByteArray TestWebViewPage::saved(const QString &relativePath) const
{
    QFile file(m_downloadsBase + u"/"_s + relativePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList TestWebViewPage::savedNames(const QString &subFolder) const
{
    return QDir(m_downloadsBase + u"/"_s + subFolder).entryList(QDir::Files);
}

QList<QPair<QString, QVariantList>> &TestWebViewPage::hostCalls(WebViewPage *page)
{
    auto *host = page->webPage()->findChild<PageScriptHost *>();
    if (host && !host->property("recorded").toBool()) {
        host->setProperty("recorded", true);
        connect(host, &PageScriptHost::called, this,
                [this](const QString &handler, const QVariantList &args) { m_hostCalls.append({handler, args}); });
    }
    return m_hostCalls;
}

void TestWebViewPage::realDurations()
{
    const WebViewTimings program;
    QCOMPARE(program.loadTimeoutMs, 10000);
    QCOMPARE(program.errorWindowMs, 2000);
    QCOMPARE(program.downloadSettleMs, 500);
}

void TestWebViewPage::entryLoadAndExitAreLoggedInOrder()
{
    const QString url = address(u"/?lang=en"_s);
    WebViewPage *page = open(url);
    QVERIFY(page->isWebViewReady());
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

void TestWebViewPage::settingsReachThePage()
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

void TestWebViewPage::mouseIsTouchBelow750_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("touch");
    QTest::newRow("7.4.2 gets touch") << u"7.4.2"_s << true;
    QTest::newRow("hand entry v0.0.0.0 gets touch") << u"v0.0.0.0"_s << true;
    QTest::newRow("7.5.0 gets the mouse") << u"7.5.0"_s << false;
}

void TestWebViewPage::mouseIsTouchBelow750()
{
    QFETCH(QString, version);
    QFETCH(bool, touch);
    WebViewPage *page = openLoaded(u"/touch?lang=en"_s, version);
    QVERIFY(page);
    QCOMPARE(page->emulatesTouch(), touch);

    // Clicks until the page has seen one (its compositor may still be
    // starting when the load is reported).
    QStringList seen;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000) {
        QTest::mouseClick(page->webView()->focusProxy(), Qt::LeftButton, {}, QPoint(300, 200));
        pause(300);
        seen = evaluate(page, u"window.inputLog"_s).toStringList();
        if (seen.contains(u"touchend"_s) || seen.contains(u"pointerdown:mouse"_s))
            break;
    }
    if (touch) {
        QVERIFY2(seen.contains(u"pointerdown:touch"_s), qPrintable(seen.join(u", "_s)));
        QVERIFY(seen.contains(u"touchstart"_s));
        QVERIFY(!seen.contains(u"pointerdown:mouse"_s));
    } else {
        QVERIFY2(seen.contains(u"pointerdown:mouse"_s), qPrintable(seen.join(u", "_s)));
        QVERIFY(!seen.contains(u"touchstart"_s));
        QVERIFY(!seen.contains(u"pointerdown:touch"_s));
    }
}

void TestWebViewPage::aClickFollowsALink_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("as touch (7.4.2)") << u"7.4.2"_s;
    QTest::newRow("as mouse (7.6.0)") << u"7.6.0"_s;
}

// A click on a link follows it, whether the mouse reaches the page as a
// mouse or as touch: the touch lands where the mouse is.
void TestWebViewPage::aClickFollowsALink()
{
    QFETCH(QString, version);
    WebViewPage *page = openLoaded(u"/?lang=en"_s, version);
    QVERIFY(page);
    // Clicks until the page has moved on (its compositor may still be
    // starting when the load is reported).
    const int before = m_robot->requestCount(u"/page2"_s);
    QElapsedTimer waited;
    waited.start();
    while (m_robot->requestCount(u"/page2"_s) == before && waited.elapsed() < 15000) {
        userClick(page, u"page2"_s);
        pause(500);
    }
    WAIT_VERIFY(page->webPage()->url().path() == u"/page2"_s, loadWait);
    QCOMPARE(m_robot->requestCount(u"/page2"_s), before + 1);
}

void TestWebViewPage::watchdogReloadsAPageThatNeverFinishes()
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

void TestWebViewPage::finishedLoadCancelsTheWatchdog()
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

void TestWebViewPage::portErrorPage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("subPortError") << u"/subPortError"_s << true;
    QTest::newRow("reqPortError") << u"/reqPortError"_s << true;
    QTest::newRow("more after reqPortError") << u"/reqPortError/detail"_s << false;
}

void TestWebViewPage::portErrorPage()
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

void TestWebViewPage::refusedConnectionLeavesOnceWithPlainBar()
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

void TestWebViewPage::errorsWithinTheWindowLeaveOnce()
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

void TestWebViewPage::redirectLoopLeaves()
{
    WebViewPage *page = open(address(u"/redirect-loop?lang=en"_s));
    QSignalSpy closed(page, &Page::closed);
    WAIT_COMPARE(closed.count(), 1, loadWait);
    QCOMPARE(m_frame->snackBars()->currentText(),
             u"Robot connection interrupted: [REDIRECT_FAILED] net::ERR_TOO_MANY_REDIRECTS"_s);
}

void TestWebViewPage::otherErrorsAndTheAlarmStreamStay()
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
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
    connect(&mute, &QTcpServer::newConnection, this, [&mute] {
        QTcpSocket *socket = mute.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->close(); });
    });
    page->webPage()->load(QUrl(u"http://127.0.0.1:%1/mute"_s.arg(mute.serverPort())));
    WAIT_COMPARE(logged(u"WebView 未知错误: "_s, u"error"_s), 1, loadWait);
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

void TestWebViewPage::robotDataFileIsSavedWhileTheViewStays_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("savedAs");
    QTest::newRow("brontavi_data") << u"brontaviData"_s << u"BrontaviBackup/backup.brontavi_data"_s;
    QTest::newRow("brontavi_image") << u"brontaviImage"_s << u"BrontaviBackup/system.brontavi_image"_s;
    QTest::newRow("path") << u"path"_s << u"BrontaviDownload/weld.path"_s;
    QTest::newRow("traj") << u"traj"_s << u"BrontaviDownload/move.traj"_s;
}

void TestWebViewPage::robotDataFileIsSavedWhileTheViewStays()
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

void TestWebViewPage::upperCaseTrajIsOpenedNotSaved()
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

void TestWebViewPage::unsafeSchemesAreBlocked()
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

void TestWebViewPage::engineDownloadIsSavedByTheClient_data()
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

void TestWebViewPage::engineDownloadIsSavedByTheClient()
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

void TestWebViewPage::topPageDownloadLinks_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("byUser");
    QTest::addColumn<QString>("name");
    QTest::newRow("script click()") << u"httpLink"_s << false << u"notes.bin"_s;
    QTest::newRow("user click") << u"httpLink"_s << true << u"notes.bin"_s;
    QTest::newRow("user click on an element inside the link") << u"icon"_s << true << u"icon.bin"_s;
    QTest::newRow("link without the attribute is followed") << u"plainLink"_s << true << QString();
}

void TestWebViewPage::topPageDownloadLinks()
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
// file: blob content is read in the frame that owns it and relayed up.
void TestWebViewPage::frameDownloads_data()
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
        << u"same.bin"_s << DownloadPages::patternBytes(100000) << u"blobToBase64Handler"_s;
    QTest::newRow("same-origin frame, data link")
        << sameFrame + u".postMessage({command: 'clickDataLink'}, '*')"_s << u"frame-data.bin"_s << frameData
        << u"downloadFile"_s;
    QTest::newRow("other-origin frame, data link")
        << otherFrame + u".postMessage({command: 'clickDataLink'}, '*')"_s << u"frame-data.bin"_s << frameData
        << u"downloadFile"_s;
    QTest::newRow("other-origin frame, blob")
        << otherFrame + u".postMessage({command: 'offerBlob', name: 'other.bin', size: 70001}, '*')"_s
        << u"other.bin"_s << DownloadPages::patternBytes(70001) << u"blobToBase64Handler"_s;
    QTest::newRow("nested frame, data link")
        << outerFrame
               + u".postMessage({command: 'forward', frame: 'innerFrame', message: {command: 'clickDataLink'}}, '*')"_s
        << u"frame-data.bin"_s << frameData << u"downloadFile"_s;
    QTest::newRow("nested frame, blob")
        << outerFrame
               + u".postMessage({command: 'forward', frame: 'innerFrame', message: {command: 'offerBlob', "
                 "name: 'nested.bin', size: 4096}}, '*')"_s
        << u"nested.bin"_s << DownloadPages::patternBytes(4096) << u"blobToBase64Handler"_s;
}

void TestWebViewPage::frameDownloads()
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
        QCOMPARE(args.size(), 3);
        QCOMPARE(QByteArray::fromBase64(args.at(0).toString().toLatin1()), bytes);
        QCOMPARE(args.at(1).toString(), u"application/octet-stream"_s);
        QCOMPARE(args.at(2).toString(), name);
        // One tagged message reached the top window.
        QCOMPARE(evaluate(page, u"window.base64Messages"_s).toInt(), 1);
        QCOMPARE(logged(u"收到 blob base64 数据，MIME: application/octet-stream, 文件名: "_s + name), 1);
    }
    if (command.startsWith(u"document.getElementById('sameFrame')"_s) && handler != u"downloadFile") {
        // The blob was read once, though the frame holds two interceptors.
        QCOMPARE(evaluate(page, u"document.getElementById('sameFrame').contentWindow.blobFetches"_s).toInt(), 1);
    }
    QCOMPARE(page->webPage()->url().toString(), address(u"/dl/"_s));
}

void TestWebViewPage::relayAndInterceptionStaySingle()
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
    QCOMPARE(calls.at(1).first, u"blobToBase64Handler"_s);
    QCOMPARE(evaluate(page, u"window.urlMessages"_s).toInt(), 1);
    QCOMPARE(evaluate(page, u"window.base64Messages"_s).toInt(), 1);
    QCOMPARE(evaluate(page, u"document.getElementById('sameFrame').contentWindow.blobFetches"_s).toInt(), 1);
    WAIT_COMPARE(saved(u"BrontaviDownload/once.bin"_s), DownloadPages::patternBytes(1000), loadWait);
}

void TestWebViewPage::bridgeWorksFromFirstParseAndAfterReloads()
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

void TestWebViewPage::blobReaderKeepsAnyName()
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

void TestWebViewPage::blobThatCannotBeReadIsReported()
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
void TestWebViewPage::downloadCases_data()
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
    QTest::newRow("404 gives the exact error bar")
        << u"script"_s << u"kestrovaBridge.callHandler('downloadFile', location.origin + '/dl/missing/x.bin', 'x.bin')"_s
        << QStringList() << QList<QByteArray>()
        << QRegularExpression::escape(u"下载过程中发生错误: DownloadException(code: 404, message: 下载失败，状态码: 404)"_s);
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

void TestWebViewPage::downloadCases()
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

void TestWebViewPage::slowDownloadShowsProgressAndFolder()
{
    TestPlatform platform;
    // A robot that sends half a file and then waits.
    QTcpServer slow;
    QVERIFY(slow.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> clients;
    const QByteArray body(300000, 'p');
    connect(&slow, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = slow.nextPendingConnection();
        clients.append(socket);
        connect(socket, &QTcpSocket::readyRead, socket, [socket, &body] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n");
            socket->write(body.left(100000));
        });
    });
    WebViewTimings timings;
    timings.progressDelayMs = 300;
    WebViewPage *page = openLoaded(u"/dl/"_s, u"7.6.0"_s, timings);
    QVERIFY(page);
    page->webPage()->runJavaScript(
        u"kestrovaBridge.callHandler('downloadFile', 'http://127.0.0.1:%1/slow.bin', 'slow.bin')"_s.arg(slow.serverPort()));
    DownloadProgressBar *progress = page->downloadProgress();
    WAIT_VERIFY(progress->isVisible(), loadWait);
    WAIT_COMPARE(progress->text(), u"Downloading: 97.7 KB / 293.0 KB"_s, loadWait);
    // It has a row of its own: the robot's page is not covered.
    const QRect view(page->webView()->mapTo(page, QPoint(0, 0)), page->webView()->size());
    QVERIFY(!progress->geometry().intersects(view));
    QCOMPARE(clients.size(), 1);
    clients.first()->write(body.mid(100000));
    WAIT_VERIFY(!progress->isVisible(), loadWait);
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

void TestWebViewPage::httpErrorPageIsALoadedPage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("404 with a body") << u"/status/404/page"_s << u"404 Not Found"_s << false;
    QTest::newRow("500 with a body") << u"/status/500/page"_s << u"500 Internal Server Error"_s << false;
    QTest::newRow("port-error page with status 503") << u"/status/503/subPortError"_s << u"503 Service Unavailable"_s
                                                      << true;
}

void TestWebViewPage::httpErrorPageIsALoadedPage()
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

void TestWebViewPage::pageDialogsHoldTheWatchdogs_data()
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

void TestWebViewPage::pageDialogsHoldTheWatchdogs()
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

void TestWebViewPage::consoleKeepsWarningsAndErrorsFiltered()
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

void TestWebViewPage::pendingLeaveWaitsForTheActiveApplication_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("bar");
    QTest::newRow("without message") << u"backToList"_s << QString();
    QTest::newRow("port error with warning") << u"reqPortError"_s << u"Robot connection interrupted: /reqPortError"_s;
}

void TestWebViewPage::pendingLeaveWaitsForTheActiveApplication()
{
    QFETCH(QString, trigger);
    QFETCH(QString, bar);
    WebViewPage *page = openLoaded(u"/?lang=en"_s);
    QVERIFY(page);
    QSignalSpy closed(page, &Page::closed);

    setApplicationActive(false);
    QVERIFY(!page->isAppActive());
    QCOMPARE(logged(u"APP 生命周期状态变化: inactive"_s), 1);
    if (trigger == u"backToList")
        button(page, u"backToListButton"_s)->click();
    else
        click(page, trigger);
    WAIT_VERIFY(page->hasPendingPop(), loadWait);
    // The message shows at once; the page waits.
    if (!bar.isEmpty())
        QCOMPARE(m_frame->snackBars()->currentText(), bar);
    pause(500);
    QVERIFY(page->isMounted());
    QCOMPARE(closed.count(), 0);

    // Another background state changes nothing.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(logged(u"APP 生命周期状态变化: "_s), 1);

    setApplicationActive(true);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    QCOMPARE(logged(u"APP 生命周期状态变化: resumed"_s), 1);
}

void TestWebViewPage::titleBarButtons()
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

    // The log viewer opens through its route, while the application is active.
    PageStack *stack = m_frame->pageStack();
    stack->registerRoute(u"/logViewer"_s, [] { return new Page; });
    setApplicationActive(false);
    button(page, u"logViewerButton"_s)->click();
    QCOMPARE(stack->top(), page);
    setApplicationActive(true);
    button(page, u"logViewerButton"_s)->click();
    QCOMPARE(logged(u"用户查看日志"_s), 2);
    QVERIFY(stack->top() != page);
    QVERIFY(stack->pop());
    QCOMPARE(stack->top(), page);

    // Back without history leaves the page.
    QVERIFY(!page->webPage()->history()->canGoBack());
    button(page, u"backButton"_s)->click();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(logged(u"用户点击后退按钮，退出当前页面"_s), 1);
    // The button's line comes before the page's exit line.
    QVERIFY(indexOf(u"用户点击后退按钮，退出当前页面"_s) < indexOf(u"离开连接页面"_s));
}

void TestWebViewPage::hungRendererIsTerminatedAndReloaded()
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

KESTROVA_TEST_MAIN(TestWebViewPage, QApplication)
#include "tst_webview_page.moc"
