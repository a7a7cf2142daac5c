// Connecting, as the program is wired: from a robot in the table (mouse or
// keyboard), from a typed address and from the history, to the connection
// page with real Qt WebEngine against the simulated robot's web interface on
// loopback (run under Xvfb), and back to the list. Also the three dialogs on
// their own (keys, validation, Clear History), the history across starts of
// the screen, and the robot row's context menu. A typed or remembered
// address is asked for its robot's record first (the loopback robots answer
// probes sent to their own address) and read in decimal whatever zeros it
// carries.

#include "core/connection/connection_history.h"
#include "core/connection/history_store.h"
#include "core/generated/l10n.h"
#include "core/settings/preferences.h"
#include "gui/app_frame.h"
#include "gui/dialog/address_form.h"
#include "gui/dialog/connect_dialog.h"
#include "gui/dialog/history_dialog.h"
#include "gui/dialog/manual_connect_dialog.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/pages/home/connecting_overlay.h"
#include "gui/pages/home/home_bottom_bar.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/pages/home/robot_table_view.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/program_wiring.h"
#include "gui/theme.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "support/free_port.h"
#include "support/log_reader.h"
#include "support/loopback_robots.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/shown_page.h"
#include "support/test_platform.h"
#include "web_interface.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
const AppLocale english{u"en"_s, std::nullopt, u"US"_s};
const AppLocale chinese{u"zh"_s, std::nullopt, u"CN"_s};
const QString historyKey = QString::fromUtf16(ConnectionHistory::storageKey);
constexpr int loadWait = 30000;

QJsonObject reply(const QString &name, const QString &status, const QString &version = u"7.6.0"_s)
{
    return QJsonObject{{u"name"_s, name}, {u"version"_s, version}, {u"status"_s, status}};
}

// The dialog named `objectName` that is open over `parent`, if any.
RoundedDialog *openDialog(QWidget *parent, const QString &objectName)
{
    for (RoundedDialog *dialog : parent->findChildren<RoundedDialog *>(objectName)) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// What a dialog's callbacks were called with.
struct Calls
{
    QList<RobotDevice> added;
    QList<QPair<QString, QString>> connected;

    AddToHistoryCallback addToHistory()
    {
        return [this](const RobotDevice &device) { added.append(device); };
    }
    ConnectCallback connect()
    {
        return [this](const QString &address, const QString &version) { connected.append({address, version}); };
    }
    AddressCallback connectAddress()
    {
        return [this](const QString &address) { connected.append({address, {}}); };
    }
    std::function<void(const ManualAddress::Address &)> connectTyped()
    {
        return [this](const ManualAddress::Address &address) { connected.append({address.text(), {}}); };
    }
};

class StandInPage : public Page
{
};
} // namespace

class TestConnecting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void confirmOpensThePageAndDiscoveryComesBack_data();
    void confirmOpensThePageAndDiscoveryComesBack();
    void confirmStartsThePresenceChannelBeforeThePage();
    void manualEntryLoadsTheRobotInterface();
    void manualDialogChecksOnlyOnConnectAndKeepsTextOnCancel();
    void manualDialogRefuses_data();
    void manualDialogRefuses();
    void typedAddressIsReadInDecimalEverywhere();
    void theRecordDecidesLikeATableRow_data();
    void theRecordDecidesLikeATableRow();
    void whileAskingTheListWaits();
    void enterAndEscape_data();
    void enterAndEscape();
    void manualRecordIsNamedInTheLanguageOfTheMoment();
    void historyDialogConnectsAndClears();
    void historyAcrossStartsOfTheScreen();
    void keyboardDrivesTheTable();
    void contextMenuCopiesAndOpensInTheBrowser();
    void aPageThatCannotOpenFallsBackToTheBrowser();

private:
    WebInterface m_web;
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<LoopbackRobots> m_robots;
    std::unique_ptr<AppFrame> m_frame;
    std::unique_ptr<ProgramWiring> m_wiring;
    HomeScreen *m_home = nullptr;
};

void TestConnecting::initTestCase()
{
    Theme::apply(*qApp);
    QVERIFY(m_web.listen(QHostAddress::LocalHost, 0, 0));
}

void TestConnecting::init()
{
    S::load(english);
    Preferences::instance().remove(historyKey);
    Preferences::instance().waitForWrites();
    m_platform = std::make_unique<TestPlatform>();
    m_platform->recordLaunches();
    m_platform->setCanLaunch(true);
    m_robots = std::make_unique<LoopbackRobots>();
    m_frame = std::make_unique<AppFrame>();
    m_frame->resize(1100, 700);
    m_wiring = std::make_unique<ProgramWiring>(m_frame->pageStack(), m_robots->collaborators());
    m_home = m_wiring->showHomeScreen();
    m_frame->show();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
}

void TestConnecting::cleanup()
{
    m_frame.reset();
    m_wiring.reset();
    m_robots.reset();
    m_platform.reset();
}

