// The connection page's load and leave rules without a web engine or
// widgets: loading, the load watchdog, load errors, leaving and page dialogs,
// under a plain core application.

#include "core/connection/connection_page_rules.h"
#include "core/connection/load_error_kind.h"
#include "core/connection/page_downloads.h"
#include "core/connection/script_handlers.h"
#include "support/log_reader.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

QUrl robot(const QString &path)
{
    return QUrl(u"http://10.0.0.3:5613"_s + path);
}

} // namespace

Q_DECLARE_METATYPE(LoadErrorKind::Action)
Q_DECLARE_METATYPE(PageMessage::Kind)

class TestConnectionPageRules : public QObject, protected TestLog
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void loadEvents_data();
    void loadEvents();
    void loadErrors_data();
    void loadErrors();
    void errorKinds_data();
    void errorKinds();
    void droppedRequestsLeaveWhenTheReloadFails_data();
    void droppedRequestsLeaveWhenTheReloadFails();
    void errorWindowHandlesOneError();
    void rendererCrashReloadsOnceThenLeaves();
    void watchdogReloadsAndIsHeldByPageDialogs();
    void pendingLeaveWaitsForActivation();
    void closedRulesChangeNothing();

private:
    // Rules with the page's downloads beside them, as the page has them; the
    // downloads' blob reader never answers.
    ConnectionPageRules *make(ConnectionTimings timings = ConnectionTimings());

    std::unique_ptr<PageDownloads> m_downloads;
    std::unique_ptr<ConnectionPageRules> m_rules;
    struct
    {
        QList<PageMessage> messages;
    } m_rec;
};

void TestConnectionPageRules::init()
{
    m_rules.reset();
    m_downloads.reset();
    m_rec.messages.clear();
    restartLog();
}

ConnectionPageRules *TestConnectionPageRules::make(ConnectionTimings timings)
{
    m_downloads = std::make_unique<PageDownloads>(timings);
    m_downloads->setScriptRunner([](const QString &, std::function<void(const QString &)>) {});
    m_rules = std::make_unique<ConnectionPageRules>(timings);
    m_rules->setNotifier([this](const PageMessage &m) { m_rec.messages.append(m); });
    m_rules->setDownloads(m_downloads.get());
    return m_rules.get();
}

void TestConnectionPageRules::loadEvents_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("watchdog");
    QTest::addColumn<int>("injections");
    QTest::addColumn<int>("closes");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QStringList>("logLines");

    QTest::newRow("start shows the overlay") << QStringList{u"start /"_s} << false << 0.0 << true << 0 << 0
                                             << QString() << QStringList{u"开始加载页面: http://10.0.0.3:5613/"_s};
    QTest::newRow("progress") << QStringList{u"start /"_s, u"progress 45"_s} << false << 0.45 << true << 0 << 0
                              << QString() << QStringList();
    QTest::newRow("stop hides it and injects")
        << QStringList{u"start /"_s, u"progress 100"_s, u"stop /"_s} << true << 1.0 << false << 1 << 0 << QString()
        << QStringList{u"页面加载完成: http://10.0.0.3:5613/"_s, u"iframe-injector.js 已注入到主窗口"_s};
    QTest::newRow("every stop injects again")
        << QStringList{u"start /"_s, u"stop /"_s, u"start /page2"_s, u"stop /page2"_s} << true << 0.0 << false << 2
        << 0 << QString() << QStringList();
    QTest::newRow("port-error page leaves")
        << QStringList{u"start /a/reqPortError"_s, u"stop /a/reqPortError"_s} << true << 0.0 << false << 1 << 1
        << u"Robot connection interrupted: /a/reqPortError"_s
        << QStringList{u"检测到错误页面: /a/reqPortError"_s};
    QTest::newRow("path after the port error stays")
        << QStringList{u"start /reqPortError/x"_s, u"stop /reqPortError/x"_s} << true << 0.0 << false << 1 << 0
        << QString() << QStringList();
    // A robot page answered with an error status and a body has loaded.
    QTest::newRow("HTTP 404 page is a load stop")
        << QStringList{u"start /missing"_s, u"progress 100"_s, u"http404 /missing"_s} << true << 1.0 << false << 1
        << 0 << QString()
        << QStringList{u"页面返回 HTTP 错误状态: 404 Not Found, URL: http://10.0.0.3:5613/missing"_s,
                       u"页面加载完成: http://10.0.0.3:5613/missing"_s};
    QTest::newRow("HTTP 500 port-error page leaves")
        << QStringList{u"start /subPortError"_s, u"http500 /subPortError"_s} << true << 0.0 << false << 1 << 1
        << u"Robot connection interrupted: /subPortError"_s
        << QStringList{u"页面返回 HTTP 错误状态: 500 Internal Server Error"_s, u"检测到错误页面: /subPortError"_s};
    QTest::newRow("cancelled navigation restores the page")
        << QStringList{u"start /"_s, u"progress 100"_s, u"stop /"_s, u"start /file"_s, u"cancel /file"_s} << true
        << 1.0 << false << 1 << 0 << QString() << QStringList();
}

