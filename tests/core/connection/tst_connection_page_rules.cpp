// The connection page's rules without a web engine or widgets: loading, the
// load watchdog, load errors, leaving, page dialogs, the download decisions
// and the page scripts' texts, under a plain core application.

#include "core/connection/connection_page_rules.h"
#include "core/connection/load_error_kind.h"
#include "core/connection/page_scripts.h"
#include "core/download/file_utils.h"
#include "support/log_reader.h"
#include "support/test_http_server.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

QUrl robot(const QString &path)
{
    return QUrl(u"http://10.0.0.3:5613"_s + path);
}

// One recorded outcome of the rules.
struct Recorder
{
    QList<PageMessage> messages;
    QStringList scripts;
    std::function<void(const QString &)> lastDone;
};

} // namespace

Q_DECLARE_METATYPE(LoadErrorKind::Action)

class TestConnectionPageRules : public QObject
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
    void errorWindowHandlesOneError();
    void watchdogReloadsAndIsHeldByPageDialogs();
    void pendingLeaveWaitsForActivation();
    void closedRulesChangeNothing();
    void engineBlobDownloadRunsTheReader_data();
    void engineBlobDownloadRunsTheReader();
    void handlerArgumentsAreChecked_data();
    void handlerArgumentsAreChecked();
    void consoleLogIsBounded();
    void slowDownloadShowsProgress();

    void literalEscaping_data();
    void literalEscaping();
    void blobReaderFillsOnePass();
    void scriptsHoldTheirContract();

private:
    ConnectionPageRules *make(ConnectionTimings timings = ConnectionTimings());
    int logged(const QString &prefix, const QString &level = {});

    std::unique_ptr<ConnectionPageRules> m_rules;
    Recorder m_rec;
    std::unique_ptr<LogReader> m_reader;
    QList<LogMessage> m_log;
};

void TestConnectionPageRules::init()
{
    m_rules.reset();
    m_rec = Recorder();
    m_reader = std::make_unique<LogReader>();
    m_log.clear();
}

ConnectionPageRules *TestConnectionPageRules::make(ConnectionTimings timings)
{
    m_rules = std::make_unique<ConnectionPageRules>(timings);
    m_rules->setNotifier([this](const PageMessage &m) { m_rec.messages.append(m); });
    m_rules->setScriptRunner([this](const QString &script, std::function<void(const QString &)> done) {
        m_rec.scripts.append(script);
        m_rec.lastDone = std::move(done);
    });
    return m_rules.get();
}

int TestConnectionPageRules::logged(const QString &prefix, const QString &level)
{
    m_log += m_reader->take();
    return LogReader::count(m_log, prefix, level);
}

// Each row: a sequence of reports; the state and signals after them.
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
        QCOMPARE(m_rec.messages.first().type, u"warning"_s);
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
    QTest::addColumn<QString>("barType");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("refused") << u"/"_s << -102 << false << true
                             << u"Robot connection interrupted: [CANNOT_CONNECT_TO_HOST] boom"_s << u"plain"_s
                             << u"页面加载失败，退出当前页面: [CANNOT_CONNECT_TO_HOST] boom"_s;
    QTest::newRow("timed out") << u"/"_s << -118 << false << true << u"Request timeout, please try again later"_s
                               << u"warning"_s << u"请求超时: boom"_s;
    QTest::newRow("aborted leaves") << u"/"_s << -103 << false << true
                                    << u"Robot connection interrupted: [CONNECTION_ABORTED] boom"_s << u"plain"_s
                                    << u"WebView 加载错误类型: CONNECTION_ABORTED"_s;
    QTest::newRow("aborted during a download stays") << u"/"_s << -103 << true << false << QString() << QString()
                                                     << u"下载期间忽略 CONNECTION_ABORTED 错误。"_s;
    QTest::newRow("alarm stream stays") << u"/api/alarm_sse"_s << -102 << false << false << QString() << QString()
                                        << u"SSE连接错误，忽略处理: boom"_s;
    QTest::newRow("other kinds stay") << u"/"_s << -105 << false << false << QString() << QString()
                                      << u"WebView 未知错误: boom"_s;
}

