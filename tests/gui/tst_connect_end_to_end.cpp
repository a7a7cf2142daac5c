// The real program end to end, in network namespaces made by
// scripts/netns.sh (ctest runs this test through it; root only, otherwise
// the test skips itself): robot-sim plays a robot in the robots' namespace;
// the program runs in the client's namespace on the display of the test
// (xvfb-run); xdotool types on the program's window like a user: wait for
// the robot, Down to select it, Enter for its confirmation, Enter to
// confirm. The robot's web interface must then receive the request for its
// page with the interface language.

#include "support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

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

private:
    // Starts robot-sim with one robot (`settings` added to its configuration
    // file) and the program, and connects to the robot from the keyboard.
    void connectToRobot(const QJsonObject &settings = {});
    QString tail() { return m_program->output().right(3000) + u"\nrobot-sim: "_s + m_robot->output().right(2000); }

    std::unique_ptr<QTemporaryFile> m_config;
    std::unique_ptr<Child> m_robot;
    std::unique_ptr<Child> m_program;
    QString m_address;
    QString m_window;
    QStringList m_windowsAtConfirm;
    QString m_lang;
};

void TestConnectEndToEnd::initTestCase()
{
    const QString skip = qEnvironmentVariable("KESTROVA_NETNS_SKIP");
    if (!skip.isEmpty())
        QSKIP(qPrintable(u"no network namespaces: "_s + skip));
    if (qEnvironmentVariable("KESTROVA_NETNS_ROBOTS").isEmpty())
        QSKIP("run this test through scripts/netns.sh (ctest does): discovery broadcasts only inside "
              "network namespaces");
    if (qEnvironmentVariable("DISPLAY").isEmpty())
        QSKIP("no display: run ctest under xvfb-run");
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
        QSKIP("xdotool is missing (scripts/setup.sh installs it)");
    QVERIFY2(!qEnvironmentVariable("KESTROVA_APP").isEmpty(), "KESTROVA_APP is not set");
    QVERIFY2(!qEnvironmentVariable("KESTROVA_ROBOT_SIM").isEmpty(), "KESTROVA_ROBOT_SIM is not set");
    m_address = qEnvironmentVariable("KESTROVA_NETNS_ROBOT_ADDRESSES").split(u' ', Qt::SkipEmptyParts).value(0);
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
    QVERIFY(m_robot->start(u"ip"_s, {u"netns"_s, u"exec"_s, qEnvironmentVariable("KESTROVA_NETNS_ROBOTS"),
                                     qEnvironmentVariable("KESTROVA_ROBOT_SIM"), u"--config"_s,
                                     m_config->fileName(), u"--verbose"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(m_robot->said(u"web interface on http://%1:5613/"_s.arg(m_address)), 10000);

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
    m_windowsAtConfirm = visibleWindows();
    QVERIFY(xdotool({u"key"_s, u"Return"_s}));  // Confirm

    static const QRegularExpression request(uR"(web request /\?lang=(en|zh)\b)"_s);
    QTRY_VERIFY2_WITH_TIMEOUT(m_robot->said(u"web request /?lang="_s), qPrintable(tail()), 30000);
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
    // The page's question: a new window, smaller than the program's
    // window (which the web view may have made anew).
    QString dialog;
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            const QStringList windows = visibleWindows();
            qint64 largest = 0;
            for (const QString &id : windows)
                largest = std::max(largest, windowArea(id));
            for (const QString &id : windows) {
                const qint64 area = windowArea(id);
                if (!m_windowsAtConfirm.contains(id) && area > 0 && area < largest / 2)
                    dialog = id;
            }
            return !dialog.isEmpty();
        }(),
        qPrintable(tail()), 30000);
    QTRY_VERIFY2_WITH_TIMEOUT(m_program->said(u"页面加载完成: "_s), qPrintable(tail()), 5000);

    // The user thinks for longer than the renderer's deadline.
    QTest::qWait(22000);
    QVERIFY2(!m_robot->said(u"web request /answer"_s), qPrintable(tail()));
    QVERIFY2(!m_program->said(u"WebView 渲染进程无响应"_s), qPrintable(tail()));
    QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, dialog}));
    QTest::qWait(200);
    QVERIFY(xdotool({u"key"_s, u"Return"_s}));  // Confirm, the default button

    QTRY_VERIFY2_WITH_TIMEOUT(m_robot->said(u"web request /answer?value=true"_s), qPrintable(tail()), 10000);
    QTest::qWait(1000);
    QCOMPARE(m_robot->count(u"web request /answer"_s), 1);
    QCOMPARE(m_robot->count(u"web request /?lang="_s), 1);
    QCOMPARE(m_program->count(u"开始加载页面: "_s), 1);
}

KESTROVA_TEST_MAIN(TestConnectEndToEnd, QCoreApplication)

#include "tst_connect_end_to_end.moc"