void TestConnectionPageRules::loadEvents()
{
    QFETCH(QStringList, events);
    QFETCH(bool, loaded);
    QFETCH(double, progress);
    QFETCH(bool, watchdog);
    QFETCH(int, injections);
    QFETCH(int, closes);
    QFETCH(QString, bar);
    QFETCH(QStringList, logLines);

    ConnectionPageRules *rules = make();
    QSignalSpy injected(rules, &ConnectionPageRules::frameInjectorRequested);
    QSignalSpy closed(rules, &ConnectionPageRules::closeRequested);
    for (const QString &event : events) {
        const QString kind = event.section(u' ', 0, 0);
        const QString arg = event.section(u' ', 1);
        if (kind == u"start")
            rules->loadStarted(robot(arg));
        else if (kind == u"progress")
            rules->loadProgress(arg.toInt());
        else if (kind == u"stop")
            rules->loadStopped(robot(arg));
        else if (kind.startsWith(u"http"))
            rules->httpErrorPageLoaded(robot(arg), kind.mid(4).toInt());
        else if (kind == u"cancel")
            rules->loadCancelled(robot(arg));
    }
    QCOMPARE(rules->isPageLoaded(), loaded);
    QCOMPARE(rules->loadingProgress(), progress);
    QCOMPARE(rules->isLoadWatchdogRunning(), watchdog);
    QCOMPARE(injected.count(), injections);
    QCOMPARE(closed.count(), closes);
    if (bar.isEmpty()) {
        QVERIFY(m_rec.messages.isEmpty());
    } else {
        QCOMPARE(m_rec.messages.size(), 1);
        QCOMPARE(m_rec.messages.first().text, bar);
        QCOMPARE(m_rec.messages.first().kind, PageMessage::Kind::warning);
    }
    for (const QString &line : logLines)
        QVERIFY2(logged(line) == 1, qPrintable(line));
    // An HTTP error status logs no load error.
    QCOMPARE(logged(u"WebView 加载错误"_s), 0);
}

void TestConnectionPageRules::loadErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("netError");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<PageMessage::Kind>("barType");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("refused") << u"/"_s << -102 << false << true
                             << u"Robot connection interrupted: [CANNOT_CONNECT_TO_HOST] boom"_s << PageMessage::Kind::plain
                             << u"页面加载失败，退出当前页面: [CANNOT_CONNECT_TO_HOST] boom"_s;
    QTest::newRow("timed out") << u"/"_s << -118 << false << true << u"Request timeout, please try again later"_s
                               << PageMessage::Kind::warning << u"请求超时: boom"_s;
    QTest::newRow("aborted leaves") << u"/"_s << -103 << false << true
                                    << u"Robot connection interrupted: [CONNECTION_ABORTED] boom"_s << PageMessage::Kind::plain
                                    << u"WebView 加载错误类型: CONNECTION_ABORTED"_s;
    // No bar: its kind is not looked at.
    QTest::newRow("aborted during a download stays") << u"/"_s << -103 << true << false << QString()
                                                     << PageMessage::Kind::info << u"下载期间忽略 CONNECTION_ABORTED 错误。"_s;
    QTest::newRow("alarm stream stays") << u"/api/alarm_sse"_s << -102 << false << false << QString()
                                        << PageMessage::Kind::info << u"SSE连接错误，忽略处理: boom"_s;
    QTest::newRow("other kinds stay") << u"/"_s << -105 << false << false << QString() << PageMessage::Kind::info
                                      << u"WebView 未知错误: boom"_s;
    // The first time, the page waits for the watchdog's reload.
    QTest::newRow("reset waits for the reload") << u"/"_s << -101 << false << false << QString()
                                                << PageMessage::Kind::info
                                                << u"页面加载失败，等待重新加载: [CONNECTION_RESET] boom"_s;
}