void TestConnecting::confirmOpensThePageAndDiscoveryComesBack_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("lang");
    QTest::newRow("English") << english << u"en"_s;
    QTest::newRow("Chinese") << chinese << u"zh"_s;
}

void TestConnecting::confirmOpensThePageAndDiscoveryComesBack()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, lang);
    S::load(locale);
    PageStack *stack = m_frame->pageStack();
    // A program with a log viewer.
    ProgramCollaborators collaborators = m_robots->collaborators();
    collaborators.logViewerPage = []() -> Page * { return new StandInPage; };
    auto wiring = std::make_unique<ProgramWiring>(stack, collaborators);
    m_home = wiring->showHomeScreen();
    m_wiring = std::move(wiring);
    m_robots->setRobot(u"127.0.0.30"_s, reply(u"Cell A"_s, u"connectable"_s, u"2.1.0"_s));
    RobotTableModel *model = m_home->tableModel();
    QTRY_COMPARE(model->rowCount(), 1);

    RobotTableView *table = m_home->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(0, 0).center());
    RoundedDialog *dialog = openDialog(m_home, u"connectDialog"_s);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), S::current().connectionConfirmation());
    QCOMPARE(dialog->findChild<QLabel *>(u"connectingText"_s)->text(), S::current().connecting(u"Cell A"_s));
    QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.at(0)->text(), S::current().cancel());
    QCOMPARE(buttons.at(1)->text(), S::current().confirm());

    LogReader log;
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    auto *page = qobject_cast<WebViewPage *>(shownPage(stack));
    QVERIFY(page);
    const QString url = u"http://127.0.0.30:5613?lang="_s + lang;
    QCOMPARE(page->url, url);
    QCOMPARE(page->version, u"2.1.0"_s);
    QVERIFY(!dialog->isVisible());
    QVERIFY(!m_home->deviceManager()->isDiscovering());
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(LogReader::texts(log.take()).contains(u"info: 准备连接的设备地址："_s + url));
    // The program has a log viewer: the page offers its button, and the
    // page's request opens it over the page.
    QVERIFY(!page->findChild<IconButton *>(u"logViewerButton"_s)->isHidden());
    Q_EMIT page->logViewerRequested();
    QVERIFY(dynamic_cast<StandInPage *>(shownPage(stack)));
    QVERIFY(stack->pop());
    QCOMPARE(shownPage(stack), page);

    // Remembered at the front, stored as the compact two-member text.
    QCOMPARE(m_wiring->history().entries().size(), 1);
    QCOMPARE(m_wiring->history().entries().first().name(), u"Cell A"_s);
    Preferences::instance().waitForWrites();
    QCOMPARE(Preferences::instance().getStringList(historyKey),
             QStringList{uR"({"name":"Cell A","ip":"127.0.0.30"})"_s});

    // Nothing serves 5613 here, so the page may already have left by
    // itself; otherwise the user leaves it.
    const QPointer<WebViewPage> open(page);
    if (open && shownPage(stack) == open)
        open->leave();
    QCOMPARE(shownPage(stack), m_home);
    QVERIFY(m_home->deviceManager()->isDiscovering());
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 5000);
}

// The presence channel does not wait for the page: the wiring makes it and
// starts its connect on Confirm, before the page (and its web view) exist,
// and hands it to the page.
void TestConnecting::confirmStartsThePresenceChannelBeforeThePage()
{
    PageStack *stack = m_frame->pageStack();
    QList<Page *> topWhenMade;
    QList<MqttManager *> made;
    ProgramCollaborators collaborators = m_robots->collaborators();
    collaborators.presence = [&, inner = MqttManager::factory(FreePort::tcp())](
                                 const QString &host, const QString &clientId, QObject *parent) {
        topWhenMade.append(shownPage(stack));
        made.append(inner(host, clientId, parent));
        return made.constLast();
    };
    ProgramWiring wiring(stack, collaborators);
    HomeScreen *home = wiring.showHomeScreen();
    m_robots->setRobot(u"127.0.0.31"_s, reply(u"Cell B"_s, u"connectable"_s));
    QTRY_COMPARE(home->tableModel()->rowCount(), 1);
    RobotTableView *table = home->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(0, 0).center());
    RoundedDialog *dialog = openDialog(home, u"connectDialog"_s);
    QVERIFY(dialog);

    LogReader log;
    QTest::mouseClick(dialog->findChildren<QPushButton *>().at(1), Qt::LeftButton);
    auto *page = qobject_cast<WebViewPage *>(shownPage(stack));
    QVERIFY(page);
    QCOMPARE(made.size(), 1);
    QCOMPARE(topWhenMade, QList<Page *>{home});
    QCOMPARE(page->mqttManager(), made.first());
    QCOMPARE(page->mqttManager()->host, u"127.0.0.31"_s);
    QCOMPARE(made.first()->parent(), static_cast<QObject *>(page->connection()));
    QCOMPARE(page->connection()->parent(), static_cast<QObject *>(page));
    // Connecting already (nothing listens on its port, so it fails soon).
    QVERIFY(made.first()->state() != MqttManager::State::configured);
    const QStringList lines = LogReader::texts(log.take());
    const qsizetype started = lines.indexOf(u"info: MQTT 客户端初始化成功，客户端ID: "_s + made.first()->clientId);
    const qsizetype entered = lines.indexOf(u"info: 进入连接页面"_s);
    QVERIFY2(started >= 0 && entered > started, qPrintable(lines.join(u'\n')));
    page->leave();
}