void TestConnectionPageRules::loadErrors()
{
    QFETCH(QString, path);
    QFETCH(int, netError);
    QFETCH(bool, downloading);
    QFETCH(bool, leaves);
    QFETCH(QString, bar);
    QFETCH(QString, barType);
    QFETCH(QString, logLine);

    ConnectionPageRules *rules = make();
    QSignalSpy closed(rules, &ConnectionPageRules::closeRequested);
    if (downloading) {
        // A download that stays open for the test's span.
        rules->handleScriptCall(u"downloadFile"_s, {u"blob:http://10.0.0.3:5613/x"_s, u"x.bin"_s});
        QVERIFY(rules->isDownloading());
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
        QCOMPARE(m_rec.messages.first().type, barType);
        QCOMPARE(m_rec.messages.first().durationMs, barType == u"plain" ? 3000 : 2000);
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
    QTest::newRow("connection reset stays") << -101 << u"CONNECTION_RESET"_s << A::logOnly;
    QTest::newRow("name not resolved stays") << -105 << u"HOST_LOOKUP"_s << A::logOnly;
    QTest::newRow("empty response stays") << -324 << u"BAD_SERVER_RESPONSE"_s << A::logOnly;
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
    rules->appStateChanged(Qt::ApplicationInactive);
    rules->appStateChanged(Qt::ApplicationHidden);
    QCOMPARE(logged(u"APP 生命周期状态变化: "_s), 1);
    rules->requestLeave(u"bye"_s);
    QVERIFY(rules->hasPendingPop());
    QCOMPARE(closed.count(), 0);
    // The message shows at once.
    QCOMPARE(m_rec.messages.size(), 1);
    rules->appStateChanged(Qt::ApplicationActive);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!rules->hasPendingPop());
    QCOMPARE(logged(u"APP 生命周期状态变化: resumed"_s), 1);
    rules->requestLeave();
    QCOMPARE(closed.count(), 2);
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
    QVERIFY(!rules->isLoadWatchdogRunning());
    rules->loadFailed(robot(u"/"_s), -102, u"late"_s);
    rules->requestLeave();
    rules->handleScriptCall(u"downloadFile"_s, {u"data:,x"_s, u"x.txt"_s});
    QTest::qWait(300);
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(logged(u"WebView 加载错误"_s), 0);
    QCOMPARE(logged(u"收到 JS 下载请求"_s), 0);
}

void TestConnectionPageRules::engineBlobDownloadRunsTheReader_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("error");
    QTest::newRow("engine, named") << u"engine"_s << u"a.bin"_s << QString();
    QTest::newRow("engine, unnamed") << u"engine"_s << QString() << QString();
    QTest::newRow("script") << u"script"_s << u"a.bin"_s << QString();
    QTest::newRow("reader does not run") << u"engine"_s << u"a.bin"_s << u"syntax"_s;
}

