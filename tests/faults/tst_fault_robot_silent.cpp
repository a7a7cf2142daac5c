// The robot going silent while its page is open, on the real engine: in
// network namespaces made by scripts/netns.sh (root only, otherwise the
// test skips itself) robot-sim plays the robot (its discovery responder,
// web interface and presence broker on the robot's address) and the
// connection page, made as the program makes it (webViewPages()), runs in
// this process in the client's namespace under Xvfb. The title bar tells
// the user, in place of nothing:
//   - robot-sim stopped (SIGSTOP: responder and web server frozen, as a
//     robot switched off or rebooting): "not answering" within 8 s, and
//     once it runs again (SIGCONT) "answering again" with a Reload button
//     that reloads the page and clears the notice;
//   - the robots' end of the link taken down: "not answering";
//   - the robot's broker killed alone: the presence channel is lost and
//     being connected again, which the title bar says while the robot
//     itself answers;
//   - the client's connection to the broker cut (its socket destroyed in
//     the client's namespace): the robot, through an independent
//     subscriber on its broker, sees the will "CobotClient/Exited", then
//     the client's new "CobotClient/Connected"; the title bar says the
//     channel is lost meanwhile and clears when it is back.
#include "core/connection/connection_health.h"
#include "core/generated/l10n.h"
#include "core/presence/mqtt_manager.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/robot_health_banner.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/pages/webview/webview_pages.h"
#include "gui/program_wiring.h"
#include "gui/support/gui_test_main.h"
#include "gui/widgets/page.h"
#include "gui/widgets/page_stack.h"
#include "support/log_reader.h"
#include "support/netns_run.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;
using Kind = HealthNotice::Kind;


class TestFaultRobotSilent : public QObject
{
    Q_OBJECT

    QString m_robots;
    QString m_address;
    QProcess m_sim;
    QString m_simOutput;
    std::unique_ptr<AppFrame> m_frame;
    QTemporaryFile m_config;

    bool simSaid(const QString &text)
    {
        m_simOutput += QString::fromUtf8(m_sim.readAll());
        return m_simOutput.contains(text);
    }

    void startSim()
    {
        m_simOutput.clear();
        m_sim.setProcessChannelMode(QProcess::MergedChannels);
        m_sim.start(u"ip"_s, {u"netns"_s, u"exec"_s, m_robots, qEnvironmentVariable("KESTROVA_ROBOT_SIM"),
                              u"--config"_s, m_config.fileName(), u"--verbose"_s});
        QVERIFY(m_sim.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(simSaid(u"presence ready"_s) && simSaid(u"web interface on http://"_s),
                                  qPrintable(m_simOutput), 15000);
    }

    void stopSim()
    {
        if (m_sim.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_sim.processId()), SIGCONT);
        m_sim.terminate();
        if (!m_sim.waitForFinished(5000))
            m_sim.kill();
        m_sim.waitForFinished(5000);
    }

    qint64 brokerPid() const
    {
        const QRegularExpression pid(u"mosquitto pid (\\d+)"_s);
        return pid.match(m_simOutput).captured(1).toLongLong();
    }

    quint16 brokerPlainPort() const
    {
        const QRegularExpression port(u"plain listener 127\\.0\\.0\\.1:(\\d+)"_s);
        return quint16(port.match(m_simOutput).captured(1).toUInt());
    }

    // Opens the robot's page as the program does and waits until it has
    // loaded, its presence channel is up and the robot has answered a probe.
    WebViewPage *openRobotPage()
    {
        RobotConnection::Options options;
        options.presence = MqttManager::factory();
        ConnectionPageRequest request;
        request.url = u"http://%1:5613?lang=en"_s.arg(m_address);
        request.version = u"7.6.0"_s;
        request.connection = RobotConnection::make({request.url, request.version, u"Silent Robot"_s}, options);
        auto *page = static_cast<WebViewPage *>(webViewPages().make(request));
        m_frame->pageStack()->removeWhenAsked(page);
        m_frame->pageStack()->push(page);
        const bool ready = waitFor(
            [page] {
                return page->isPageLoaded() && page->mqttManager()
                       && page->mqttManager()->state() == MqttManager::State::connected;
            },
            60000);
        return ready ? page : nullptr;
    }

