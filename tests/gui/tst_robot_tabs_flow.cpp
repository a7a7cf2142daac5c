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
// downloads; a refusal, a load error or a second renderer crash ends only
// its own tab; a robot opened again is shown; the tab keys move between the
// tabs; the frame's end (as the program
// departs) leaves every robot with "Exited" and a clean DISCONNECT, and so
// does the real program (KESTROVA_APP) asked to end by SIGTERM with three
// robots open in tabs from the keyboard (xdotool).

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
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QWebEngineView>

#include <memory>

#include <signal.h>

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

// The real program, killed if it is still running when the test ends; its
// output gathered as it comes.
class Program
{
public:
    Program() { m_process.setProcessChannelMode(QProcess::MergedChannels); }
    ~Program()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool start()
    {
        m_process.start(qEnvironmentVariable("KESTROVA_APP"), {});
        return m_process.waitForStarted();
    }
    qint64 pid() const { return m_process.processId(); }
    bool waitForEnd(int ms) { return m_process.waitForFinished(ms); }
    bool endedNormally() const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }
    const QString &output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }

private:
    QProcess m_process;
    QString m_output;
};

bool xdotool(const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(u"xdotool"_s, arguments);
    if (!process.waitForFinished(15000) || process.exitCode() != 0) {
        qWarning("xdotool %s: %s", qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return true;
}

// The plain listener of each robot's broker, by the robot's address, as
// robot-sim announced them.
QHash<QString, QString> plainListeners(const QString &simOutput)
{
    static const QRegularExpression plainListener(
        uR"(presence broker on ws://([\d.]+):5617/ \(mosquitto pid \d+, plain listener 127\.0\.0\.1:(\d+)\))"_s);
    QHash<QString, QString> ports;
    for (QRegularExpressionMatchIterator it = plainListener.globalMatch(simOutput); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        ports.insert(match.captured(1), match.captured(2));
    }
    return ports;
}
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
    void endOfOneTabLeavesTheOther_data();
    void endOfOneTabLeavesTheOther();
    void robotOpenedTwiceIsShown();
    void tabKeys();
    void departureLeavesEveryRobot();
    void quitBySignalLeavesEveryRobot();

private:
    // Independent subscribers to the brokers of robots 1 to `count`.
    std::vector<std::unique_ptr<Subscriber>> subscribe(int count);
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

void TestRobotTabsFlow::endOfOneTabLeavesTheOther_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    // Robot "Refuser" refuses its client 4 s after it arrived.
    QTest::newRow("the robot's refusal") << u"refusal"_s << S::current().connectionRefusedByRobot();
    // Nothing answers at Gamma's port 5699: the load fails, and so does
    // the watchdog's reload.
    QTest::newRow("a load error") << u"loadError"_s << S::current().connectionInterruptedError(QString());
    // Gamma's renderer crashes, is reloaded, and crashes again.
    QTest::newRow("a second renderer crash") << u"crash"_s << S::current().pageCrashedError(QString());
}

// A refusal, a load error or a second renderer crash of the robot shown
// ends its tab only: the list is shown with why, and the other robot's tab
// stays, its page loaded in its own renderer, its channel connected.
void TestRobotTabsFlow::endOfOneTabLeavesTheOther()
{
    QFETCH(QString, end);
    QFETCH(QString, message);
    WebViewPage *alpha = openLoaded(1, u"Alpha"_s);
    QVERIFY2(alpha, qPrintable(tail()));
    const qint64 alphaRenderer = alpha->webPage()->renderProcessPid();
    QVERIFY(alphaRenderer > 0);
    QString address = robot(end == u"refusal" ? 4 : 3);
    QPointer<WebViewPage> ending;
    if (end != u"crash") {
        // Not waited on: the robot refuses 4 s after the client arrived,
        // however far its page has come.
        if (end == u"loadError")
            address += u":5699"_s;
        m_wiring->openConnectionPage(address, u"7.6.0"_s, end == u"refusal" ? u"Refuser"_s : u"Gamma"_s);
        ending = qobject_cast<WebViewPage *>(m_wiring->robotPage(OpenRobots::keyOf(address)));
        QVERIFY(ending);
    } else {
        ending = openLoaded(3, u"Gamma"_s);
        QVERIFY2(ending, qPrintable(tail()));
    }
    const QString endingKey = OpenRobots::keyOf(address);
    QCOMPARE(m_wiring->tabs()->currentKey(), endingKey);
    const QString endingId = ending->mqttManager()->clientId;

    if (end == u"crash") {
        const auto crash = [&](int signal) {
            const qint64 pid = ending->webPage()->renderProcessPid();
            QVERIFY(pid > 0);
            // Each robot's page in a renderer of its own.
            QVERIFY(pid != alphaRenderer);
            QSignalSpy ended(ending->webPage(), &QWebEnginePage::renderProcessTerminated);
            QCOMPARE(::kill(pid_t(pid), signal), 0);
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, loadWait);
        };
        crash(SIGSEGV);
        if (QTest::currentTestFailed())
            return;
        // Reloaded into a new renderer once; the second crash ends it.
        QTRY_VERIFY_WITH_TIMEOUT(ending && ending->isPageLoaded() && ending->webPage()->renderProcessPid() > 0,
                                 loadWait);
        crash(SIGKILL);
        if (QTest::currentTestFailed())
            return;
    }
    QTRY_VERIFY2_WITH_TIMEOUT(!ending, qPrintable(tail()), loadWait);
    if (end == u"refusal")
        QVERIFY(m_sim->output().contains(u"refusing client %1"_s.arg(endingId)));
    RobotTabs *tabs = m_wiring->tabs();
    QCOMPARE(tabs->robotKeys(), QStringList({key(1)}));
    QVERIFY(!m_wiring->openRobots().isOpen(endingKey));
    // It was shown: the list is, with why it ended.
    QVERIFY(tabs->isListShown());
    QTRY_VERIFY(m_frame->snackBars()->currentText().startsWith(message));
    // The other is untouched, connected, and its page still loaded.
    QVERIFY(page(1) == alpha);
    QVERIFY(alpha->isMounted());
    QVERIFY(alpha->isPageLoaded());
    QCOMPARE(alpha->webPage()->renderProcessPid(), alphaRenderer);
    QVERIFY(alpha->mqttManager()->isConnected());
    QTest::qWait(1000);
    QVERIFY(alpha->mqttManager()->isConnected());
    QVERIFY(!m_sim->output().contains(u"%1: client %2 left"_s.arg(robot(1), alpha->mqttManager()->clientId)));
    QCOMPARE(WebViewHarness::evaluate(alpha, u"document.readyState"_s).toString(), u"complete"_s);
    // The robot whose tab ended heard it leave if it had heard it arrive (a
    // page that fails at once leaves before its channel announced it), and
    // never its will.
    QCOMPARE(m_sim->output().count(u"client %1 left"_s.arg(endingId)),
             m_sim->output().count(u"client %1 arrived"_s.arg(endingId)));
    QVERIFY2(!m_sim->output().contains(u"Client "_s + endingId + u" closed its connection"_s), qPrintable(tail()));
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
    std::vector<std::unique_ptr<Subscriber>> subscribers = subscribe(3);
    if (QTest::currentTestFailed())
        return;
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

std::vector<std::unique_ptr<Subscriber>> TestRobotTabsFlow::subscribe(int count)
{
    const QHash<QString, QString> plainPorts = plainListeners(m_sim->output());
    std::vector<std::unique_ptr<Subscriber>> subscribers;
    for (int host = 1; host <= count; ++host) {
        [&] {
            QVERIFY2(plainPorts.contains(robot(host)), qPrintable(tail()));
            auto subscriber = std::make_unique<Subscriber>();
            const QString id = u"kestrova-tabs-subscriber-%1-%2"_s.arg(host).arg(QTest::currentTestFunction());
            QVERIFY(subscriber->start(plainPorts.value(robot(host)), id));
            QTRY_VERIFY2_WITH_TIMEOUT(m_sim->output().contains(u"as "_s + id), qPrintable(tail()), 10000);
            subscribers.push_back(std::move(subscriber));
        }();
    }
    return subscribers;
}

// The real program, three robots opened from the keyboard as a user opens
// them (search, Down to the row, Enter, Enter to confirm; Ctrl+1 back to
// the list), then SIGTERM, as a logout or a shutdown sends it: it ends by
// itself, and each robot hears "Exited" once, followed by a DISCONNECT, so
// its will is never published.
void TestRobotTabsFlow::quitBySignalLeavesEveryRobot()
{
    if (QStandardPaths::findExecutable(u"mosquitto_sub"_s).isEmpty())
        QSKIP("mosquitto_sub is missing (scripts/setup.sh installs it)");
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
        QSKIP("xdotool is missing (scripts/setup.sh installs it)");
    QVERIFY2(!qEnvironmentVariable("KESTROVA_APP").isEmpty(), "KESTROVA_APP is not set");
    // Only the program's window on the display.
    m_frame.reset();
    m_wiring.reset();
    std::vector<std::unique_ptr<Subscriber>> subscribers = subscribe(3);
    if (QTest::currentTestFailed())
        return;

    // Only the program's clients: earlier tests' clients came and went.
    const qsizetype simStart = m_sim->output().size();
    Program program;
    QVERIFY(program.start());
    const auto programTail = [&] { return program.output().right(6000) + u"\nrobot-sim: "_s + tail(); };
    QTRY_VERIFY2_WITH_TIMEOUT(program.output().contains(u"进入主页面"_s)
                                  && program.output().contains(u"发现设备: Gamma"_s),
                              qPrintable(programTail()), 40000);

    const QStringList names{u"Alpha"_s, u"Beta"_s, u"Gamma"_s};
    QStringList ids;
    for (int host = 1; host <= 3; ++host) {
        // Looked for each time: the window is made again once it holds a
        // web view.
        QString window;
        QVERIFY(xdotool({u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(program.pid()),
                         u"--name"_s, u"^Kestrova$| — Kestrova$"_s},
                        &window));
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, window.section(u'\n', 0, 0)}));
        QTest::qWait(300);
        // The list, found again.
        const QString found = u"发现设备: "_s + names.at(host - 1);
        const qsizetype foundBefore = program.output().count(found);
        QVERIFY(xdotool({u"key"_s, u"ctrl+1"_s}));
        QTRY_VERIFY2_WITH_TIMEOUT(program.output().count(found) > foundBefore || host == 1,
                                  qPrintable(program.output().right(3000)), 15000);
        QVERIFY(xdotool({u"key"_s, u"ctrl+f"_s}));
        QVERIFY(xdotool({u"type"_s, names.at(host - 1)}));
        QTest::qWait(300);
        QVERIFY(xdotool({u"key"_s, u"Down"_s}));  // to its row
        QTest::qWait(200);
        QVERIFY(xdotool({u"key"_s, u"Return"_s}));  // the confirmation opens
        QTest::qWait(800);
        QVERIFY(xdotool({u"key"_s, u"Return"_s}));  // Confirm
        static const QRegularExpression arrived(u"(\\S+): client (TovinClient_\\w+) arrived"_s);
        QString id;
        const bool opened = QTest::qWaitFor(
            [&] {
                for (QRegularExpressionMatchIterator it = arrived.globalMatch(m_sim->output().mid(simStart));
                     it.hasNext();) {
                    const QRegularExpressionMatch match = it.next();
                    if (match.captured(1) == robot(host) && !ids.contains(match.captured(2)))
                        id = match.captured(2);
                }
                return !id.isEmpty() && program.output().count(u"页面加载完成: "_s) >= host;
            },
            30000);
        if (!opened) {
            qWarning("%s", qPrintable(programTail()));
            QFAIL(qPrintable(u"%1 (%2) did not open"_s.arg(names.at(host - 1), robot(host))));
        }
        ids.append(id);
    }
    // Three tabs, and no robot left meanwhile.
    QTRY_VERIFY2_WITH_TIMEOUT(program.output().count(u"MQTT 客户端已连接"_s) >= 3, qPrintable(programTail()), 20000);
    for (const QString &id : std::as_const(ids))
        QVERIFY2(!m_sim->output().contains(u"client "_s + id + u" left"_s), qPrintable(programTail()));

    QElapsedTimer ending;
    ending.start();
    QCOMPARE(::kill(pid_t(program.pid()), SIGTERM), 0);
    QVERIFY2(program.waitForEnd(10000), qPrintable(programTail()));
    const qint64 endedAfterMs = ending.elapsed();
    qInfo("the program with three robots open ended %lld ms after SIGTERM", static_cast<long long>(endedAfterMs));
    // It ended by itself (the time is measured by bench_robot_tabs, not
    // asserted here).
    QVERIFY2(program.endedNormally(), qPrintable(programTail()));

    for (int host = 1; host <= 3; ++host) {
        const QString id = ids.at(host - 1);
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_sim->output().contains(u"%1: broker: Client %2 disconnected."_s.arg(robot(host), id)),
            qPrintable(programTail()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(subscribers.at(host - 1)->count(u"CobotClient/Exited "_s + id), 1, 10000);
    }
    // A will would be a second "Exited" after the broker noticed the end.
    QTest::qWait(3000);
    for (int host = 1; host <= 3; ++host) {
        const QString id = ids.at(host - 1);
        QCOMPARE(subscribers.at(host - 1)->count(u"CobotClient/Exited "_s + id), 1);
        QVERIFY2(!m_sim->output().contains(u"Client "_s + id + u" closed its connection"_s),
                 qPrintable(programTail()));
    }
}

KESTROVA_GUI_TEST_MAIN(TestRobotTabsFlow)
#include "tst_robot_tabs_flow.moc"