void TestConnectionPageRules::engineBlobDownloadRunsTheReader()
{
    QFETCH(QString, how);
    QFETCH(QString, suggested);
    QFETCH(QString, error);
    ConnectionPageRules *rules = make();
    const QString blob = u"blob:http://10.0.0.3:5613/0b4c"_s;
    if (how == u"engine")
        rules->downloadStarting(QUrl(blob), suggested);
    else
        rules->handleScriptCall(u"downloadFile"_s, {blob, suggested});
    QCOMPARE(m_rec.scripts.size(), 1);
    const QString script = m_rec.scripts.first();
    QVERIFY(script.contains(u"var blobUrl = '"_s + blob + u"';"_s));
    if (suggested.isEmpty())
        QVERIFY(QRegularExpression(u"var filename = 'download_\\d+';"_s).match(script).hasMatch());
    else
        QVERIFY(script.contains(u"var filename = 'a.bin';"_s));
    QVERIFY(rules->isDownloading());
    m_rec.lastDone(error);
    if (error.isEmpty()) {
        QCOMPARE(logged(u"已触发 blob URL 读取: "_s + blob), 1);
        // Set until the page answers.
        QVERIFY(rules->isDownloading());
        rules->handleScriptCall(u"blobDownloadFailed"_s, {u"fetch 错误: gone"_s});
        QCOMPARE(logged(u"Blob 下载失败: fetch 错误: gone"_s, u"warning"_s), 1);
        QCOMPARE(m_rec.messages.last().text, u"Download of this type of link is not supported"_s);
    } else {
        QCOMPARE(logged(u"执行 blob 下载脚本失败: syntax"_s, u"error"_s), 1);
        QCOMPARE(m_rec.messages.last().text, u"An error occurred during download, please try again: syntax"_s);
    }
    QCOMPARE(m_rec.messages.last().type, u"error"_s);
    QVERIFY(!rules->isDownloading());
}

void TestConnectionPageRules::handlerArgumentsAreChecked_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QVariantList>("args");
    QTest::newRow("downloadFile without arguments") << u"downloadFile"_s << QVariantList();
    QTest::newRow("blobToBase64Handler with two") << u"blobToBase64Handler"_s << QVariantList{u"AAEC"_s, u"x"_s};
    QTest::newRow("blobDownloadFailed without arguments") << u"blobDownloadFailed"_s << QVariantList();
    QTest::newRow("unknown handler") << u"deleteEverything"_s << QVariantList{u"/"_s};
}

void TestConnectionPageRules::handlerArgumentsAreChecked()
{
    QFETCH(QString, handler);
    QFETCH(QVariantList, args);
    ConnectionPageRules *rules = make();
    rules->handleScriptCall(handler, args);
    QVERIFY(!rules->isDownloading());
    QVERIFY(m_rec.messages.isEmpty());
    QVERIFY(m_rec.scripts.isEmpty());
    QCOMPARE(logged(QString()), 0);
}

void TestConnectionPageRules::consoleLogIsBounded()
{
    ConnectionPageRules *rules = make();
    rules->handleScriptCall(u"consoleLog"_s, {u"ready"_s});
    rules->handleScriptCall(u"consoleLog"_s, {});
    rules->handleScriptCall(u"consoleLog"_s, {QString(100000, u'x')});
    rules->handleScriptCall(u"consoleLog"_s, {u"login?user=op&password=hunter2&x=1"_s});
    m_log += m_reader->take();
    QCOMPARE(m_log.size(), 4);
    QCOMPARE(m_log.at(3).text, u"WebView Console: login?user=op&password=[FILTERED]&x=1"_s);
    QCOMPARE(m_log.at(0).text, u"WebView Console: ready"_s);
    QCOMPARE(m_log.at(0).level, u"info"_s);
    QCOMPARE(m_log.at(1).text, u"WebView Console: "_s);
    QCOMPARE(m_log.at(2).text, u"WebView Console: "_s + QString(16 * 1024, u'x') + u"…"_s);
}

void TestConnectionPageRules::slowDownloadShowsProgress()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body(200 * 1024, 'k');
    server.setResponse(u"/slow.bin"_s, {200, body, 64 * 1024});
    ConnectionTimings timings;
    timings.progressDelayMs = 200;
    timings.downloadSettleMs = 50;
    ConnectionPageRules *rules = make(timings);
    QSignalSpy progress(rules, &ConnectionPageRules::downloadProgress);
    QSignalSpy ended(rules, &ConnectionPageRules::downloadEnded);
    rules->handleScriptCall(u"downloadFile"_s, {server.url(u"/slow.bin"_s), u"slow.bin"_s});
    // Shown after the delay, with what has arrived by then.
    QTRY_VERIFY(!progress.isEmpty() && progress.last().at(1).toLongLong() == 64 * 1024);

    const QList<QVariant> last = progress.last();
    QCOMPARE(last.at(2).toLongLong(), body.size());
    // The robot stops: the download fails and its display goes.
    server.closeHeldConnections();
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(ended.first().at(0).toInt(), last.at(0).toInt());
    QTRY_VERIFY(!rules->isDownloading());
}