void TestConnectionPageRules::loadErrors()
{
    QFETCH(QString, path);
    QFETCH(int, netError);
    QFETCH(bool, downloading);
    QFETCH(bool, leaves);
    QFETCH(QString, bar);
    QFETCH(PageMessage::Kind, barType);
    QFETCH(QString, logLine);

    ConnectionPageRules *rules = make();
    QSignalSpy closed(rules, &ConnectionPageRules::closeRequested);
    if (downloading) {
        // A download that stays open for the test's span.
        m_downloads->downloadFile({u"blob:http://10.0.0.3:5613/x"_s, u"x.bin"_s});
        QVERIFY(m_downloads->isDownloading());
    }
    rules->loadFailed(robot(path), netError, u"boom"_s);
    QCOMPARE(closed.count(), leaves ? 1 : 0);
    QCOMPARE(logged(logLine), 1);
    QCOMPARE(logged(u"WebView 加载错误: boom, URL: Request(url: "_s + robot(path).toString()), 1);
    if (bar.isEmpty()) {
        QVERIFY(m_rec.messages.isEmpty());
    } else {
        QCOMPARE(m_rec.messages.size(), 1);
        QCOMPARE(m_rec.messages.first().text, bar);
        QCOMPARE(m_rec.messages.first().kind, barType);
        QCOMPARE(m_rec.messages.first().durationMs, barType == PageMessage::Kind::plain ? 3000 : 2000);
    }
}

void TestConnectionPageRules::errorKinds_data()
{
    using A = LoadErrorKind::Action;
    QTest::addColumn<int>("netError");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<A>("action");
    QTest::newRow("connection refused") << -102 << u"CANNOT_CONNECT_TO_HOST"_s << A::leave;
    QTest::newRow("connection failed") << -104 << u"CANNOT_CONNECT_TO_HOST"_s << A::leave;
    QTest::newRow("address unreachable") << -109 << u"SERVER_UNREACHABLE"_s << A::leave;
    QTest::newRow("timed out") << -7 << u"TIMEOUT"_s << A::leaveTimedOut;
    QTest::newRow("connection timed out") << -118 << u"TIMEOUT"_s << A::leaveTimedOut;
    QTest::newRow("connection aborted") << -103 << u"CONNECTION_ABORTED"_s << A::leave;
    QTest::newRow("internet disconnected") << -106 << u"NETWORK_CONNECTION_LOST"_s << A::leave;
    QTest::newRow("network changed") << -21 << u"NETWORK_CONNECTION_LOST"_s << A::leave;
    QTest::newRow("too many redirects") << -310 << u"REDIRECT_FAILED"_s << A::leave;
    QTest::newRow("unsafe redirect") << -311 << u"REDIRECT_FAILED"_s << A::leave;
    QTest::newRow("invalid redirect") << -303 << u"REDIRECT_FAILED"_s << A::leave;
    // The robot's server took the request and dropped it.
    QTest::newRow("connection reset") << -101 << u"CONNECTION_RESET"_s << A::leaveAfterReload;
    QTest::newRow("connection closed") << -100 << u"CONNECTION_CLOSED"_s << A::leaveAfterReload;
    QTest::newRow("answer cut short") << -354 << u"CONNECTION_CLOSED"_s << A::leaveAfterReload;
    QTest::newRow("chunks cut short") << -355 << u"CONNECTION_CLOSED"_s << A::leaveAfterReload;
    QTest::newRow("empty response") << -324 << u"EMPTY_RESPONSE"_s << A::leaveAfterReload;
    QTest::newRow("invalid response") << -320 << u"INVALID_RESPONSE"_s << A::leaveAfterReload;
    QTest::newRow("no HTTP response") << -370 << u"INVALID_RESPONSE"_s << A::leaveAfterReload;
    QTest::newRow("bad chunked encoding") << -321 << u"INVALID_RESPONSE"_s << A::leaveAfterReload;
    QTest::newRow("headers too big") << -325 << u"INVALID_RESPONSE"_s << A::leaveAfterReload;
    QTest::newRow("two content lengths") << -346 << u"INVALID_RESPONSE"_s << A::leaveAfterReload;
    QTest::newRow("headers truncated") << -357 << u"INVALID_RESPONSE"_s << A::leaveAfterReload;
    QTest::newRow("name not resolved stays") << -105 << u"HOST_LOOKUP"_s << A::logOnly;
    QTest::newRow("unsafe port stays") << -312 << u"BAD_URL"_s << A::logOnly;
    QTest::newRow("aborted navigation") << LoadErrorKind::abortedNetError << u"CANCELLED"_s << A::logOnly;
    QTest::newRow("not in the table") << -999 << u"UNKNOWN"_s << A::logOnly;
    QTest::newRow("no net error") << 0 << u"UNKNOWN"_s << A::logOnly;
}