void TestConnecting::manualEntryLoadsTheRobotInterface()
{
    PageStack *stack = m_frame->pageStack();
    QTest::mouseClick(m_home->bottomBar()->manualConnectionButton(), Qt::LeftButton);
    RoundedDialog *dialog = openDialog(m_home, u"manualConnectDialog"_s);
    QVERIFY(dialog);
    auto *field = dialog->findChild<QLineEdit *>(u"ipAddressField"_s);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->placeholderText(), u"IP Address"_s);

    const QString address = u"127.0.0.1:%1"_s.arg(m_web.port());
    QTest::keyClicks(field, address);
    QCOMPARE(m_wiring->typedAddress(), address);
    const int before = m_web.requestCount(u"/"_s);
    LogReader log;
    QTest::keyClick(field, Qt::Key_Return);

    // No robot answers at 127.0.0.1: after the bounded wait the page opens
    // as for a robot of unknown version.
    QVERIFY(!dialog->isVisible());
    QVERIFY(m_home->connectingOverlay()->isVisible());
    WebViewPage *page = nullptr;
    QTRY_VERIFY((page = qobject_cast<WebViewPage *>(shownPage(stack))));
    QVERIFY(!m_home->connectingOverlay()->isVisible());
    QCOMPARE(page->url, u"http://%1?lang=en"_s.arg(address));
    QCOMPARE(page->version, u"v0.0.0.0"_s);
    const QStringList logged = LogReader::texts(log.take());
    QVERIFY(logged.contains(u"info: 查询设备信息: 127.0.0.1"_s));
    QVERIFY(logged.contains(u"info: 设备未应答: 127.0.0.1"_s));
    QVERIFY(m_wiring->typedAddress().isEmpty());
    QCOMPARE(m_wiring->history().entries().first().name(), u"Manual Add"_s);
    QCOMPARE(m_wiring->history().entries().first().ip(), address);
    // No log viewer yet: the page does not offer a button that would
    // do nothing.
    QVERIFY(page->findChild<IconButton *>(u"logViewerButton"_s)->isHidden());

    QTRY_VERIFY_WITH_TIMEOUT(page->isPageLoaded(), loadWait);
    QVERIFY(m_web.requestCount(u"/"_s) > before);
    QCOMPARE(page->webView()->url().query(), u"lang=en"_s);

    // Back to List: the list again, discovery running.
    m_robots->setRobot(u"127.0.0.31"_s, reply(u"Cell B"_s, u"connectable"_s));
    QTest::mouseClick(page->findChild<IconButton *>(u"backToListButton"_s), Qt::LeftButton);
    QCOMPARE(shownPage(stack), m_home);
    QTRY_COMPARE_WITH_TIMEOUT(m_home->tableModel()->rowCount(), 1, 5000);
}

void TestConnecting::manualDialogChecksOnlyOnConnectAndKeepsTextOnCancel()
{
    QTest::mouseClick(m_home->bottomBar()->manualConnectionButton(), Qt::LeftButton);
    RoundedDialog *dialog = openDialog(m_home, u"manualConnectDialog"_s);
    QVERIFY(dialog);
    auto *form = dialog->findChild<AddressForm *>();
    QLineEdit *field = form->field();
    auto *connectButton = dialog->findChild<QPushButton *>(u"connectButton"_s);

    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(form->errorText(), u"Please enter IP address"_s);
    QTest::keyClicks(field, u"192.168.1.25"_s);
    QCOMPARE(form->errorText(), u"Please enter IP address"_s);  // not checked while typing
    QTest::keyClicks(field, u"6"_s);
    QTest::mouseClick(connectButton, Qt::LeftButton);
    QCOMPARE(form->errorText(), u"Invalid IP address format\nCorrect format example: 192.168.1.1"_s);
    QVERIFY(dialog->isVisible());
    QCOMPARE(shownPage(m_frame->pageStack()), m_home);
    QVERIFY(m_wiring->history().entries().isEmpty());

    QTest::mouseClick(dialog->findChild<QPushButton *>(u"textButton"_s), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(m_wiring->typedAddress(), u"192.168.1.256"_s);
    QTest::mouseClick(m_home->bottomBar()->manualConnectionButton(), Qt::LeftButton);
    RoundedDialog *again = openDialog(m_home, u"manualConnectDialog"_s);
    QVERIFY(again && again != dialog);
    QCOMPARE(again->findChild<QLineEdit *>(u"ipAddressField"_s)->text(), u"192.168.1.256"_s);
    QVERIFY(again->findChild<AddressForm *>()->errorText().isEmpty());
    again->reject();
}

void TestConnecting::manualDialogRefuses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("port above 65535") << u"127.0.0.55:65536"_s;
    QTest::newRow("port of five nines") << u"127.0.0.55:99999"_s;
    QTest::newRow("port 0") << u"127.0.0.55:0"_s;
    QTest::newRow("part above 255") << u"127.0.0.256"_s;
}

