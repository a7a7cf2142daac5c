// The real program end to end, in network namespaces made by
// scripts/netns.sh (ctest runs this test through it; root only, otherwise
// the test skips itself): robot-sim plays a robot in the robots' namespace;
// the program runs in the client's namespace on the display of the test
// (xvfb-run); xdotool types on the program's window like a user: wait for
// the robot, Down to select it, Enter for its confirmation, Enter to
// confirm. The robot's web interface must then receive the request for its
// page with the interface language.

#include "support/test_main.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {
// Everything the program has logged so far (its daily files, wherever its
// data folder is under the temporary home).
QString programLog()
{
    QString text;
    QDirIterator files(QDir::homePath(), {u"*.log"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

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

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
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

    QProcess robot;
    robot.setProcessChannelMode(QProcess::MergedChannels);
    robot.start(u"ip"_s, {u"netns"_s, u"exec"_s, qEnvironmentVariable("KESTROVA_NETNS_ROBOTS"),
                          qEnvironmentVariable("KESTROVA_ROBOT_SIM"), u"--config"_s, config.fileName(),
                          u"--verbose"_s});
    QVERIFY(robot.waitForStarted());
    QString robotOutput;
    const auto robotSaid = [&](const QString &text) {
        robotOutput += QString::fromUtf8(robot.readAll());
        return robotOutput.contains(text);
    };
    QTRY_VERIFY_WITH_TIMEOUT(robotSaid(u"web interface on http://%1:5613/"_s.arg(address)), 10000);

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(qEnvironmentVariable("KESTROVA_APP"), {});
    QVERIFY(program.waitForStarted());

    // The robot in the table (the start-up screen takes 2 seconds).
    QTRY_VERIFY_WITH_TIMEOUT(programLog().contains(u"发现设备: "_s) && programLog().contains(u"进入主页面"_s),
                             20000);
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
    QTRY_VERIFY_WITH_TIMEOUT(robotSaid(u"web request /?lang="_s), 30000);
    const QRegularExpressionMatch match = request.match(robotOutput);
    QVERIFY2(match.hasMatch(), qPrintable(robotOutput.right(2000)));
    const QString url = u"http://%1:5613?lang=%2"_s.arg(address, match.captured(1));
    QVERIFY2(programLog().contains(u"准备连接的设备地址："_s + url), qPrintable(programLog().right(3000)));
    QVERIFY(programLog().contains(u"进入连接页面"_s));

    stop(program);
    stop(robot);
}

KESTROVA_TEST_MAIN(TestConnectEndToEnd, QCoreApplication)

#include "tst_connect_end_to_end.moc"
