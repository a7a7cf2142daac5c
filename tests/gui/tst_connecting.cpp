// Connecting, as the program is wired: from a robot in the table (mouse or
// keyboard), from a typed address and from the history, to the connection
// page with real Qt WebEngine against the simulated robot's web interface on
// loopback (run under Xvfb), and back to the list. Also the three dialogs on
// their own (keys, validation, Clear History), the history across starts of
// the screen, and the robot row's context menu.

#include "core/connection/connection_history.h"
#include "core/generated/l10n.h"
#include "core/settings/preferences.h"
#include "gui/app_frame.h"
#include "gui/dialog/connect_dialog.h"
#include "gui/dialog/history_dialog.h"
#include "gui/dialog/manual_connect_dialog.h"
#include "gui/dialog/rounded_dialog.h"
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
#include "gui/widgets/text_controller.h"
#include "support/log_reader.h"
#include "support/loopback_robots.h"
#include "support/test_main.h"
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
    void manualEntryLoadsTheRobotInterface();
    void manualDialogChecksOnlyOnConnectAndKeepsTextOnCancel();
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
    DiscoveryOptions m_options;
    std::unique_ptr<AppFrame> m_frame;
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
    m_options = m_robots->discoveryOptions();
    HomeScreen::setDiscoveryOptionsForTesting(&m_options);
    m_frame = std::make_unique<AppFrame>();
    m_frame->resize(1100, 700);
    m_home = ProgramWiring::makeHomeScreen({});
    m_frame->pageStack()->push(m_home);
    m_frame->show();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
}

void TestConnecting::cleanup()
{
    m_frame.reset();
    HomeScreen::setDiscoveryOptionsForTesting(nullptr);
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
    stack->registerRoute(ProgramWiring::logViewerRoute, [] { return new StandInPage; });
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
    auto *page = qobject_cast<WebViewPage *>(stack->top());
    QVERIFY(page);
    const QString url = u"http://127.0.0.30:5613?lang="_s + lang;
    QCOMPARE(page->url, url);
    QCOMPARE(page->version, u"2.1.0"_s);
    QVERIFY(!dialog->isVisible());
    QVERIFY(!m_home->deviceManager()->isDiscovering());
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(LogReader::texts(log.take()).contains(u"info: 准备连接的设备地址："_s + url));
    // The log viewer's route exists: the page offers its button.
    QVERIFY(!page->findChild<IconButton *>(u"logViewerButton"_s)->isHidden());

    // Remembered at the front, stored as the compact two-member text.
    QCOMPARE(m_home->history().size(), 1);
    QCOMPARE(m_home->history().first().name(), u"Cell A"_s);
    Preferences::instance().waitForWrites();
    QCOMPARE(Preferences::instance().getStringList(historyKey),
             QStringList{uR"({"name":"Cell A","ip":"127.0.0.30"})"_s});

    // Nothing serves 5613 here, so the page may already have left by
    // itself; otherwise the user leaves it.
    const QPointer<WebViewPage> open(page);
    if (open && stack->top() == open)
        open->leave();
    QCOMPARE(stack->top(), m_home);
    QVERIFY(m_home->deviceManager()->isDiscovering());
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 5000);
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
    QCOMPARE(m_home->ipController()->text(), address);
    const int before = m_web.requestCount(u"/"_s);
    QTest::keyClick(field, Qt::Key_Return);

    auto *page = qobject_cast<WebViewPage *>(stack->top());
    QVERIFY(page);
    QCOMPARE(page->url, u"http://%1?lang=en"_s.arg(address));
    QCOMPARE(page->version, u"v0.0.0.0"_s);
    QVERIFY(!dialog->isVisible());
    QVERIFY(m_home->ipController()->text().isEmpty());
    QCOMPARE(m_home->history().first().name(), u"Manual Add"_s);
    QCOMPARE(m_home->history().first().ip(), address);
    // No log viewer yet: the page does not offer a button that would
    // do nothing.
    QVERIFY(page->findChild<IconButton *>(u"logViewerButton"_s)->isHidden());

    QTRY_VERIFY_WITH_TIMEOUT(page->isPageLoaded(), loadWait);
    QVERIFY(m_web.requestCount(u"/"_s) > before);
    QCOMPARE(page->webView()->url().query(), u"lang=en"_s);

    // Back to List: the list again, discovery running.
    m_robots->setRobot(u"127.0.0.31"_s, reply(u"Cell B"_s, u"connectable"_s));
    QTest::mouseClick(page->findChild<IconButton *>(u"backToListButton"_s), Qt::LeftButton);
    QCOMPARE(stack->top(), m_home);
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
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    QVERIFY(m_home->history().isEmpty());

    QTest::mouseClick(dialog->findChild<QPushButton *>(u"textButton"_s), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(m_home->ipController()->text(), u"192.168.1.256"_s);
    QTest::mouseClick(m_home->bottomBar()->manualConnectionButton(), Qt::LeftButton);
    RoundedDialog *again = openDialog(m_home, u"manualConnectDialog"_s);
    QVERIFY(again && again != dialog);
    QCOMPARE(again->findChild<QLineEdit *>(u"ipAddressField"_s)->text(), u"192.168.1.256"_s);
    QVERIFY(again->findChild<AddressForm *>()->errorText().isEmpty());
    again->reject();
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
    TextController controller;
    FormKey formKey;
    QList<RobotDevice> history{RobotDevice(u"R1"_s, u"10.0.0.9"_s, u"v0.0.0.0"_s, RobotStatus::unavailable)};
    RoundedDialog *dialog = nullptr;
    const RobotDevice robot(u"R7"_s, u"10.0.0.7"_s, u"7.6.0"_s, RobotStatus::connectable);
    if (kind == u"connect") {
        dialog = showConnectDialog(m_home, robot, calls.addToHistory(), calls.connect());
    } else if (kind == u"manual") {
        controller.setText(u"10.0.0.8"_s);
        dialog = showManualConnectDialog(m_home, &controller, &formKey, calls.addToHistory(), calls.connect());
    } else {
        dialog = showHistoryDialog(m_home, history, calls.connect());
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
        QCOMPARE(calls.added.size(), 1);
        QCOMPARE(calls.added.first().ip(), address);
    } else {
        QVERIFY(calls.added.isEmpty());
    }
    if (kind == u"manual")
        QCOMPARE(controller.text(), connects ? QString() : u"10.0.0.8"_s);
    QCOMPARE(history.size(), 1);
}