// Refused with the invalid-address message: nothing remembered, nothing
// asked, nothing opened.
void TestConnecting::manualDialogRefuses()
{
    QFETCH(QString, typed);
    m_robots->setRobot(u"127.0.0.55"_s, reply(u"Cell E"_s, u"connectable"_s));
    QTest::mouseClick(m_home->bottomBar()->manualConnectionButton(), Qt::LeftButton);
    RoundedDialog *dialog = openDialog(m_home, u"manualConnectDialog"_s);
    QVERIFY(dialog);
    auto *form = dialog->findChild<AddressForm *>();
    QTest::keyClicks(form->field(), typed);
    QTest::keyClick(form->field(), Qt::Key_Return);
    QCOMPARE(form->errorText(), u"Invalid IP address format\nCorrect format example: 192.168.1.1"_s);
    QVERIFY(dialog->isVisible());
    QVERIFY(!m_home->connectingOverlay()->isVisible());
    QTest::qWait(300);
    QCOMPARE(shownPage(m_frame->pageStack()), m_home);
    QVERIFY(m_wiring->history().entries().isEmpty());
    Preferences::instance().waitForWrites();
    QVERIFY(Preferences::instance().getStringList(historyKey).isEmpty());
    QCOMPARE(m_robots->unicastProbeCount(u"127.0.0.55"_s), 0);
    dialog->reject();
}

// "127.0.0.010" is 127.0.0.10, never 127.0.0.8 (010 read as octal): the
// record is asked of .10, the page, the history entry, the presence channel
// and the log lines use "127.0.0.10", and only the web interface at .10
// hears from the program.
void TestConnecting::typedAddressIsReadInDecimalEverywhere()
{
    WebInterface meant;
    WebInterface other;
    QVERIFY(meant.listen(QHostAddress(u"127.0.0.10"_s), 0, 0));
    QVERIFY(other.listen(QHostAddress(u"127.0.0.8"_s), meant.port(), 0));
    m_robots->setRobot(u"127.0.0.10"_s, reply(u"Meant"_s, u"connectable"_s, u"7.5.0"_s));
    m_robots->setRobot(u"127.0.0.8"_s, reply(u"Other"_s, u"connectable"_s, u"7.4.2"_s));
    QStringList presenceHosts;
    ProgramCollaborators collaborators = m_robots->collaborators();
    collaborators.presence = [&presenceHosts, inner = MqttManager::factory(FreePort::tcp())](
                                 const QString &host, const QString &clientId, QObject *parent) {
        presenceHosts.append(host);
        return inner(host, clientId, parent);
    };
    ProgramWiring wiring(m_frame->pageStack(), collaborators);
    HomeScreen *home = wiring.showHomeScreen();
    PageStack *stack = m_frame->pageStack();

    const QString port = QString::number(meant.port());
    const QString expected = u"127.0.0.10:"_s + port;
    const QString url = u"http://"_s + expected + u"?lang=en"_s;
    LogReader log;
    QTest::mouseClick(home->bottomBar()->manualConnectionButton(), Qt::LeftButton);
    RoundedDialog *dialog = openDialog(home, u"manualConnectDialog"_s);
    QVERIFY(dialog);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"ipAddressField"_s), u"127.000.0.010:"_s + port);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"connectButton"_s), Qt::LeftButton);

    WebViewPage *page = nullptr;
    QTRY_VERIFY((page = qobject_cast<WebViewPage *>(shownPage(stack))));
    QCOMPARE(page->url, url);
    // The robot at .10 answered: its version, so no touch emulation.
    QCOMPARE(page->version, u"7.5.0"_s);
    QVERIFY(!page->emulatesTouch());
    QCOMPARE(wiring.history().entries().first().ip(), expected);
    Preferences::instance().waitForWrites();
    QCOMPARE(Preferences::instance().getStringList(historyKey).first(),
             uR"({"name":"Manual Add","ip":"%1"})"_s.arg(expected));
    QCOMPARE(presenceHosts, QStringList{u"127.0.0.10"_s});
    // Once by the record question, once by the open page's first health
    // probe.
    QTRY_COMPARE(m_robots->unicastProbeCount(u"127.0.0.10"_s), 2);
    QCOMPARE(m_robots->unicastProbeCount(u"127.0.0.8"_s), 0);

    QTRY_VERIFY_WITH_TIMEOUT(page->isPageLoaded(), loadWait);
    QVERIFY(meant.requestCount(u"/"_s) >= 1);
    QCOMPARE(other.requestCount(u"/"_s), 0);
    const QStringList logged = LogReader::texts(log.take());
    QVERIFY(logged.contains(u"info: 查询设备信息: 127.0.0.10"_s));
    QVERIFY(logged.contains(u"info: 设备信息: Meant (127.0.0.10) 7.5.0 connectable"_s));
    QVERIFY(logged.contains(u"info: 准备连接的设备地址："_s + url));
    for (const QString &line : logged)
        QVERIFY2(!line.contains(u".010"_s) && !line.contains(u"127.000"_s), qPrintable(line));
    page->leave();
}

