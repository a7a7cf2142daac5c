// The real program end to end, in network namespaces made by
// scripts/netns.sh (ctest runs this test through it; root only, otherwise
// the test skips itself): robot-sim plays a robot in the robots' namespace;
// the program runs in the client's namespace on the display of the test
// (xvfb-run); xdotool types on the program's window like a user: wait for
// the robot, Down to select it, Enter for its confirmation, Enter to
// confirm. The robot's web interface must then receive the request for its
// page with the interface language.
//
// Also: the program asked to end by a signal leaves as when its window is
// closed (the robot hears it leave, the robot's login survives a restart).

#include "support/netns_run.h"
#include "support/test_main.h"

#include "support/log_reader.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <memory>
#include <optional>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {
// A process of the test: ended (terminated, then killed) when the test
// ends, passed or failed; its output gathered as it comes.
class Child
{
public:
    Child() { m_process.setProcessChannelMode(QProcess::MergedChannels); }
    ~Child()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool start(const QString &program, const QStringList &arguments)
    {
        m_process.start(program, arguments);
        return m_process.waitForStarted();
    }
    qint64 pid() const { return m_process.processId(); }
    // Waits up to `ms` for the process to end by itself.
    bool waitForEnd(int ms) { return m_process.waitForFinished(ms); }
    bool endedNormally() const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }
    // Everything it wrote so far.
    const QString &output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    bool said(const QString &text) { return output().contains(text); }
    int count(const QString &text) { return output().count(text); }

private:
    QProcess m_process;
    QString m_output;
};

bool xdotool(const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(u"xdotool"_s, arguments);
    if (!process.waitForFinished(15000) || process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return true;
}
// The ids of the visible windows on the display.
QStringList visibleWindows()
{
    QString ids;
    if (!xdotool({u"search"_s, u"--onlyvisible"_s, u"--classname"_s, u"."_s}, &ids))
        return {};
    return ids.split(u'\n', Qt::SkipEmptyParts);
}
// The width times the height of a window, 0 if it is gone.
qint64 windowArea(const QString &id)
{
    QString geometry;
    if (!xdotool({u"getwindowgeometry"_s, id}, &geometry))
        return 0;
    static const QRegularExpression size(uR"(Geometry: (\d+)x(\d+))"_s);
    const QRegularExpressionMatch match = size.match(geometry);
    return match.hasMatch() ? match.captured(1).toLongLong() * match.captured(2).toLongLong() : 0;
}
} // namespace

class TestConnectEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void robotChosenFromTheKeyboardGetsTheRequest();
    void pageWithAnErrorStatusIsALoadedPage();
    void pageDialogWaitsForTheUser();
    void quitBySignalLeavesAsClosingTheWindow();

private:
    // Starts robot-sim with one robot (`settings` added to its configuration
    // file) and the program, and connects to the robot from the keyboard.
    void connectToRobot(const QJsonObject &settings = {});
    // Starts the program and connects to the robot from the keyboard.
    void startProgramAndConnect();
    // What the robot's home page last reported finding from the visit
    // before (see robot-sim's "webHomeRemembers"), as the query of its
    // "/remembered" request numbered `visit` (1 for the first).
    std::optional<QUrlQuery> remembered(int visit);
    QString tail() { return m_program->output().right(3000) + u"\nrobot-sim: "_s + m_robot->output().right(2000); }

    std::unique_ptr<QTemporaryFile> m_config;
    std::unique_ptr<Child> m_robot;
    std::unique_ptr<Child> m_program;
    QString m_address;
    QString m_window;
    QString m_lang;
};

void TestConnectEndToEnd::initTestCase()
{
    KESTROVA_SKIP_OUTSIDE_NAMESPACES();
    if (qEnvironmentVariable("DISPLAY").isEmpty())
        QSKIP("no display: run ctest under xvfb-run");
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
        QSKIP("xdotool is missing (scripts/setup.sh installs it)");
    QVERIFY2(!qEnvironmentVariable("KESTROVA_APP").isEmpty(), "KESTROVA_APP is not set");
    QVERIFY2(!qEnvironmentVariable("KESTROVA_ROBOT_SIM").isEmpty(), "KESTROVA_ROBOT_SIM is not set");
    m_address = NetnsRun::robotAddresses().value(0);
    QVERIFY(!m_address.isEmpty());
}

