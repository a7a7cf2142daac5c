// The connection pages' shared profile with real Qt WebEngine (run under
// Xvfb): what a robot interface stores (local storage, cookies) is there at
// the next connection and in the next run of the program, while nothing is
// ever served from an HTTP cache.
//
// The next run is a second process of this test, started with the first
// one's home; it runs only readsWhatTheFirstRunStored.

#include "gui/app_frame.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/robot_web_profile.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/widgets/page.h"
#include "gui/widgets/page_stack.h"
#include "support/test_http_server.h"
#include "support/test_main.h"
#include "support/webview_harness.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

constexpr int loadWait = 30000;
const char childHomeVariable[] = "KESTROVA_PROFILE_TEST_HOME";
const char childUrlVariable[] = "KESTROVA_PROFILE_TEST_URL";

// The robot interface: a page that sets a persistent and a session cookie,
// a style sheet, both marked as cacheable for an hour.
void serveRobot(TestHttpServer &server)
{
    TestHttpServer::Response page(200, "<html><head><link rel=stylesheet href=/style.css></head>"
                                       "<body>robot</body></html>");
    page.headers = {{"Content-Type", "text/html"},
                    {"Cache-Control", "max-age=3600"},
                    {"Set-Cookie", "robotSession=s1; Path=/"},
                    {"Set-Cookie", "robotLogin=l1; Max-Age=3600; Path=/"}};
    server.setResponse(u"/?lang=en"_s, page);
    TestHttpServer::Response style(200, "body { color: #123456 }");
    style.headers = {{"Content-Type", "text/css"}, {"Cache-Control", "max-age=3600"}};
    server.setResponse(u"/style.css"_s, style);
}

int countRequests(const TestHttpServer &server, const QByteArray &requestLine)
{
    int n = 0;
    for (const QByteArray &request : server.requests())
        n += request.startsWith(requestLine);
    return n;
}

} // namespace

class TestRobotWebProfile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void storageAndCookiesOutliveTheConnectionWithoutCache();
    void readsWhatTheFirstRunStored();

private:
    WebViewPage *openLoaded(const QString &url) { return m_view.openLoaded(new WebViewPage(url, u"7.6.0"_s), loadWait); }
    static QVariant evaluate(WebViewPage *page, const QString &script) { return WebViewHarness::evaluate(page, script); }
    // Leaves the page and waits until it is gone.
    void leave(WebViewPage *page);

    WebViewHarness m_view;
};

void TestRobotWebProfile::init()
{
    QVERIFY(m_view.show(QSize(800, 600)));
}

void TestRobotWebProfile::cleanup()
{
    m_view.reset();
}

void TestRobotWebProfile::leave(WebViewPage *page)
{
    QPointer<WebViewPage> watched(page);
    m_view.frame()->pageStack()->pop();
    QVERIFY(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }, loadWait));
}