void TestConnecting::theRecordDecidesLikeATableRow_data()
{
    QTest::addColumn<QString>("path");  // "typed" or "history"
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("bar");  // empty: the page opens
    const QString occupied = u"This robot is occupied and temporarily unavailable for connection"_s;
    const QString unavailable = u"This robot is unavailable, some features may be limited"_s;
    for (const QString &path : {u"typed"_s, u"history"_s}) {
        const QByteArray p = path.toUtf8();
        QTest::addRow("%s, occupied", p.constData()) << path << u"occupied"_s << u"7.6.0"_s << occupied;
        QTest::addRow("%s, unavailable", p.constData()) << path << u"unavailable"_s << u"7.6.0"_s << unavailable;
        QTest::addRow("%s, connectable 7.4.2", p.constData()) << path << u"connectable"_s << u"7.4.2"_s << QString();
        QTest::addRow("%s, connectable 7.6.0", p.constData()) << path << u"connectable"_s << u"7.6.0"_s << QString();
    }
}

// The answer is met like a row of the table with that record: a
// connectable robot's page opens with its version (touch below 7.5.0), an
// occupied or unavailable one gets the table's bar and no page.
void TestConnecting::theRecordDecidesLikeATableRow()
{
    QFETCH(QString, path);
    QFETCH(QString, status);
    QFETCH(QString, version);
    QFETCH(QString, bar);
    const QString ip = u"127.0.0.52"_s;
    m_robots->setRobot(ip, reply(u"Cell R"_s, status, version));
    PageStack *stack = m_frame->pageStack();
    if (path == u"typed") {
        QTest::mouseClick(m_home->bottomBar()->manualConnectionButton(), Qt::LeftButton);
        RoundedDialog *dialog = openDialog(m_home, u"manualConnectDialog"_s);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"ipAddressField"_s), ip);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"connectButton"_s), Qt::LeftButton);
    } else {
        m_wiring->addToHistory(RobotDevice(u"Remembered"_s, ip, u"v0.0.0.0"_s, RobotStatus::unavailable));
        QTest::mouseClick(m_home->bottomBar()->historyButton(), Qt::LeftButton);
        RoundedDialog *dialog = openDialog(m_home, u"historyDialog"_s);
        QVERIFY(dialog);
        QList<QWidget *> rows = dialog->findChildren<QWidget *>(u"historyRow"_s);
        QCOMPARE(rows.size(), 1);
        QTest::mouseClick(rows.first(), Qt::LeftButton);
    }
    QTRY_VERIFY(!m_home->connectingOverlay()->isVisible());
    // Once by the record question, and once by the first health probe of
    // a page that opened.
    QTRY_COMPARE(m_robots->unicastProbeCount(ip), bar.isEmpty() ? 2 : 1);
    if (bar.isEmpty()) {
        auto *page = qobject_cast<WebViewPage *>(shownPage(stack));
        QVERIFY(page);
        QCOMPARE(page->url, u"http://%1:5613?lang=en"_s.arg(ip));
        QCOMPARE(page->version, version);
        QCOMPARE(page->emulatesTouch(), version == u"7.4.2");
        const QPointer<WebViewPage> open(page);
        if (open && shownPage(stack) == open)
            open->leave();
    } else {
        QCOMPARE(shownPage(stack), m_home);
        QVERIFY(m_frame->snackBars()->isShowing());
        QCOMPARE(m_frame->snackBars()->currentText(), bar);
        QVERIFY(m_home->deviceManager()->isDiscovering());
    }
}

