// The robot's address vanishing while its page is open: in network
// namespaces made by scripts/netns.sh (root only, otherwise the test skips
// itself), robot-sim plays the robot with its web interface and its
// presence broker on the robot's own address; the connection page runs in
// this process (real Chromium, under Xvfb) in the client's namespace. The
// robots' end of the link is set down while the page is open: the program
// goes on turning, the presence channel notices the silence and says so,
// a reload fails and the page leaves with its message ("Robot connection
// interrupted: [NETWORK_CONNECTION_LOST] ..."), and nothing hangs.
// Once the link is up again, the robot's page opens and loads as before.
#include "core/presence/connection_presence.h"
#include "core/presence/mqtt_manager.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "core/generated/l10n.h"
#include "support/wait_for.h"
#include "support/log_reader.h"
#include "support/netns_run.h"
#include "gui/support/gui_test_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;


class TestFaultLinkDown : public QObject
{
    Q_OBJECT

    QString m_robots;   // the robots' namespace
    QString m_address;  // the robot's address
    QProcess m_sim;
    QString m_simOutput;
    std::unique_ptr<AppFrame> m_frame;

    bool simSaid(const QString &text)
    {
        m_simOutput += QString::fromUtf8(m_sim.readAll());
        return m_simOutput.contains(text);
    }

    // Opens the robot's page and waits until it loaded and its presence
    // channel is up.
    WebViewPage *openRobotPage()
    {
        const QString url = u"http://%1:5613?lang=en"_s.arg(m_address);
        auto *page = new WebViewPage(url, u"7.6.0"_s, WebViewPage::Timings(),
                                     ConnectionPresence::start(MqttManager::factory(), url));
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
    }

    void cleanupTestCase()
    {
        m_frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.terminate();
            if (!m_sim.waitForFinished(5000))
                m_sim.kill();
            m_sim.waitForFinished(5000);
        }
    }

    void robotVanishesWhileItsPageIsOpen()
    {
        QTemporaryFile config;
        QVERIFY(config.open());
        config.write(uR"({"brokerPort": 5617, "robots": [{"address": "%1", "name": "Link Robot",
                          "version": "7.6.0", "status": "connectable"}]})"_s.arg(m_address).toUtf8());
        config.flush();
        m_sim.setProcessChannelMode(QProcess::MergedChannels);
        m_sim.start(u"ip"_s, {u"netns"_s, u"exec"_s, m_robots, qEnvironmentVariable("KESTROVA_ROBOT_SIM"),
                              u"--config"_s, config.fileName(), u"--verbose"_s});
        QVERIFY(m_sim.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(simSaid(u"presence broker on ws://%1:5617/"_s.arg(m_address))
                                      && simSaid(u"web interface on http://%1:5613/"_s.arg(m_address)),
                                  qPrintable(m_simOutput), 15000);
        QVERIFY2(!NetnsRun::robotsLink().isEmpty(), qPrintable(NetnsRun::ip({u"-n"_s, m_robots, u"-o"_s, u"link"_s})));

        m_frame = std::make_unique<AppFrame>();
        m_frame->resize(1024, 700);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        auto *home = new Page;
        m_frame->pageStack()->push(home);

        WebViewPage *page = openRobotPage();
        QVERIFY2(page, qPrintable(writtenLog().right(4000)));
        QSignalSpy closed(page, &Page::closed);
        LogReader log;
        QList<LogMessage> messages;
        const auto logged = [&](const QString &prefix, const QString &level = {}) {
            messages += log.take();
            return LogReader::count(messages, prefix, level);
        };
        const auto everything = [&] {
            messages += log.take();
            return LogReader::texts(messages).join(u'\n');
        };

        // The event loop's longest pause from here on.
        QElapsedTimer sinceTick;
        qint64 longestPause = 0;
        QTimer ticker;
        ticker.setInterval(20);
        connect(&ticker, &QTimer::timeout, this, [&] { longestPause = qMax(longestPause, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();

        QVERIFY(NetnsRun::setRobotsLink(false));
        QElapsedTimer sinceDown;
        sinceDown.start();

        // The presence channel hears nothing back to its keep-alive ping:
        // the connection is lost, logged, and tried again (in vain).
        QVERIFY2(waitFor([&] { return logged(u"MQTT 客户端连接丢失: "_s, u"warning"_s) == 1; },
                         3 * MqttManager::keepAliveSeconds * 1000),
                 qPrintable(everything()));
        qInfo("presence lost %lld ms after the link went down", sinceDown.elapsed());
        QVERIFY(waitFor([&] { return logged(u"MQTT 客户端连接异常: "_s, u"error"_s) >= 1; }, 30000));
        QCOMPARE(closed.count(), 0);  // the page does not depend on the channel

        // The user reloads: the load fails and the page leaves with its
        // message, which stays on the robot list.
        sinceDown.restart();
        page->findChild<IconButton *>(u"refreshButton"_s)->click();
        QVERIFY2(waitFor([&] { return closed.count() == 1; }, 60000),
                 qPrintable(everything()));
        qInfo("the page left %lld ms after the reload", sinceDown.elapsed());
        QCOMPARE(m_frame->pageStack()->top(), home);
        // The client's end has lost its carrier with the robots' end: the
        // engine calls the network gone, a kind of failure that leaves.
        const QString bar = m_frame->snackBars()->currentText();
        QVERIFY2(bar.startsWith(S::current().connectionInterruptedError(u"[NETWORK_CONNECTION_LOST] "_s)),
                 qPrintable(bar));
        QCOMPARE(logged(u"页面加载失败，退出当前页面: [NETWORK_CONNECTION_LOST] "_s, u"error"_s), 1);
        QCOMPARE(logged(u"离开连接页面"_s), 1);
        ticker.stop();
        qInfo("longest pause of the event loop: %lld ms", longestPause);
        QVERIFY2(longestPause < 2000, qPrintable(QString::number(longestPause)));

        // The link comes back: the robot's page opens and loads again.
        QVERIFY(NetnsRun::setRobotsLink(true));
        QVERIFY2(openRobotPage(), qPrintable(everything()));
    }
};

KESTROVA_GUI_TEST_MAIN(TestFaultLinkDown)
#include "tst_fault_link_down.moc"