void TestConnecting::manualRecordIsNamedInTheLanguageOfTheMoment()
{
    S::load(chinese);
    Calls calls;
    TextController controller;
    FormKey formKey;
    controller.setText(u"192.168.1.20:8080"_s);
    RoundedDialog *dialog =
        showManualConnectDialog(m_home, &controller, &formKey, calls.addToHistory(), calls.connect());
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"connectButton"_s), Qt::LeftButton);
    QCOMPARE(calls.added.size(), 1);
    QCOMPARE(calls.added.first().name(), S::current().manualDevice());
    QCOMPARE(calls.added.first().version(), u"v0.0.0.0"_s);
    QCOMPARE(calls.added.first().status(), RobotStatus::connectable);
    QCOMPARE(calls.connected, (QList<QPair<QString, QString>>{{u"192.168.1.20:8080"_s, u"v0.0.0.0"_s}}));
}

void TestConnecting::historyDialogConnectsAndClears()
{
    Calls calls;
    QList<RobotDevice> history;
    for (int i = 1; i <= 3; ++i)
        history.append(RobotDevice(u"R%1"_s.arg(i), u"10.0.0.%1"_s.arg(i), u"v0.0.0.0"_s, RobotStatus::unavailable));
    Preferences::instance().setStringList(historyKey, ConnectionHistory::toStored(history));

    RoundedDialog *dialog = showHistoryDialog(m_home, history, calls.connect());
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
    QCOMPARE(calls.connected, (QList<QPair<QString, QString>>{{u"10.0.0.2"_s, u"v0.0.0.0"_s}}));
    QCOMPARE(history.at(1).name(), u"R2"_s);  // not moved to the front

    dialog = showHistoryDialog(m_home, history, calls.connect());
    QTRY_VERIFY(dialog->isVisible());
    const QPointer<RoundedDialog> first(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"clearHistoryButton"_s), Qt::LeftButton);
    QVERIFY(history.isEmpty());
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
    m_home->_addToHistory(RobotDevice(u"R1"_s, u"192.168.1.20"_s, u"2.1.0"_s, RobotStatus::connectable));
    m_home->_addToHistory(RobotDevice(u"R2"_s, u"192.168.1.21"_s, u"2.1.0"_s, RobotStatus::connectable));
    Preferences::instance().waitForWrites();
    Preferences::instance().reload();
    const QStringList stored = Preferences::instance().getStringList(historyKey);
    QCOMPARE(stored, (QStringList{uR"({"name":"R2","ip":"192.168.1.21"})"_s,
                                  uR"({"name":"R1","ip":"192.168.1.20"})"_s}));

    const auto nextStart = [this] {
        auto *home = ProgramWiring::makeHomeScreen({});
        m_frame->pageStack()->push(home);
        return home;
    };
    HomeScreen *second = nextStart();
    QCOMPARE(second->history().size(), 2);
    QCOMPARE(second->history().first().name(), u"R2"_s);
    QCOMPARE(second->history().first().version(), u"v0.0.0.0"_s);

    // A corrupt entry: no history this run, the stored list untouched.
    const QStringList corrupt{stored.first(), uR"({"name":"R3","ip":3})"_s};
    Preferences::instance().setStringList(historyKey, corrupt);
    LogReader log;
    HomeScreen *third = nextStart();
    QVERIFY(third->history().isEmpty());
    QCOMPARE(LogReader::count(log.take(), u"Load history: "_s, u"warning"_s), 1);
    QTest::mouseClick(third->bottomBar()->historyButton(), Qt::LeftButton);
    RoundedDialog *dialog = openDialog(third, u"historyDialog"_s);
    QVERIFY(dialog);
    QVERIFY(dialog->findChild<QLabel *>(u"noConnectionRecords"_s));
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
    QCOMPARE(m_frame->pageStack()->top(), m_home);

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
    QCOMPARE(m_frame->pageStack()->top(), m_home);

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
    m_home->setConnectionPageFactory([](const QString &, const QString &) -> Page * {
        throw std::runtime_error("no web engine");
    });
    LogReader log;
    m_home->_openWebView(u"192.168.1.20"_s, u"2.1.0"_s);
    const QList<LogMessage> messages = log.take();
    QCOMPARE(LogReader::count(messages, u"WebView 打开失败: no web engine"_s, u"error"_s), 1);
    QCOMPARE(m_platform->launchedUrls(), QList<QUrl>{QUrl(u"http://192.168.1.20:5613?lang=en"_s)});
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    QVERIFY(m_home->deviceManager()->isDiscovering());
}

KESTROVA_TEST_MAIN(TestConnecting, QApplication)

#include "tst_connecting.moc"