void TestConnectionPageRules::errorKinds()
{
    QFETCH(int, netError);
    QFETCH(QString, kind);
    QFETCH(LoadErrorKind::Action, action);
    const LoadErrorKind result = LoadErrorKind::fromNetError(netError);
    QCOMPARE(result.name(), kind);
    QCOMPARE(result.action(), action);
}

void TestConnectionPageRules::droppedRequestsLeaveWhenTheReloadFails_data()
{
    // Each event: "start", "stop" (a page loaded), "reload" (the load
    // watchdog fires), or a Chromium net error number (the load failed).
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("reloads");
    QTest::newRow("reset twice")
        << QStringList{u"start"_s, u"-101"_s, u"reload"_s, u"start"_s, u"-101"_s}
        << u"Robot connection interrupted: [CONNECTION_RESET] boom"_s << 1;
    QTest::newRow("empty, then invalid")
        << QStringList{u"start"_s, u"-324"_s, u"reload"_s, u"start"_s, u"-370"_s}
        << u"Robot connection interrupted: [INVALID_RESPONSE] boom"_s << 1;
    QTest::newRow("cut short twice")
        << QStringList{u"start"_s, u"-354"_s, u"reload"_s, u"start"_s, u"-354"_s}
        << u"Robot connection interrupted: [CONNECTION_CLOSED] boom"_s << 1;
    QTest::newRow("reset, then refused")
        << QStringList{u"start"_s, u"-101"_s, u"reload"_s, u"start"_s, u"-102"_s}
        << u"Robot connection interrupted: [CANNOT_CONNECT_TO_HOST] boom"_s << 1;
    QTest::newRow("reset once, then the page loads")
        << QStringList{u"start"_s, u"-101"_s, u"reload"_s, u"start"_s, u"stop"_s} << QString() << 1;
    QTest::newRow("a page between two resets")
        << QStringList{u"start"_s, u"-101"_s, u"reload"_s, u"start"_s, u"stop"_s, u"start"_s, u"-101"_s}
        << QString() << 1;
    QTest::newRow("one reset waits for the watchdog")
        << QStringList{u"start"_s, u"-101"_s, u"reload"_s} << QString() << 1;
    QTest::newRow("a reset, then the page keeps failing to load")
        << QStringList{u"start"_s, u"-101"_s, u"reload"_s, u"start"_s, u"reload"_s, u"start"_s, u"-101"_s}
        << u"Robot connection interrupted: [CONNECTION_RESET] boom"_s << 2;
    QTest::newRow("unresolved name stays")
        << QStringList{u"start"_s, u"-105"_s, u"reload"_s, u"start"_s, u"-105"_s} << QString() << 1;
}