void TestRobotWebProfile::storageAndCookiesOutliveTheConnectionWithoutCache()
{
    if (qEnvironmentVariableIsSet(childHomeVariable))
        QSKIP("the first run only");
    TestHttpServer robot;
    QVERIFY(robot.listen());
    serveRobot(robot);
    const QString url = robot.url(u"/?lang=en"_s);

    // First connection: the interface stores a value and a cookie of its own.
    WebViewPage *first = openLoaded(url);
    QVERIFY(first);
    QVERIFY(qobject_cast<RobotWebProfile *>(first->webPage()->profile()));
    QVERIFY(!first->webPage()->profile()->isOffTheRecord());
    QCOMPARE(evaluate(first, u"localStorage.setItem('robotNote', 'arm calibrated'); "
                             "document.cookie = 'robotTheme=dark; max-age=3600; path=/'; 'stored'"_s)
                 .toString(),
             u"stored"_s);
    leave(first);  // the last page: the profile goes with it

    // The next connection: a new profile from the same folder finds it all,
    // and sends the cookies to the robot.
    WebViewPage *second = openLoaded(url);
    QVERIFY(second);
    QCOMPARE(evaluate(second, u"localStorage.getItem('robotNote')"_s).toString(), u"arm calibrated"_s);
    const QString cookies = evaluate(second, u"document.cookie"_s).toString();
    for (const QString &cookie : {u"robotTheme=dark"_s, u"robotSession=s1"_s, u"robotLogin=l1"_s})
        QVERIFY2(cookies.contains(cookie), qPrintable(cookies));
    bool sentCookies = false;
    for (const QByteArray &request : robot.requests()) {
        if (request.startsWith("GET /?lang=en") && request.contains("robotTheme=dark")
            && request.contains("robotLogin=l1"))
            sentCookies = true;
    }
    QVERIFY(sentCookies);

    // Both connections fetched the page and its style sheet from the robot,
    // although they were marked cacheable.
    QCOMPARE(countRequests(robot, "GET /?lang=en "), 2);
    QCOMPARE(countRequests(robot, "GET /style.css "), 2);
    // And a reload asks the robot for the page again.
    second->webPage()->triggerAction(QWebEnginePage::Reload);
    QVERIFY(waitFor([&] { return countRequests(robot, "GET /?lang=en ") == 3; }, loadWait));
    QVERIFY(waitFor([second] { return second->isPageLoaded(); }, loadWait));
    leave(second);

    QVERIFY(QDir(RobotWebProfile::storagePath()).exists());

    // The next run of the program, in a process of its own.
    QProcess nextRun;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childHomeVariable), QDir::homePath());
    environment.insert(QString::fromLatin1(childUrlVariable), url);
    nextRun.setProcessEnvironment(environment);
    nextRun.setProcessChannelMode(QProcess::MergedChannels);
    nextRun.start(QCoreApplication::applicationFilePath(), {u"readsWhatTheFirstRunStored"_s});
    QVERIFY(waitFor([&] { return nextRun.state() == QProcess::NotRunning; }, 120000));
    const QByteArray output = nextRun.readAll();
    QVERIFY2(nextRun.exitStatus() == QProcess::NormalExit && nextRun.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : TestRobotWebProfile::readsWhatTheFirstRunStored()"), output.constData());
}

void TestRobotWebProfile::readsWhatTheFirstRunStored()
{
    if (!qEnvironmentVariableIsSet(childHomeVariable))
        QSKIP("run by storageAndCookiesOutliveTheConnectionWithoutCache in a second process");
    WebViewPage *page = openLoaded(qEnvironmentVariable(childUrlVariable));
    QVERIFY(page);
    QCOMPARE(evaluate(page, u"localStorage.getItem('robotNote')"_s).toString(), u"arm calibrated"_s);
    const QString cookies = evaluate(page, u"document.cookie"_s).toString();
    // Persistent cookies, and (kept on purpose) the session cookie.
    for (const QString &cookie : {u"robotTheme=dark"_s, u"robotLogin=l1"_s, u"robotSession=s1"_s})
        QVERIFY2(cookies.contains(cookie), qPrintable(cookies));
    leave(page);
}

// The second run shares the first run's home; the first gets a fresh one.
int main(int argc, char *argv[])
{
    const QString sharedHome = qEnvironmentVariable(childHomeVariable);
    if (sharedHome.isEmpty()) {
        TestSupport::setUpTemporaryHome();
    } else {
        qputenv("HOME", sharedHome.toUtf8());
        qputenv("XDG_DATA_HOME", (sharedHome + u"/.local/share"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", (sharedHome + u"/.config"_s).toUtf8());
        qputenv("XDG_CACHE_HOME", (sharedHome + u"/.cache"_s).toUtf8());
        qputenv("XDG_RUNTIME_DIR", (sharedHome + u"/runtime"_s).toUtf8());
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        TestRobotWebProfile test;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&test, argc, argv);
    }
    if (sharedHome.isEmpty())
        TestSupport::tearDownTemporaryHome();
    return result;
}

#include "tst_robot_web_profile.moc"