    static Kind shown(WebViewPage *page)
    {
        RobotHealthBanner *banner = page->healthBanner();
        return banner->isVisible() ? banner->notice().kind : Kind::none;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KESTROVA_SKIP_OUTSIDE_NAMESPACES();
        m_robots = NetnsRun::robotsNamespace();
        if (qEnvironmentVariable("DISPLAY").isEmpty())
            QSKIP("no display: run ctest under xvfb-run");
        m_address = NetnsRun::robotAddresses().value(0);
        QVERIFY(!m_address.isEmpty());
        S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s});
        QVERIFY(m_config.open());
        m_config.write(uR"({"brokerPort": 5617, "robots": [{"address": "%1", "name": "Silent Robot",
                            "version": "7.6.0", "status": "connectable"}]})"_s.arg(m_address).toUtf8());
        m_config.flush();
    }

    void init()
    {
        m_frame = std::make_unique<AppFrame>();
        m_frame->resize(1024, 700);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        m_frame->pageStack()->push(new Page);
        startSim();
    }

    void cleanup()
    {
        m_frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stopSim();
    }

    void responderStoppedAndResumed()
    {
        WebViewPage *page = openRobotPage();
        QVERIFY2(page, qPrintable(writtenLog().right(4000)));
        QTRY_VERIFY(page->health()->monitor()->state() == RobotHealth::State::answering);
        QCOMPARE(shown(page), Kind::none);
        LogReader log;

        QVERIFY(::kill(pid_t(m_sim.processId()), SIGSTOP) == 0);
        QElapsedTimer silent;
        silent.start();
        QTRY_COMPARE_WITH_TIMEOUT(shown(page), Kind::notAnswering, 8000);
        qInfo("shown %lld ms after the robot went silent", silent.elapsed());
        const QString text = page->healthBanner()->text();
        QVERIFY2(text.startsWith(u"Silent Robot is not answering since "_s), qPrintable(text));
        QVERIFY(!page->healthBanner()->offersReload());
        QCOMPARE(page->healthBanner()->accessibleName(), text);
        // It sits in the title bar, clear of the robot's page.
        const QRect banner(page->healthBanner()->mapTo(page, QPoint()), page->healthBanner()->size());
        const QRect view(page->webView()->mapTo(page, QPoint()), page->webView()->size());
        QVERIFY(!banner.intersects(view));

        QVERIFY(::kill(pid_t(m_sim.processId()), SIGCONT) == 0);
        QElapsedTimer back;
        back.start();
        QTRY_COMPARE_WITH_TIMEOUT(shown(page), Kind::answeringAgain, 2500);
        qInfo("cleared %lld ms after the robot answered again", back.elapsed());
        QCOMPARE(page->healthBanner()->text(), u"Silent Robot is answering again"_s);
        QVERIFY(page->healthBanner()->offersReload());
        const QList<LogMessage> logged = log.take();
        QCOMPARE(LogReader::count(logged, u"设备未应答，页面内容可能已过期: Silent Robot ("_s, u"warning"_s), 1);
        QCOMPARE(LogReader::count(logged, u"设备恢复应答: Silent Robot ("_s), 1);

        auto *reload = page->healthBanner()->findChild<QPushButton *>(u"healthReloadButton"_s);
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
        reload->setFocus();
        QTRY_VERIFY(reload->hasFocus());
        reload->click();
        QCOMPARE(shown(page), Kind::none);
        // The keyboard is not left on Back to List, where the next key would
        // leave the page.
        QVERIFY(QApplication::focusWidget() != page->findChild<QWidget *>(u"backToListButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(page->isPageLoaded(), 20000);
        QCOMPARE(shown(page), Kind::none);
        QCOMPARE(m_frame->pageStack()->top(), page);
    }

    void linkDown()
    {
        WebViewPage *page = openRobotPage();
        QVERIFY2(page, qPrintable(writtenLog().right(4000)));
        QTRY_VERIFY(page->health()->monitor()->state() == RobotHealth::State::answering);
        QVERIFY(NetnsRun::setRobotsLink(false));
        QTRY_COMPARE_WITH_TIMEOUT(shown(page), Kind::notAnswering, 8000);
        QVERIFY(NetnsRun::setRobotsLink(true));
        QTRY_COMPARE_WITH_TIMEOUT(shown(page), Kind::answeringAgain, 8000);
    }

    void brokerKilledAlone()
    {
        WebViewPage *page = openRobotPage();
        QVERIFY2(page, qPrintable(writtenLog().right(4000)));
        QVERIFY(brokerPid() > 0);
        QVERIFY(::kill(pid_t(brokerPid()), SIGKILL) == 0);
        // The robot answers; only the presence channel is gone, and keeps
        // being tried.
        QTRY_COMPARE_WITH_TIMEOUT(shown(page), Kind::presenceLost, 10000);
        QCOMPARE(page->healthBanner()->text(), u"Lost the presence channel to Silent Robot — reconnecting"_s);
        QTest::qWait(3 * MqttManager::reconnectFirstSeconds * 1000);
        QCOMPARE(shown(page), Kind::presenceLost);
        QCOMPARE(page->health()->monitor()->state(), RobotHealth::State::answering);
        QCOMPARE(m_frame->pageStack()->top(), page);
    }

    void connectionCutRobotSeesExitedThenConnected()
    {
        WebViewPage *page = openRobotPage();
        QVERIFY2(page, qPrintable(writtenLog().right(4000)));
        const QString clientId = page->mqttManager()->clientId;
        QVERIFY(brokerPlainPort() > 0);
        // The robot's view: an independent subscriber on its broker.
        QProcess robotView;
        robotView.start(u"ip"_s, {u"netns"_s, u"exec"_s, m_robots, u"mosquitto_sub"_s, u"-h"_s, u"127.0.0.1"_s,
                                  u"-p"_s, QString::number(brokerPlainPort()), u"-t"_s, u"CobotClient/#"_s,
                                  u"-v"_s, u"-q"_s, u"1"_s});
        QVERIFY(robotView.waitForStarted());
        QTest::qWait(500);
        QString seen;

        // The client's socket to the broker destroyed in its own namespace:
        // its end sees the connection reset, the broker a connection gone
        // without a goodbye.
        QProcess ss;
        ss.setProcessChannelMode(QProcess::MergedChannels);
        ss.start(u"ss"_s, {u"-K"_s, u"dst"_s, m_address, u"dport"_s, u"="_s, u"5617"_s});
        QVERIFY(ss.waitForFinished(10000));
        QVERIFY2(ss.exitCode() == 0, ss.readAll().constData());
        QTRY_COMPARE_WITH_TIMEOUT(shown(page), Kind::presenceLost, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(page->mqttManager()->state(), MqttManager::State::connected, 20000);
        QCOMPARE(shown(page), Kind::none);
        const auto saw = [&](const QString &line) {
            seen += QString::fromUtf8(robotView.readAll());
            return seen.contains(line);
        };
        const QString exited = u"CobotClient/Exited "_s;
        const QString connected = u"CobotClient/Connected "_s;
        QTRY_VERIFY2_WITH_TIMEOUT(saw(connected), qPrintable(seen), 10000);
        robotView.terminate();
        robotView.waitForFinished(5000);
        seen += QString::fromUtf8(robotView.readAll());
        const qsizetype exitedAt = seen.indexOf(exited);
        QVERIFY2(exitedAt >= 0, qPrintable(seen));
        QVERIFY2(seen.indexOf(connected, exitedAt) > exitedAt, qPrintable(seen));
        QVERIFY2(seen.count(clientId) >= 2, qPrintable(seen + u" / "_s + clientId));
    }
};

KESTROVA_GUI_TEST_MAIN(TestFaultRobotSilent)
#include "tst_fault_robot_silent.moc"