void TestConnectionPageRules::droppedRequestsLeaveWhenTheReloadFails()
{
    QFETCH(QStringList, events);
    QFETCH(QString, bar);
    QFETCH(int, reloads);
    ConnectionTimings timings;
    timings.loadTimeoutMs = 100;
    timings.errorWindowMs = 50;
    ConnectionPageRules *rules = make(timings);
    QSignalSpy reloaded(rules, &ConnectionPageRules::reloadRequested);
    QSignalSpy closed(rules, &ConnectionPageRules::closeRequested);
    for (const QString &event : events) {
        if (event == u"start") {
            rules->loadStarted(robot(u"/"_s));
        } else if (event == u"stop") {
            rules->loadStopped(robot(u"/"_s));
        } else if (event == u"reload") {
            // The watchdog fires once the error window has passed.
            const qsizetype before = reloaded.count();
            QTRY_COMPARE(reloaded.count(), before + 1);
            QVERIFY(!rules->isHandlingError());
        } else {
            rules->loadFailed(robot(u"/"_s), event.toInt(), u"boom"_s);
        }
    }
    QCOMPARE(reloaded.count(), reloads);
    QCOMPARE(closed.count(), bar.isEmpty() ? 0 : 1);
    if (bar.isEmpty()) {
        QVERIFY(m_rec.messages.isEmpty());
        QCOMPARE(logged(u"页面加载失败，退出当前页面: "_s), 0);
    } else {
        QCOMPARE(m_rec.messages.size(), 1);
        QCOMPARE(m_rec.messages.first().text, bar);
        QCOMPARE(m_rec.messages.first().kind, PageMessage::Kind::plain);
        QCOMPARE(m_rec.messages.first().durationMs, 3000);
        QCOMPARE(logged(u"页面加载失败，退出当前页面: "_s + bar.section(u": "_s, 1), u"error"_s), 1);
    }
}

void TestConnectionPageRules::errorWindowHandlesOneError()
{
    ConnectionTimings timings;
    timings.errorWindowMs = 200;
    ConnectionPageRules *rules = make(timings);
    rules->appStateChanged(Qt::ApplicationInactive);
    QSignalSpy closed(rules, &ConnectionPageRules::closeRequested);
    rules->loadFailed(robot(u"/"_s), -102, u"first"_s);
    rules->loadFailed(robot(u"/"_s), -102, u"second"_s);
    QVERIFY(rules->isHandlingError());
    QCOMPARE(logged(u"WebView 加载错误: "_s), 2);
    QCOMPARE(logged(u"WebView 加载错误类型: "_s), 1);
    QVERIFY(rules->hasPendingPop());
    QTRY_VERIFY(!rules->isHandlingError());
    rules->loadFailed(robot(u"/"_s), -102, u"third"_s);
    QCOMPARE(logged(u"WebView 加载错误类型: "_s), 2);
    QCOMPARE(closed.count(), 0);
    rules->appStateChanged(Qt::ApplicationActive);
    QCOMPARE(closed.count(), 1);
}

void TestConnectionPageRules::watchdogReloadsAndIsHeldByPageDialogs()
{
    ConnectionTimings timings;
    timings.loadTimeoutMs = 150;
    ConnectionPageRules *rules = make(timings);
    QSignalSpy reloads(rules, &ConnectionPageRules::reloadRequested);
    rules->loadStarted(robot(u"/never"_s));
    QTRY_COMPARE(reloads.count(), 1);
    QCOMPARE(logged(u"WebView 加载超时，尝试刷新页面"_s, u"warning"_s), 1);

    // A dialog the page opens while it loads: no reload while it is open,
    // however long the user takes, and a full new period afterwards.
    rules->loadStarted(robot(u"/never"_s));
    rules->pageDialogOpened();
    QVERIFY(!rules->isLoadWatchdogRunning());
    QTest::qWait(timings.loadTimeoutMs * 3);
    QCOMPARE(reloads.count(), 1);
    rules->loadStarted(robot(u"/never"_s));  // a frame's navigation meanwhile
    QVERIFY(!rules->isLoadWatchdogRunning());
    rules->pageDialogClosed();
    QVERIFY(rules->isLoadWatchdogRunning());
    QTRY_COMPARE(reloads.count(), 2);

    // A dialog on a page that has loaded leaves no watchdog behind.
    rules->loadStarted(robot(u"/"_s));
    rules->pageDialogOpened();
    rules->loadStopped(robot(u"/"_s));
    rules->pageDialogClosed();
    QVERIFY(!rules->isLoadWatchdogRunning());
}