// While the address is asked, the list takes no input: a click on a robot
// or a key opens nothing; after a glance the screen says what it waits for.
void TestConnecting::whileAskingTheListWaits()
{
    m_robots->setRobot(u"127.0.0.56"_s, reply(u"Cell W"_s, u"connectable"_s));
    QTRY_COMPARE(m_home->tableModel()->rowCount(), 1);
    m_wiring->addToHistory(RobotDevice(u"Silent"_s, u"127.0.0.57"_s, u"v0.0.0.0"_s, RobotStatus::unavailable));
    LogReader log;
    QTest::mouseClick(m_home->bottomBar()->historyButton(), Qt::LeftButton);
    RoundedDialog *history = openDialog(m_home, u"historyDialog"_s);
    QVERIFY(history);
    QTest::mouseClick(history->findChildren<QWidget *>(u"historyRow"_s).first(), Qt::LeftButton);

    ConnectingOverlay *overlay = m_home->connectingOverlay();
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->geometry(), m_home->rect());
    // A click where the robot's row is, delivered by the window as the
    // system would, and Enter to whatever has the keyboard.
    RobotTableView *table = m_home->tableView();
    const auto clickTheRow = [this, table] {
        const QPoint at = table->viewport()->mapTo(m_frame.get(), table->cellRect(0, 0).center());
        QTest::mouseClick(m_frame->windowHandle(), Qt::LeftButton, {}, at);
    };
    clickTheRow();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!openDialog(m_home, u"connectDialog"_s));
    QTRY_VERIFY(overlay->isVeilShown());
    QCOMPARE(overlay->text(), u"Connecting to: 127.0.0.57"_s);

    // Nobody at .57: the page opens as for a robot of unknown version.
    WebViewPage *page = nullptr;
    QTRY_VERIFY((page = qobject_cast<WebViewPage *>(shownPage(m_frame->pageStack()))));
    QCOMPARE(page->version, u"v0.0.0.0"_s);
    QVERIFY(!overlay->isVisible());
    QVERIFY(!openDialog(m_home, u"connectDialog"_s));
    QCOMPARE(LogReader::count(log.take(), u"设备未应答: 127.0.0.57"_s, u"info"_s), 1);
    const QPointer<WebViewPage> open(page);
    if (open && shownPage(m_frame->pageStack()) == open)
        open->leave();
    // Back on the list, the keyboard is the table's again, and the same
    // click on the row opens its confirmation.
    // (The window's own focus: under Xvfb without a window manager the web
    // view can leave no window active.)
    QTRY_COMPARE(m_frame->focusWidget(), static_cast<QWidget *>(table));
    QTRY_COMPARE(m_home->tableModel()->rowCount(), 1);
    clickTheRow();
    RoundedDialog *confirmation = nullptr;
    QTRY_VERIFY((confirmation = openDialog(m_home, u"connectDialog"_s)));
    confirmation->reject();
}

void TestConnecting::enterAndEscape_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QString>("address");
    QTest::newRow("confirmation, Enter confirms") << u"connect"_s << int(Qt::Key_Return) << true << u"10.0.0.7"_s;
    QTest::newRow("confirmation, keypad Enter") << u"connect"_s << int(Qt::Key_Enter) << true << u"10.0.0.7"_s;
    QTest::newRow("confirmation, Escape cancels") << u"connect"_s << int(Qt::Key_Escape) << false << QString();
    QTest::newRow("manual, Enter connects") << u"manual"_s << int(Qt::Key_Return) << true << u"10.0.0.8"_s;
    QTest::newRow("manual, Escape cancels") << u"manual"_s << int(Qt::Key_Escape) << false << QString();
    QTest::newRow("history, Enter closes") << u"history"_s << int(Qt::Key_Return) << false << QString();
    QTest::newRow("history, Escape closes") << u"history"_s << int(Qt::Key_Escape) << false << QString();
}

void TestConnecting::enterAndEscape()
{
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(bool, connects);
    QFETCH(QString, address);
    Calls calls;
    QString kept = u"10.0.0.8"_s;
    HistoryStore history;
    history.add(RobotDevice(u"R1"_s, u"10.0.0.9"_s, u"v0.0.0.0"_s, RobotStatus::unavailable));
    RoundedDialog *dialog = nullptr;
    const RobotDevice robot(u"R7"_s, u"10.0.0.7"_s, u"7.6.0"_s, RobotStatus::connectable);
    if (kind == u"connect") {
        dialog = showConnectDialog(m_home, robot, calls.addToHistory(), calls.connect());
    } else if (kind == u"manual") {
        dialog = showManualConnectDialog(
            m_home, kept, [&kept](const QString &text) { kept = text; }, calls.connectTyped());
    } else {
        dialog = showHistoryDialog(m_home, &history, calls.connectAddress());
    }
    const QPointer<RoundedDialog> guard(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog) || dialog->isVisible());
    // The key goes where the dialog has its focus (the field in the manual
    // dialog), as the window system would deliver it.
    QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, Qt::Key(key));
    QTRY_VERIFY(!guard || !guard->isVisible());
    QCOMPARE(calls.connected.size(), connects ? 1 : 0);
    if (connects) {
        QCOMPARE(calls.connected.first().first, address);
        // The confirmation adds the robot itself; the manual dialog leaves
        // that to the wiring, with the address it hands over.
        QCOMPARE(calls.added.size(), kind == u"connect" ? 1 : 0);
        if (kind == u"connect")
            QCOMPARE(calls.added.first().ip(), address);
    } else {
        QVERIFY(calls.added.isEmpty());
    }
    if (kind == u"manual")
        QCOMPARE(kept, u"10.0.0.8"_s);  // nothing edited
    QCOMPARE(history.entries().size(), 1);
}