void TestConnectEndToEnd::cleanup()
{
    // The program first, while its robot still answers.
    m_program.reset();
    m_robot.reset();
    m_config.reset();
}

void TestConnectEndToEnd::connectToRobot(const QJsonObject &settings)
{
    QJsonObject file = settings;
    file[u"robots"_s] = QJsonArray{QJsonObject{{u"address"_s, m_address},
                                               {u"name"_s, u"E2E Robot"_s},
                                               {u"version"_s, u"7.6.0"_s},
                                               {u"status"_s, u"connectable"_s}}};
    m_config = std::make_unique<QTemporaryFile>();
    QVERIFY(m_config->open());
    m_config->write(QJsonDocument(file).toJson());
    m_config->flush();

    m_robot = std::make_unique<Child>();
    QVERIFY(m_robot->start(u"ip"_s, {u"netns"_s, u"exec"_s, NetnsRun::robotsNamespace(),
                                     qEnvironmentVariable("KESTROVA_ROBOT_SIM"), u"--config"_s,
                                     m_config->fileName(), u"--verbose"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(m_robot->said(u"web interface on http://%1:5613/"_s.arg(m_address)), 10000);
    startProgramAndConnect();
}

void TestConnectEndToEnd::startProgramAndConnect()
{
    const int requestsBefore = m_robot->count(u"web request /?lang="_s);
    // The program logs to its standard output as well.
    m_program = std::make_unique<Child>();
    QVERIFY(m_program->start(qEnvironmentVariable("KESTROVA_APP"), {}));

    // The robot in the table (the start-up screen takes 2 seconds).
    QTRY_VERIFY2_WITH_TIMEOUT(m_program->said(u"进入主页面"_s) && m_program->said(u"发现设备: E2E Robot"_s),
                              qPrintable(tail()), 40000);
    QVERIFY(xdotool({u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--name"_s, u"^Kestrova$"_s}, &m_window));
    m_window = m_window.section(u'\n', 0, 0);
    QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, m_window}));
    QTest::qWait(300);
    QVERIFY(xdotool({u"key"_s, u"Down"_s}));
    QTest::qWait(200);
    QVERIFY(xdotool({u"key"_s, u"Return"_s}));  // the confirmation opens
    QTest::qWait(800);
    QVERIFY(xdotool({u"key"_s, u"Return"_s}));  // Confirm

    static const QRegularExpression request(uR"(web request /\?lang=(en|zh)\b)"_s);
    QTRY_VERIFY2_WITH_TIMEOUT(m_robot->count(u"web request /?lang="_s) > requestsBefore, qPrintable(tail()), 30000);
    const QRegularExpressionMatch match = request.match(m_robot->output());
    QVERIFY2(match.hasMatch(), qPrintable(tail()));
    m_lang = match.captured(1);
}

void TestConnectEndToEnd::robotChosenFromTheKeyboardGetsTheRequest()
{
    connectToRobot();
    if (QTest::currentTestFailed())
        return;
    const QString url = u"http://%1:5613?lang=%2"_s.arg(m_address, m_lang);
    QVERIFY2(m_program->said(u"准备连接的设备地址："_s + url), qPrintable(tail()));
    QVERIFY(m_program->said(u"进入连接页面"_s));
    QTRY_VERIFY2_WITH_TIMEOUT(m_program->said(u"页面加载完成: "_s), qPrintable(tail()), 20000);
}

// A robot page served with an error status and its body has loaded: no
// endless "Loading", no reloads by the watchdog, the status in the log.
void TestConnectEndToEnd::pageWithAnErrorStatusIsALoadedPage()
{
    connectToRobot({{u"webHomeStatus"_s, 500}});
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(m_program->said(u"页面加载完成: http://%1:5613"_s.arg(m_address)), qPrintable(tail()),
                              20000);
    QVERIFY2(m_program->said(u"页面返回 HTTP 错误状态: 500 Internal Server Error, URL: http://%1:5613"_s.arg(m_address)),
             qPrintable(tail()));
    // Longer than the load watchdog (10 s).
    QTest::qWait(12000);
    QVERIFY2(!m_program->said(u"WebView 加载超时"_s), qPrintable(tail()));
    QVERIFY2(!m_program->said(u"WebView 加载错误"_s), qPrintable(tail()));
    QVERIFY2(!m_program->said(u"jscontent"_s), qPrintable(tail()));
    QCOMPARE(m_robot->count(u"web request /?lang="_s), 1);
    QCOMPARE(m_program->count(u"页面加载完成: "_s), 1);
}

// A page that asks its user keeps its question open as long as the user
// takes: the renderer's watchdog (15 s) waits, nothing reloads, and the
// answer given in the program's own dialog reaches the page once.
void TestConnectEndToEnd::pageDialogWaitsForTheUser()
{
    connectToRobot({{u"webHomeAsks"_s, u"Move the arm?"_s}});
    if (QTest::currentTestFailed())
        return;
    // The page's question: a dialog over the page, inside the program's
    // window (the largest one), which has the keyboard.
    QTRY_VERIFY2_WITH_TIMEOUT(m_program->said(u"页面对话框已显示: confirm"_s), qPrintable(tail()), 30000);
    QString window;
    qint64 largest = 0;
    for (const QString &id : visibleWindows()) {
        if (windowArea(id) > largest) {
            largest = windowArea(id);
            window = id;
        }
    }
    QVERIFY(!window.isEmpty());
    QTRY_VERIFY2_WITH_TIMEOUT(m_program->said(u"页面加载完成: "_s), qPrintable(tail()), 5000);

    // The user thinks for longer than the renderer's deadline.
    QTest::qWait(22000);
    QVERIFY2(!m_robot->said(u"web request /answer"_s), qPrintable(tail()));
    QVERIFY2(!m_program->said(u"WebView 渲染进程无响应"_s), qPrintable(tail()));
    QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, window}));
    QTest::qWait(200);
    QVERIFY(xdotool({u"key"_s, u"Return"_s}));  // Confirm, the default button

    QTRY_VERIFY2_WITH_TIMEOUT(m_robot->said(u"web request /answer?value=true"_s), qPrintable(tail()), 10000);
    QTest::qWait(1000);
    QCOMPARE(m_robot->count(u"web request /answer"_s), 1);
    QCOMPARE(m_robot->count(u"web request /?lang="_s), 1);
    QCOMPARE(m_program->count(u"开始加载页面: "_s), 1);
}