void TestConnectionPageRules::pendingLeaveWaitsForActivation()
{
    ConnectionPageRules *rules = make();
    QSignalSpy closed(rules, &ConnectionPageRules::closeRequested);
    rules->appStateChanged(Qt::ApplicationHidden);
    rules->appStateChanged(Qt::ApplicationSuspended);
    QCOMPARE(logged(u"APP 生命周期状态变化: "_s), 1);
    QCOMPARE(logged(u"APP 生命周期状态变化: hidden"_s), 1);
    rules->requestLeave(u"bye"_s);
    rules->loadFailed(robot(u"/"_s), -102, u"gone"_s);
    rules->requestLeave(u"bye"_s);
    QVERIFY(rules->hasPendingPop());
    QCOMPARE(closed.count(), 0);
    // Nothing is shown while the window is away ...
    QVERIFY(m_rec.messages.isEmpty());
    QCOMPARE(rules->pendingMessages().size(), 2);
    rules->appStateChanged(Qt::ApplicationActive);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!rules->hasPendingPop());
    QCOMPARE(logged(u"APP 生命周期状态变化: resumed"_s), 1);
    // ... and everything, once each and in order, when it is back.
    QCOMPARE(m_rec.messages.size(), 2);
    QCOMPARE(m_rec.messages.at(0).text, u"bye"_s);
    QCOMPARE(m_rec.messages.at(0).kind, PageMessage::Kind::warning);
    QCOMPARE(m_rec.messages.at(1).text, u"Robot connection interrupted: [CANNOT_CONNECT_TO_HOST] gone"_s);
    QCOMPARE(m_rec.messages.at(1).kind, PageMessage::Kind::plain);
    QVERIFY(rules->pendingMessages().isEmpty());
    rules->requestLeave();
    QCOMPARE(closed.count(), 2);
    QCOMPARE(m_rec.messages.size(), 2);
}

void TestConnectionPageRules::rendererCrashReloadsOnceThenLeaves()
{
    ConnectionTimings timings;
    timings.rendererCrashWindowMs = 400;
    ConnectionPageRules *rules = make(timings);
    QSignalSpy reloaded(rules, &ConnectionPageRules::reloadRequested);
    QSignalSpy closed(rules, &ConnectionPageRules::closeRequested);
    rules->rendererCrashed(robot(u"/"_s), u"crashed, exit code 11"_s);
    QCOMPARE(reloaded.count(), 1);
    QCOMPARE(closed.count(), 0);
    QVERIFY(m_rec.messages.isEmpty());
    QCOMPARE(logged(u"WebView 渲染进程崩溃: http://10.0.0.3:5613/ (crashed, exit code 11)，重新加载中..."_s,
                    u"error"_s),
             1);

    // Once the window has passed, a crash is a first one again.
    QTest::qWait(timings.rendererCrashWindowMs + 100);
    rules->rendererCrashed(robot(u"/"_s), u"killed, exit code 9"_s);
    QCOMPARE(reloaded.count(), 2);
    QCOMPARE(closed.count(), 0);

    // A second crash soon after leaves with a word to the user.
    rules->rendererCrashed(robot(u"/"_s), u"crashed, exit code 11"_s);
    QCOMPARE(reloaded.count(), 2);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(logged(u"WebView 渲染进程一分钟内再次崩溃，退出当前页面: http://10.0.0.3:5613/ (crashed, exit code 11)"_s,
                    u"error"_s),
             1);
    QCOMPARE(m_rec.messages.size(), 1);
    QCOMPARE(m_rec.messages.first().text, u"The robot's page crashed again and was closed: crashed, exit code 11"_s);
    QCOMPARE(m_rec.messages.first().kind, PageMessage::Kind::warning);
}

void TestConnectionPageRules::closedRulesChangeNothing()
{
    ConnectionTimings timings;
    timings.loadTimeoutMs = 100;
    ConnectionPageRules *rules = make(timings);
    QSignalSpy reloads(rules, &ConnectionPageRules::reloadRequested);
    QSignalSpy closed(rules, &ConnectionPageRules::closeRequested);
    rules->loadStarted(robot(u"/"_s));
    rules->close();
    m_downloads->close();
    QVERIFY(!rules->isLoadWatchdogRunning());
    rules->loadFailed(robot(u"/"_s), -102, u"late"_s);
    rules->requestLeave();
    ScriptHandlers::dispatch(u"downloadFile"_s, {u"data:,x"_s, u"x.txt"_s}, *m_downloads);
    QTest::qWait(300);
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(logged(u"WebView 加载错误"_s), 0);
    QCOMPARE(logged(u"收到 JS 下载请求"_s), 0);
}

KESTROVA_TEST_MAIN(TestConnectionPageRules, QCoreApplication)
#include "tst_connection_page_rules.moc"