void TestConnecting::manualRecordIsNamedInTheLanguageOfTheMoment()
{
    S::load(chinese);
    Calls calls;
    // Zero-padded as typed; handed over, remembered and connected to in
    // decimal.
    RoundedDialog *dialog = showManualConnectDialog(m_home, u"192.168.001.020:08080"_s, {}, calls.connectTyped());
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"connectButton"_s), Qt::LeftButton);
    QCOMPARE(calls.connected, (QList<QPair<QString, QString>>{{u"192.168.1.20:8080"_s, QString()}}));

    LogReader log;
    m_wiring->connectToTyped(*ManualAddress::parse(u"192.168.001.020:08080"_s));
    QCOMPARE(m_wiring->history().entries().size(), 1);
    const RobotDevice added = m_wiring->history().entries().first();
    QCOMPARE(added.name(), S::current().manualDevice());
    QCOMPARE(added.ip(), u"192.168.1.20:8080"_s);
    QCOMPARE(added.version(), u"v0.0.0.0"_s);
    QCOMPARE(added.status(), RobotStatus::connectable);
    QVERIFY(LogReader::texts(log.take()).contains(u"info: 查询设备信息: 192.168.1.20"_s));
}

void TestConnecting::historyDialogConnectsAndClears()
{
    Calls calls;
    QList<RobotDevice> entries;
    for (int i = 1; i <= 3; ++i)
        entries.append(RobotDevice(u"R%1"_s.arg(i), u"10.0.0.%1"_s.arg(i), u"v0.0.0.0"_s, RobotStatus::unavailable));
    Preferences::instance().setStringList(historyKey, ConnectionHistory::toStored(entries));
    HistoryStore history;
    history.load();

    RoundedDialog *dialog = showHistoryDialog(m_home, &history, calls.connectAddress());
    QTRY_VERIFY(dialog->isVisible());
    QWidget *list = dialog->findChild<QWidget *>(u"historyList"_s);
    QVERIFY(list);
    QCOMPARE(list->parentWidget()->parentWidget()->size(), QSize(400, m_frame->height() / 2));
    QList<QWidget *> rows = dialog->findChildren<QWidget *>(u"historyRow"_s);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(1)->findChild<QLabel *>(u"historyName"_s)->text(), u"R2"_s);
    QCOMPARE(rows.at(1)->findChild<QLabel *>(u"historyIp"_s)->text(), u"10.0.0.2"_s);
    QTest::mouseClick(rows.at(1), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(calls.connected, (QList<QPair<QString, QString>>{{u"10.0.0.2"_s, QString()}}));
    QCOMPARE(history.entries().at(1).name(), u"R2"_s);  // not moved to the front

    dialog = showHistoryDialog(m_home, &history, calls.connectAddress());
    QTRY_VERIFY(dialog->isVisible());
    const QPointer<RoundedDialog> first(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"clearHistoryButton"_s), Qt::LeftButton);
    QVERIFY(history.entries().isEmpty());
    RoundedDialog *again = nullptr;
    QTRY_VERIFY((again = openDialog(m_home, u"historyDialog"_s)) && again != first);
    QVERIFY(!first || !first->isVisible());
    QCOMPARE(again->findChild<QLabel *>(u"noConnectionRecords"_s)->text(), u"No connection records available"_s);
    // The stored key is gone by the time the dialog reopened.
    Preferences::instance().reload();
    bool found = true;
    Preferences::instance().getStringList(historyKey, &found);
    QVERIFY(!found);
    QTest::mouseClick(again->findChild<QPushButton *>(u"closeButton"_s), Qt::LeftButton);
    QVERIFY(!again->isVisible());
    QCOMPARE(calls.connected.size(), 1);
}

void TestConnecting::historyAcrossStartsOfTheScreen()
{
    // Connecting from the history keeps the order; the next screen finds
    // the history as it was stored.
    m_wiring->addToHistory(RobotDevice(u"R1"_s, u"192.168.1.20"_s, u"2.1.0"_s, RobotStatus::connectable));
    m_wiring->addToHistory(RobotDevice(u"R2"_s, u"192.168.1.21"_s, u"2.1.0"_s, RobotStatus::connectable));
    Preferences::instance().waitForWrites();
    Preferences::instance().reload();
    const QStringList stored = Preferences::instance().getStringList(historyKey);
    QCOMPARE(stored, (QStringList{uR"({"name":"R2","ip":"192.168.1.21"})"_s,
                                  uR"({"name":"R1","ip":"192.168.1.20"})"_s}));

    // The next start: a new home screen, which reads the stored history.
    const auto nextStart = [this] { return m_wiring->showHomeScreen(); };
    HomeScreen *second = nextStart();
    QVERIFY(second->isMounted());
    QCOMPARE(m_wiring->history().entries().size(), 2);
    QCOMPARE(m_wiring->history().entries().first().name(), u"R2"_s);
    QCOMPARE(m_wiring->history().entries().first().version(), u"v0.0.0.0"_s);

    // A corrupt entry: left out this run, the others kept, the stored list
    // untouched.
    const QStringList corrupt{stored.first(), uR"({"name":"R3","ip":3})"_s};
    Preferences::instance().setStringList(historyKey, corrupt);
    LogReader log;
    HomeScreen *third = nextStart();
    QCOMPARE(m_wiring->history().entries().size(), 1);
    QCOMPARE(m_wiring->history().entries().first().name(), u"R2"_s);
    QCOMPARE(LogReader::count(log.take(), u"Load history: \"ip\" is not a text"_s, u"warning"_s), 1);
    QTest::mouseClick(third->bottomBar()->historyButton(), Qt::LeftButton);
    RoundedDialog *dialog = openDialog(third, u"historyDialog"_s);
    QVERIFY(dialog);
    QVERIFY(!dialog->findChild<QLabel *>(u"noConnectionRecords"_s));
    dialog->reject();
    Preferences::instance().waitForWrites();
    Preferences::instance().reload();
    QCOMPARE(Preferences::instance().getStringList(historyKey), corrupt);
}

