// Several robots open at once, as the program is wired, on a real network:
// the client's network namespace made by scripts/netns.sh (ctest runs this
// test through it; root only, otherwise it skips itself) with real Qt
// WebEngine (under xvfb-run), against robot-sim's robots with their own
// presence brokers in the robots' namespace:
//
//   "Alpha", "Beta", "Gamma", and "Refuser", which refuses its client 4 s
//   after it arrived
//
// Each robot's tab holds its own page with its own presence channel and
// downloads; a refusal ends only its own tab; a robot opened again is shown;
// the tab keys move between the tabs; the frame's end (as the program
// departs) leaves every robot with "Exited" and a clean DISCONNECT.

#include "core/download/file_utils.h"
#include "core/generated/l10n.h"
#include "core/presence/mqtt_client_host.h"
#include "discovery_test_support.h"
#include "download_pages.h"
#include "gui/app_frame.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/pages/tabs/robot_tabs.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/pages/webview/webview_pages.h"
#include "gui/program_wiring.h"
#include "gui/support/gui_test_main.h"
#include "gui/theme.h"
#include "gui/widgets/snack_bar.h"
#include "support/netns_run.h"
#include "support/webview_harness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QWebEngineView>

#include <memory>

using namespace Qt::StringLiterals;
using DiscoveryTest::RobotSim;

namespace {
const AppLocale english{u"en"_s, std::nullopt, u"US"_s};
constexpr int loadWait = 30000;

// An independent subscriber to a robot's broker: mosquitto_sub inside the
// robots' namespace on the broker's plain listener.
class Subscriber
{
public:
    Subscriber() { m_process.setProcessChannelMode(QProcess::MergedChannels); }
    ~Subscriber()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool start(const QString &port, const QString &id)
    {
        m_process.start(u"ip"_s, {u"netns"_s, u"exec"_s, NetnsRun::robotsNamespace(), u"mosquitto_sub"_s, u"-h"_s,
                                  u"127.0.0.1"_s, u"-p"_s, port, u"-i"_s, id, u"-t"_s, u"CobotClient/#"_s, u"-v"_s});
        return m_process.waitForStarted();
    }
    int count(const QString &text)
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return int(m_output.count(text));
    }

private:
    QProcess m_process;
    QString m_output;
};
} // namespace

class TestRobotTabsFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void twoRobotsEachWithItsOwnChannelAndFiles();
    void refusalEndsOnlyItsOwnTab();
    void robotOpenedTwiceIsShown();
    void tabKeys();
    void departureLeavesEveryRobot();

private:
    // The address of the `n`th robot (1 the first).
    QString robot(int n) const { return m_addresses.value(n - 1); }
    QString key(int host) const { return OpenRobots::keyOf(robot(host)); }
    // Opens robot .`host` as its row in the table would and waits for its
    // page to load and its presence channel to be up.
    WebViewPage *openLoaded(int host, const QString &name);
    WebViewPage *page(int host) const { return qobject_cast<WebViewPage *>(m_wiring->robotPage(key(host))); }
    QString tail() const { return m_sim->output().right(4000); }
    QByteArray saved(const QString &name) const;

    QStringList m_addresses;
    std::unique_ptr<QTemporaryFile> m_config;
    std::unique_ptr<RobotSim> m_sim;
    std::unique_ptr<AppFrame> m_frame;
    std::unique_ptr<ProgramWiring> m_wiring;
    HomeScreen *m_home = nullptr;
    QString m_downloads;
};

void TestRobotTabsFlow::initTestCase()
{
    KESTROVA_SKIP_OUTSIDE_NAMESPACES();
    if (qEnvironmentVariable("DISPLAY").isEmpty())
        QSKIP("no display: run ctest under xvfb-run");
    if (QStandardPaths::findExecutable(u"mosquitto"_s).isEmpty())
        QSKIP("mosquitto is missing (scripts/setup.sh installs it)");
    QVERIFY2(!DiscoveryTest::robotSimPath().isEmpty(), "KESTROVA_ROBOT_SIM is not set");
    m_addresses = NetnsRun::robotAddresses();
    QVERIFY(m_addresses.size() >= 4);

    QJsonArray robots;
    const QStringList names{u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"Refuser"_s};
    for (int i = 0; i < names.size(); ++i) {
        QJsonObject entry{{u"address"_s, robot(i + 1)},
                          {u"name"_s, names.at(i)},
                          {u"version"_s, u"7.6.0"_s},
                          {u"status"_s, u"connectable"_s}};
        if (names.at(i) == u"Refuser")
            entry[u"refuseAfterSeconds"_s] = 4;
        robots.append(entry);
    }
    m_config = std::make_unique<QTemporaryFile>();
    QVERIFY(m_config->open());
    m_config->write(QJsonDocument(QJsonObject{{u"brokerPort"_s, 5617}, {u"robots"_s, robots}}).toJson());
    m_config->flush();
    m_sim = std::make_unique<RobotSim>(QStringList{u"--config"_s, m_config->fileName(), u"--verbose"_s},
                                       NetnsRun::robotsNamespace());
    QString why;
    QVERIFY2(m_sim->waitUntilReady(&why), qPrintable(why));
    for (int host = 1; host <= 4; ++host)
        QTRY_VERIFY2_WITH_TIMEOUT(m_sim->output().contains(u"robot-sim: %1: presence ready"_s.arg(robot(host))),
                                  qPrintable(tail()), 15000);
    QVERIFY(QDir::home().mkpath(u"Downloads"_s));
    m_downloads = FileUtils::getDefaultDestinationDirectory().result();
    Theme::apply(*qApp);
}