void TestConnectionPageRules::literalEscaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("content");
    QTest::newRow("plain") << u"report.csv"_s << u"report.csv"_s;
    QTest::newRow("quotes") << u"it's \"x\""_s << u"it\\'s \\\"x\\\""_s;
    QTest::newRow("backslash") << u"a\\b"_s << u"a\\\\b"_s;
    QTest::newRow("line ends") << u"a\nb\rc"_s << u"a\\nb\\rc"_s;
    QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029c"_s << u"a\\u2028b\\u2029c"_s;
    QTest::newRow("other controls") << QString(u"a"_s + QChar(0) + QChar(0x1b)) << u"a\\u0000\\u001b"_s;
    QTest::newRow("script end") << u"</script>"_s << u"\\u003c/script>"_s;
    QTest::newRow("non-ASCII") << u"备份é"_s << u"\\u5907\\u4efd\\u00e9"_s;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << u"\\ud800"_s;
}

void TestConnectionPageRules::literalEscaping()
{
    QFETCH(QString, text);
    QFETCH(QString, content);
    QCOMPARE(PageScripts::singleQuotedContent(text), content);
}

void TestConnectionPageRules::blobReaderFillsOnePass()
{
    // A value holding the other placeholder keeps it as text.
    const QString script = PageScripts::blobReader(u"blob:x/{{FILENAME}}"_s, u"{{BLOB_URL}}'"_s);
    QVERIFY(script.contains(u"var blobUrl = 'blob:x/{{FILENAME}}';"_s));
    QVERIFY(script.contains(u"var filename = '{{BLOB_URL}}\\'';"_s));
    QVERIFY(PageScripts::blobReaderTemplate().contains(u"'{{BLOB_URL}}'"_s));
    QVERIFY(PageScripts::blobReaderTemplate().contains(u"'{{FILENAME}}'"_s));
}

void TestConnectionPageRules::scriptsHoldTheirContract()
{
    const QString helpers = PageScripts::downloadHelpersTemplate();
    QVERIFY(helpers.contains(u"function sendToHost(handlerName, handlerArgs, postMessageData)"_s));
    QVERIFY(helpers.contains(u"function handleDownload(url, filename)"_s));
    QVERIFY(helpers.contains(u"{{WIN}}"_s));
    const QString interceptor = PageScripts::downloadInterceptor();
    const QString injector = PageScripts::iframeInjector();
    QVERIFY(!interceptor.contains(u"{{"_s));
    QVERIFY(!injector.contains(u"{{"_s));
    QVERIFY(interceptor.contains(u"if (window === window.top)"_s));
    QVERIFY(injector.contains(u"if (win === win.top)"_s));
    for (const QString &script : {interceptor, injector}) {
        QVERIFY(script.contains(u"var BRONTAVI_DOWNLOAD = 'BRONTAVI_DOWNLOAD';"_s));
        QVERIFY(script.contains(u"var BRONTAVI_DOWNLOAD_BASE64 = 'BRONTAVI_DOWNLOAD_BASE64';"_s));
    }
    QCOMPARE(ConnectionPageRules::handlerNames(),
             (QStringList{u"consoleLog"_s, u"downloadFile"_s, u"blobToBase64Handler"_s, u"blobDownloadFailed"_s}));
    const QString bridge = PageScripts::bridge(u"var QWebChannel = function () {};"_s);
    QVERIFY(bridge.contains(u"'kestrovaBridge'"_s));
    QVERIFY(bridge.contains(u"channel.objects.kestrovaHost"_s));
}

KESTROVA_TEST_MAIN(TestConnectionPageRules, QCoreApplication)
#include "tst_connection_page_rules.moc"