std::optional<QUrlQuery> TestConnectEndToEnd::remembered(int visit)
{
    static const QRegularExpression report(uR"(web request (/remembered\?\S*))"_s);
    QRegularExpressionMatchIterator it = report.globalMatch(m_robot->output());
    const QString set = u"t"_s + QString::number(visit);
    while (it.hasNext()) {
        const QUrlQuery query(QUrl(it.next().captured(1)));
        if (query.queryItemValue(u"set"_s) == set)
            return query;
    }
    return std::nullopt;
}

// SIGTERM, as a logout, a shutdown or `kill` sends it, 2 s after the robot's
// page set its login: the program leaves as when its window is closed. The
// robot hears "Exited" once, followed by a DISCONNECT (its will is not
// published); the program ends by itself, with exit code 0 and its
// departure in the log; at the next start the robot's page finds the login
// cookie and the local-storage item it set.
void TestConnectEndToEnd::quitBySignalLeavesAsClosingTheWindow()
{
    if (QStandardPaths::findExecutable(u"mosquitto_sub"_s).isEmpty())
        QSKIP("mosquitto_sub is missing (scripts/setup.sh installs it)");
    connectToRobot({{u"brokerPort"_s, 5617}, {u"webHomeRemembers"_s, true}});
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(remembered(1).has_value(), qPrintable(tail()), 20000);
    QCOMPARE(remembered(1)->queryItemValue(u"cookie"_s, QUrl::FullyDecoded), QString());
    QCOMPARE(remembered(1)->queryItemValue(u"storage"_s), QString());

    // An independent subscriber on the robot's broker (its plain listener
    // inside the robot's namespace).
    static const QRegularExpression plainListener(uR"(plain listener 127\.0\.0\.1:(\d+))"_s);
    QTRY_VERIFY2_WITH_TIMEOUT(plainListener.match(m_robot->output()).hasMatch(), qPrintable(tail()), 10000);
    const QString plainPort = plainListener.match(m_robot->output()).captured(1);
    Child subscriber;
    QVERIFY(subscriber.start(u"ip"_s, {u"netns"_s, u"exec"_s, qEnvironmentVariable("KESTROVA_NETNS_ROBOTS"),
                                       u"mosquitto_sub"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s, plainPort, u"-i"_s,
                                       u"kestrova-test-subscriber"_s, u"-t"_s, u"CobotClient/#"_s, u"-v"_s}));
    QTRY_VERIFY2_WITH_TIMEOUT(m_robot->said(u"as kestrova-test-subscriber"_s), qPrintable(tail()), 10000);

    static const QRegularExpression clientIdLine(u"MQTT 客户端初始化成功，客户端ID: (\\w+)"_s);
    const QString clientId = clientIdLine.match(m_program->output()).captured(1);
    QVERIFY2(!clientId.isEmpty(), qPrintable(tail()));
    QTRY_VERIFY2_WITH_TIMEOUT(m_program->said(u"MQTT 客户端已连接"_s), qPrintable(tail()), 20000);

    // The login was set; 2 s later the system asks the program to end.
    QTest::qWait(2000);
    QElapsedTimer ending;
    ending.start();
    QCOMPARE(::kill(pid_t(m_program->pid()), SIGTERM), 0);
    QVERIFY2(m_program->waitForEnd(10000), qPrintable(tail()));
    const qint64 endedAfterMs = ending.elapsed();
    // The figure, for the record (the program's target is 3 s); a hang
    // fails above.
    qInfo("the program ended %lld ms after SIGTERM", static_cast<long long>(endedAfterMs));
    QVERIFY2(m_program->endedNormally(), qPrintable(tail()));

    // The robot heard the departure, with a DISCONNECT: no will.
    const QString exited = u"CobotClient/Exited "_s + clientId;
    QTRY_VERIFY2_WITH_TIMEOUT(subscriber.said(exited), qPrintable(tail()), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(m_robot->said(u"broker: Client "_s + clientId + u" disconnected."_s),
                              qPrintable(tail()), 10000);
    QTest::qWait(3000);
    QCOMPARE(subscriber.count(exited), 1);
    QVERIFY2(!m_robot->said(u"Client "_s + clientId + u" closed its connection"_s), qPrintable(tail()));

    // The departure is in the log file, after the request to quit.
    const QString log = writtenLog();
    const qsizetype asked = log.lastIndexOf(u"收到退出请求: SIGTERM"_s);
    QVERIFY2(asked >= 0, qPrintable(log.right(3000)));
    QVERIFY2(log.indexOf(u"离开连接页面"_s, asked) > asked, qPrintable(log.right(3000)));
    QVERIFY2(log.indexOf(u"MQTT 消息已发送: "_s + clientId, asked) > asked, qPrintable(log.right(3000)));

    // The next start: the robot's page finds its login.
    startProgramAndConnect();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(remembered(2).has_value(), qPrintable(tail()), 20000);
    QCOMPARE(remembered(2)->queryItemValue(u"cookie"_s, QUrl::FullyDecoded), u"robotLogin=t1"_s);
    QCOMPARE(remembered(2)->queryItemValue(u"storage"_s), u"t1"_s);
}

KESTROVA_TEST_MAIN(TestConnectEndToEnd, QCoreApplication)

#include "tst_connect_end_to_end.moc"