void TestRobotTabsFlow::init()
{
    S::load(english);
    m_frame = std::make_unique<AppFrame>();
    m_frame->resize(1100, 700);
    // Everything as the program has it.
    ProgramCollaborators collaborators;
    collaborators.connectionPages = webViewPages();
    m_wiring = std::make_unique<ProgramWiring>(m_frame->pageStack(), collaborators);
    m_home = m_wiring->showHomeScreen();
    m_frame->show();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
}

void TestRobotTabsFlow::cleanup()
{
    m_frame.reset();
    m_wiring.reset();
    MqttClientHost::drain();
}

void TestRobotTabsFlow::cleanupTestCase()
{
    m_sim.reset();
}

WebViewPage *TestRobotTabsFlow::openLoaded(int host, const QString &name)
{
    m_wiring->openConnectionPage(robot(host), u"7.6.0"_s, name);
    WebViewPage *opened = page(host);
    if (!opened)
        return nullptr;
    if (!QTest::qWaitFor([&] { return !page(host) || (page(host)->isPageLoaded() && page(host)->mqttManager()
                                                      && page(host)->mqttManager()->isConnected()); },
                         loadWait))
        return nullptr;
    return page(host);
}

QByteArray TestRobotTabsFlow::saved(const QString &name) const
{
    QFile file(m_downloads + u"/BrontaviDownload/"_s + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestRobotTabsFlow::twoRobotsEachWithItsOwnChannelAndFiles()
{
    WebViewPage *alpha = openLoaded(1, u"Alpha"_s);
    QVERIFY2(alpha, qPrintable(tail()));
    WebViewPage *beta = openLoaded(2, u"Beta"_s);
    QVERIFY2(beta, qPrintable(tail()));
    RobotTabs *tabs = m_wiring->tabs();
    QCOMPARE(tabs->robotKeys(), QStringList({key(1), key(2)}));
    QCOMPARE(tabs->tabBar()->tabText(1), u"Alpha"_s);
    QCOMPARE(tabs->tabBar()->tabText(2), u"Beta"_s);
    QCOMPARE(tabs->currentKey(), key(2));
    QCOMPARE(m_frame->window()->windowTitle(), u"Beta — Kestrova"_s);

    // Each its own channel, to its own robot.
    const QString alphaId = alpha->mqttManager()->clientId;
    const QString betaId = beta->mqttManager()->clientId;
    QVERIFY(alphaId != betaId);
    QTRY_VERIFY2_WITH_TIMEOUT(m_sim->output().contains(u"%1: client %2 arrived"_s.arg(robot(1), alphaId)),
                              qPrintable(tail()), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(m_sim->output().contains(u"%1: client %2 arrived"_s.arg(robot(2), betaId)),
                              qPrintable(tail()), 10000);
    QVERIFY(!m_sim->output().contains(u"%1: client %2 arrived"_s.arg(robot(2), alphaId)));

    // Each its own files, the hidden tab's too.
    const auto download = [](WebViewPage *page, const QString &name) {
        page->webPage()->runJavaScript(
            u"(() => { const a = document.createElement('a'); a.href = '/dl/file/%1'; a.download = '%1';"
            " document.body.appendChild(a); a.click(); })()"_s.arg(name));
    };
    download(alpha, u"alpha-report.bin"_s);
    download(beta, u"beta-report.bin"_s);
    QTRY_COMPARE_WITH_TIMEOUT(saved(u"alpha-report.bin"_s), DownloadPages::fileBytes(u"alpha-report.bin"_s), loadWait);
    QTRY_COMPARE_WITH_TIMEOUT(saved(u"beta-report.bin"_s), DownloadPages::fileBytes(u"beta-report.bin"_s), loadWait);
    // Both still open and connected.
    QVERIFY(alpha->mqttManager()->isConnected());
    QVERIFY(beta->mqttManager()->isConnected());
    QCOMPARE(m_wiring->openRobots().count(), 2);
    // Both marked in the list.
    QCOMPARE(m_home->tableModel()->isOpen(RobotDevice(u"Alpha"_s, robot(1), u"7.6.0"_s, RobotStatus::connectable)),
             true);
}

void TestRobotTabsFlow::refusalEndsOnlyItsOwnTab()
{
    WebViewPage *alpha = openLoaded(1, u"Alpha"_s);
    QVERIFY2(alpha, qPrintable(tail()));
    QPointer<WebViewPage> refuser = openLoaded(4, u"Refuser"_s);
    QVERIFY2(refuser, qPrintable(tail()));
    const QString refusedId = refuser->mqttManager()->clientId;
    // The robot refuses its client 4 s after it arrived: that tab ends.
    QTRY_VERIFY2_WITH_TIMEOUT(!refuser, qPrintable(tail()), 15000);
    QVERIFY(m_sim->output().contains(u"refusing client %1"_s.arg(refusedId)));
    RobotTabs *tabs = m_wiring->tabs();
    QCOMPARE(tabs->robotKeys(), QStringList({key(1)}));
    QVERIFY(!m_wiring->openRobots().isOpen(key(4)));
    // It was shown: the list is, with why it ended.
    QVERIFY(tabs->isListShown());
    QTRY_COMPARE(m_frame->snackBars()->currentText(), S::current().connectionRefusedByRobot());
    // The other is untouched, connected, and its page still loaded.
    QVERIFY(page(1) == alpha);
    QVERIFY(alpha->isMounted());
    QVERIFY(alpha->mqttManager()->isConnected());
    QTest::qWait(1000);
    QVERIFY(alpha->mqttManager()->isConnected());
    QVERIFY(!m_sim->output().contains(u"%1: client %2 left"_s.arg(robot(1), alpha->mqttManager()->clientId)));
}

void TestRobotTabsFlow::robotOpenedTwiceIsShown()
{
    WebViewPage *alpha = openLoaded(1, u"Alpha"_s);
    QVERIFY2(alpha, qPrintable(tail()));
    WebViewPage *beta = openLoaded(2, u"Beta"_s);
    QVERIFY2(beta, qPrintable(tail()));
    const QString alphaId = alpha->mqttManager()->clientId;
    RobotTabs *tabs = m_wiring->tabs();
    QCOMPARE(tabs->currentKey(), key(2));
    // Again, written another way: its tab is shown; nothing new is made.
    const QString arrivals = u"%1: client TovinClient_"_s.arg(robot(1));
    const qsizetype arrivedBefore = m_sim->output().count(arrivals);
    m_wiring->openConnectionPage(u"http://"_s + robot(1) + u":5613"_s, u"7.6.0"_s, u"Alpha"_s);
    QCOMPARE(tabs->currentKey(), key(1));
    QCOMPARE(tabs->robotCount(), 2);
    QCOMPARE(page(1), alpha);
    QCOMPARE(alpha->mqttManager()->clientId, alphaId);
    QTest::qWait(1000);
    QCOMPARE(m_sim->output().count(arrivals), arrivedBefore);
    QCOMPARE(m_frame->window()->windowTitle(), u"Alpha — Kestrova"_s);
}

void TestRobotTabsFlow::tabKeys()
{
    WebViewPage *alpha = openLoaded(1, u"Alpha"_s);
    QVERIFY2(alpha, qPrintable(tail()));
    WebViewPage *beta = openLoaded(2, u"Beta"_s);
    QVERIFY2(beta, qPrintable(tail()));
    RobotTabs *tabs = m_wiring->tabs();
    DeviceManager *discovery = m_home->deviceManager();
    QVERIFY(!discovery->isDiscovering());

    // The keys work with the robot's page holding the keyboard.
    const auto keyOnShown = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, key, modifiers);
    };
    const auto holdsTheKeyboard = [](QWidget *page) { return page->isAncestorOf(QApplication::focusWidget()); };
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    beta->webView()->setFocus();
    QTRY_VERIFY2(holdsTheKeyboard(beta), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
    keyOnShown(Qt::Key_1, Qt::ControlModifier);
    QVERIFY(tabs->isListShown());
    QVERIFY(discovery->isDiscovering());
    QCOMPARE(m_frame->window()->windowTitle(), u"Kestrova"_s);
    // Discovery, then the robots' own tabs.
    QTRY_VERIFY_WITH_TIMEOUT(m_home->tableModel()->rowCount() >= 4, 15000);
    keyOnShown(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentKey(), key(1));
    QVERIFY(!discovery->isDiscovering());
    QTRY_VERIFY(holdsTheKeyboard(alpha));
    keyOnShown(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentKey(), key(2));
    QTRY_VERIFY(holdsTheKeyboard(beta));
    keyOnShown(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tabs->currentKey(), key(1));

    // Ctrl+W leaves the robot shown as Back to List does.
    const QString alphaId = alpha->mqttManager()->clientId;
    QPointer<WebViewPage> leaving = alpha;
    QTRY_VERIFY(holdsTheKeyboard(alpha));
    keyOnShown(Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!leaving, 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(m_sim->output().contains(u"%1: client %2 left"_s.arg(robot(1), alphaId)),
                              qPrintable(tail()), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(
        m_sim->output().contains(u"%1: broker: Client %2 disconnected."_s.arg(robot(1), alphaId)), qPrintable(tail()),
        10000);
    QCOMPARE(tabs->robotKeys(), QStringList({key(2)}));
    QVERIFY(tabs->isListShown());
    QVERIFY(discovery->isDiscovering());
    // The list, found again, marks only the robot still open.
    QTRY_VERIFY_WITH_TIMEOUT(m_home->tableModel()->rowCount() >= 4, 15000);
    QSet<QString> marked;
    for (int row = 0; row < m_home->tableModel()->rowCount(); ++row) {
        if (m_home->tableModel()->index(row, 0).data(RobotTableModel::OpenRole).toBool())
            marked.insert(m_home->tableModel()->device(row).ip());
    }
    QCOMPARE(marked, QSet<QString>({robot(2)}));
    QVERIFY(beta->mqttManager()->isConnected());
}

// As the program departs (the window's root goes, then the channels'
// last messages leave): three robots open hear "Exited" once each, and a
// DISCONNECT, so no will.
void TestRobotTabsFlow::departureLeavesEveryRobot()
{
    if (QStandardPaths::findExecutable(u"mosquitto_sub"_s).isEmpty())
        QSKIP("mosquitto_sub is missing (scripts/setup.sh installs it)");
    static const QRegularExpression plainListener(
        uR"(presence broker on ws://([\d.]+):5617/ \(mosquitto pid \d+, plain listener 127\.0\.0\.1:(\d+)\))"_s);
    QHash<QString, QString> plainPorts;
    for (QRegularExpressionMatchIterator it = plainListener.globalMatch(m_sim->output()); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        plainPorts.insert(match.captured(1), match.captured(2));
    }
    std::vector<std::unique_ptr<Subscriber>> subscribers;
    for (int host = 1; host <= 3; ++host) {
        QVERIFY2(plainPorts.contains(robot(host)), qPrintable(tail()));
        auto subscriber = std::make_unique<Subscriber>();
        const QString id = u"kestrova-tabs-subscriber-%1"_s.arg(host);
        QVERIFY(subscriber->start(plainPorts.value(robot(host)), id));
        QTRY_VERIFY2_WITH_TIMEOUT(m_sim->output().contains(u"as "_s + id), qPrintable(tail()), 10000);
        subscribers.push_back(std::move(subscriber));
    }
    QStringList ids;
    for (int host = 1; host <= 3; ++host) {
        WebViewPage *opened = openLoaded(host, QString());
        QVERIFY2(opened, qPrintable(tail()));
        ids.append(opened->mqttManager()->clientId);
    }
    QCOMPARE(m_wiring->tabs()->tabBar()->tabText(3), robot(3));

    QElapsedTimer departing;
    departing.start();
    m_frame.reset();
    MqttClientHost::drain();
    qInfo("three robots left in %lld ms", static_cast<long long>(departing.elapsed()));

    for (int host = 1; host <= 3; ++host) {
        const QString id = ids.at(host - 1);
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_sim->output().contains(u"%1: broker: Client %2 disconnected."_s.arg(robot(host), id)),
            qPrintable(tail()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(subscribers.at(host - 1)->count(u"CobotClient/Exited "_s + id), 1, 10000);
    }
    // A will would be a second "Exited" after the broker noticed the end.
    QTest::qWait(2000);
    for (int host = 1; host <= 3; ++host) {
        const QString id = ids.at(host - 1);
        QCOMPARE(subscribers.at(host - 1)->count(u"CobotClient/Exited "_s + id), 1);
        QVERIFY2(!m_sim->output().contains(u"Client "_s + id + u" closed its connection"_s), qPrintable(tail()));
    }
}

KESTROVA_GUI_TEST_MAIN(TestRobotTabsFlow)
#include "tst_robot_tabs_flow.moc"
