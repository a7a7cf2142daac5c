// The real program end to end, in network namespaces made by
// scripts/netns.sh (ctest runs this test through it; root only, otherwise
// the test skips itself): robot-sim plays a robot in the robots' namespace;
// the program runs in the client's namespace on the display of the test
// (xvfb-run); xdotool types on the program's window like a user: wait for
// the robot, Down to select it, Enter for its confirmation, Enter to
// confirm. The robot's web interface must then receive the request for its
// page with the interface language.

#include "support/test_main.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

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
} // namespace

class TestConnectEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void robotChosenFromTheKeyboardGetsTheRequest();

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
}

void TestConnectEndToEnd::robotChosenFromTheKeyboardGetsTheRequest()
{
    const QString address =
        qEnvironmentVariable("KESTROVA_NETNS_ROBOT_ADDRESSES").split(u' ', Qt::SkipEmptyParts).value(0);
    QVERIFY(!address.isEmpty());
    QTemporaryFile config;
    QVERIFY(config.open());
    config.write(uR"({"robots": [{"address": "%1", "name": "E2E Robot", "version": "7.6.0",
                                  "status": "connectable"}]})"_s.arg(address).toUtf8());
    config.flush();

    Child robot;
    QVERIFY(robot.start(u"ip"_s, {u"netns"_s, u"exec"_s, qEnvironmentVariable("KESTROVA_NETNS_ROBOTS"),
                                  qEnvironmentVariable("KESTROVA_ROBOT_SIM"), u"--config"_s, config.fileName(),
                                  u"--verbose"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(robot.said(u"web interface on http://%1:5613/"_s.arg(address)), 10000);

    // The program logs to its standard output as well.
    Child program;
    QVERIFY(program.start(qEnvironmentVariable("KESTROVA_APP"), {}));

    // The robot in the table (the start-up screen takes 2 seconds).
    QTRY_VERIFY2_WITH_TIMEOUT(program.said(u"进入主页面"_s) && program.said(u"发现设备: E2E Robot"_s),
                              qPrintable(program.output().right(3000) + u"\nrobot-sim: "_s + robot.output().right(2000)),
                              40000);
    QString window;
    QVERIFY(xdotool({u"search"_s, u"--sync"_s, u"--name"_s, u"^Kestrova$"_s}, &window));
    window = window.section(u'\n', 0, 0);
    QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, window}));
    QTest::qWait(300);
    QVERIFY(xdotool({u"key"_s, u"Down"_s}));
    QTest::qWait(200);
    QVERIFY(xdotool({u"key"_s, u"Return"_s}));  // the confirmation opens
    QTest::qWait(800);
    QVERIFY(xdotool({u"key"_s, u"Return"_s}));  // Confirm

    static const QRegularExpression request(uR"(web request /\?lang=(en|zh)\b)"_s);
    QTRY_VERIFY2_WITH_TIMEOUT(robot.said(u"web request /?lang="_s), qPrintable(program.output().right(3000)),
                              30000);
    const QRegularExpressionMatch match = request.match(robot.output());
    QVERIFY2(match.hasMatch(), qPrintable(robot.output().right(2000)));
    const QString url = u"http://%1:5613?lang=%2"_s.arg(address, match.captured(1));
    QVERIFY2(program.said(u"准备连接的设备地址："_s + url), qPrintable(program.output().right(3000)));
    QVERIFY(program.said(u"进入连接页面"_s));
}

KESTROVA_TEST_MAIN(TestConnectEndToEnd, QCoreApplication)

#include "tst_connect_end_to_end.moc"