void TestConnecting::keyboardDrivesTheTable()
{
    m_robots->setRobot(u"127.0.0.41"_s, reply(u"Busy"_s, u"occupied"_s));
    QTRY_COMPARE(m_home->tableModel()->rowCount(), 1);
    m_robots->setRobot(u"127.0.0.42"_s, reply(u"Free"_s, u"connectable"_s));
    QTRY_COMPARE(m_home->tableModel()->rowCount(), 2);
    // Newest first: Free, then Busy.
    RobotTableView *table = m_home->tableView();
    QTRY_VERIFY(table->hasFocus());
    QTest::keyClick(table, Qt::Key_Home);
    QCOMPARE(table->currentIndex().row(), 0);
    QTest::keyClick(table, Qt::Key_Return);
    RoundedDialog *dialog = openDialog(m_home, u"connectDialog"_s);
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel *>(u"connectingText"_s)->text(), u"Connecting to: Free"_s);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(shownPage(m_frame->pageStack()), m_home);

    QTRY_VERIFY(table->hasFocus());
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 1);
    QTest::keyClick(table, Qt::Key_Enter);
    QVERIFY(!openDialog(m_home, u"connectDialog"_s));
    QVERIFY(m_frame->snackBars()->isShowing());
    QCOMPARE(m_frame->snackBars()->currentText(), S::current().deviceOccupied());
}

void TestConnecting::contextMenuCopiesAndOpensInTheBrowser()
{
    m_robots->setRobot(u"127.0.0.43"_s, reply(u"Cell C"_s, u"unavailable"_s));
    QTRY_COMPARE(m_home->tableModel()->rowCount(), 1);
    RobotTableView *table = m_home->tableView();
    const auto openMenu = [&] {
        const QPoint at = table->cellRect(0, 1).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &event);
        return m_home->findChild<QMenu *>(u"robotRowMenu"_s);
    };
    QMenu *menu = openMenu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), u"Copy address"_s);
    QCOMPARE(menu->actions().at(1)->text(), u"Open in browser"_s);
    QGuiApplication::clipboard()->clear();
    menu->actions().at(0)->trigger();
    menu->close();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"127.0.0.43"_s);
    QTRY_VERIFY(!m_home->findChild<QMenu *>(u"robotRowMenu"_s));

    menu = openMenu();
    QVERIFY(menu);
    menu->actions().at(1)->trigger();
    menu->close();
    QCOMPARE(m_platform->launchedUrls(), QList<QUrl>{QUrl(u"http://127.0.0.43:5613?lang=en"_s)});
    // Nothing else happened: no page, no dialog.
    QCOMPARE(shownPage(m_frame->pageStack()), m_home);

    // In the language shown at the moment.
    QTRY_VERIFY(!m_home->findChild<QMenu *>(u"robotRowMenu"_s));
    S::load(chinese);
    menu = openMenu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().at(0)->text(), u"复制地址"_s);
    QCOMPARE(menu->actions().at(1)->text(), u"在浏览器中打开"_s);
    menu->close();
}

void TestConnecting::aPageThatCannotOpenFallsBackToTheBrowser()
{
    ProgramCollaborators collaborators = m_robots->collaborators();
    collaborators.connectionPages.make = [](const ConnectionPageRequest &) -> Page * {
        throw std::runtime_error("no web engine");
    };
    ProgramWiring wiring(m_frame->pageStack(), collaborators);
    HomeScreen *home = wiring.showHomeScreen();
    LogReader log;
    wiring.openConnectionPage(u"192.168.1.20"_s, u"2.1.0"_s);
    const QList<LogMessage> messages = log.take();
    QCOMPARE(LogReader::count(messages, u"WebView 打开失败: no web engine"_s, u"error"_s), 1);
    QCOMPARE(m_platform->launchedUrls(), QList<QUrl>{QUrl(u"http://192.168.1.20:5613?lang=en"_s)});
    QCOMPARE(shownPage(m_frame->pageStack()), home);
    QVERIFY(home->deviceManager()->isDiscovering());
}

KESTROVA_GUI_TEST_MAIN(TestConnecting)

#include "tst_connecting.moc"
