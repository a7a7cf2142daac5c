// The search above the robot table, against a table of 5,000 robots: the
// program's wiring and home screen, discovery asking two robot networks on
// loopback (127.8.0.0/20 and 127.8.16.0/22) every 2 seconds, robot-sim
// answering for 5,000 robots there (and for five more at 127.9.0.1-5, which
// arrive when the test adds their network). No broadcast is sent.
//
// Typing narrows the rows to those whose name or address holds every word;
// robots that arrive and match appear; the service's order (a header click)
// and the current row survive the search and the arrivals; a click, Enter
// and the row menu report the robot of the row shown; Ctrl+F, Escape and the
// arrow keys move between the field and the table; the empty state says
// when the search hides every robot.

#include "core/device/device_manager.h"
#include "core/device/robot_network_store.h"
#include "core/generated/l10n.h"
#include "core/settings/preferences.h"
#include "gui/app_frame.h"
#include "gui/pages/home/empty_robot_list.h"
#include "gui/pages/home/header_cell.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/home/robot_filter_model.h"
#include "gui/pages/home/robot_search_field.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/pages/home/robot_table_view.h"
#include "gui/program_wiring.h"
#include "gui/theme.h"
#include "gui/widgets/page_stack.h"
#include "support/free_port.h"
#include "gui/support/gui_test_main.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const AppLocale english{u"en"_s, std::nullopt, u"US"_s};
const AppLocale chinese{u"zh"_s, std::nullopt, u"CN"_s};
constexpr int robotCount = 5000;

// The n-th robot (1-based): 250 to a /24, none at .0 or .255.
QString robotAddress(int n)
{
    return u"127.8.%1.%2"_s.arg((n - 1) / 250).arg((n - 1) % 250 + 1);
}

// What the search must leave, worked out plainly here: every blank-separated
// word, case ignored, in the name or in the address.
bool expectedMatch(const RobotDevice &robot, const QString &typed)
{
    for (const QString &word : typed.split(u' ', Qt::SkipEmptyParts)) {
        if (!robot.name().toLower().contains(word.toLower()) && !robot.ip().contains(word))
            return false;
    }
    return true;
}

QStringList shownIps(const RobotFilterModel *filter)
{
    QStringList ips;
    for (int row = 0; row < filter->rowCount(); ++row)
        ips.append(filter->device(row).ip());
    return ips;
}

// The address of the table's current row; empty when there is none.
QString currentIp(const RobotFilterModel *filter, const RobotTableView *table)
{
    const QModelIndex current = table->currentIndex();
    return current.isValid() ? filter->device(current.row()).ip() : QString();
}

QStringList expectedIps(const RobotTableModel *model, const QString &typed)
{
    QStringList ips;
    for (const RobotDevice &robot : model->devices()) {
        if (expectedMatch(robot, typed))
            ips.append(robot.ip());
    }
    return ips;
}
} // namespace

class TestRobotFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void typingNarrowsTheRows();
    void arrivalsThatMatchAppear();
    void theSortAndTheCurrentRowSurvive();
    void clicksEnterAndTheRowMenuReportTheRowShown();
    void keyboardBetweenFieldAndTable();
    void emptyStateSaysWhyInBothLanguages();

private:
    void waitForAllRobots();

    quint16 m_port = 0;
    QTemporaryFile m_config;
    QProcess m_sim;
    std::unique_ptr<AppFrame> m_frame;
    std::unique_ptr<ProgramWiring> m_wiring;
    HomeScreen *m_home = nullptr;
    RobotTableModel *m_model = nullptr;
    RobotFilterModel *m_filter = nullptr;
    RobotSearchField *m_field = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestRobotFilter::initTestCase()
{
    const QString simPath = qEnvironmentVariable("KESTROVA_ROBOT_SIM");
    QVERIFY2(!simPath.isEmpty(), "KESTROVA_ROBOT_SIM is not set (run through ctest)");
    Theme::apply(*qApp);
    m_port = FreePort::udp();
    QVERIFY(m_port != 0);

    // Statuses and names of every kind, in turn.
    QJsonArray robots;
    const QStringList statuses{u"connectable"_s, u"occupied"_s, u"unavailable"_s};
    for (int n = 1; n <= robotCount; ++n) {
        robots.append(QJsonObject{{u"address"_s, robotAddress(n)},
                                  {u"name"_s, n % 7 == 0 ? u"Welder %1"_s.arg(n) : u"Robot %1"_s.arg(n)},
                                  {u"version"_s, u"7.6.0"_s},
                                  {u"status"_s, statuses.at(n % 3)}});
    }
    for (int n = 1; n <= 5; ++n)
        robots.append(QJsonObject{{u"address"_s, u"127.9.0.%1"_s.arg(n)}, {u"name"_s, u"Late Arrival %1"_s.arg(n)},
                                  {u"status"_s, u"connectable"_s}});
    QVERIFY(m_config.open());
    m_config.write(QJsonDocument(QJsonObject{{u"robots"_s, robots}}).toJson(QJsonDocument::Compact));
    m_config.flush();
    m_sim.setProcessChannelMode(QProcess::MergedChannels);
    m_sim.start(simPath, {u"--config"_s, m_config.fileName(), u"--listen"_s, u"0.0.0.0"_s, u"--port"_s,
                          QString::number(m_port), u"--no-web"_s});
    QVERIFY(m_sim.waitForStarted(5000));
    QByteArray output;
    QTRY_VERIFY2_WITH_TIMEOUT((output += m_sim.readAll()).contains("answering discovery"), output.constData(), 10000);
}

void TestRobotFilter::cleanupTestCase()
{
    m_sim.kill();
    m_sim.waitForFinished(5000);
}

void TestRobotFilter::init()
{
    S::load(english);
    Preferences::instance().remove(RobotNetworkStore::storageKey);
    m_frame = std::make_unique<AppFrame>();
    m_frame->resize(1100, 700);
    ProgramCollaborators collaborators;
    collaborators.discovery.interfaces = &NetworkInterfaces::none;  // no broadcast at all
    collaborators.discovery.bindAddress = QHostAddress::LocalHost;
    collaborators.discovery.probePort = m_port;
    m_wiring = std::make_unique<ProgramWiring>(m_frame->pageStack(), collaborators);
    QCOMPARE(m_wiring->robotNetworks().add(u"127.8.0.0/20"_s), std::nullopt);
    QCOMPARE(m_wiring->robotNetworks().add(u"127.8.16.0/22"_s), std::nullopt);
    m_home = m_wiring->showHomeScreen();
    m_model = m_home->tableModel();
    m_filter = m_home->filterModel();
    m_field = m_home->searchField();
    m_tester = std::make_unique<QAbstractItemModelTester>(m_filter,
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_frame->show();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    waitForAllRobots();
}

void TestRobotFilter::cleanup()
{
    m_tester.reset();
    m_frame.reset();
    m_wiring.reset();
    m_home = nullptr;
}

void TestRobotFilter::waitForAllRobots()
{
    // The first probe period ends 2 s after the start; a sweep takes 1.8 s.
    QTRY_COMPARE_WITH_TIMEOUT(m_model->rowCount(), robotCount, 20000);
    QCOMPARE(m_filter->rowCount(), robotCount);
}

void TestRobotFilter::typingNarrowsTheRows()
{
    const QString typed = u"welder 49"_s;
    int previous = m_filter->rowCount();
    for (int length = 1; length <= typed.size(); ++length) {
        QTest::keyClick(m_field, typed.at(length - 1).toLatin1());
        QCOMPARE(m_field->text(), typed.left(length));
        const QStringList shown = shownIps(m_filter);
        // Exactly the matching rows, in the table's own order.
        QCOMPARE(shown, expectedIps(m_model, typed.left(length)));
        QVERIFY(shown.size() <= previous);
        previous = int(shown.size());
    }
    // The welders with "49" in the name or in the address (127.8.x.149 and
    // the like): far fewer than all, more than none.
    QVERIFY2(previous > 0 && previous < 200, qPrintable(QString::number(previous)));
    QVERIFY(m_home->tableView()->isVisible());

    // One robot, by its full name; its row is the only one.
    m_field->clear();
    QTest::keyClicks(m_field, u"Robot 4321"_s);
    QCOMPARE(shownIps(m_filter), QStringList{robotAddress(4321)});
    // By address.
    m_field->clear();
    QTest::keyClicks(m_field, robotAddress(4999));
    QCOMPARE(shownIps(m_filter), expectedIps(m_model, robotAddress(4999)));
    QVERIFY(shownIps(m_filter).contains(robotAddress(4999)));

    // Taking letters back widens again; nothing typed shows all.
    m_field->clear();
    QTest::keyClicks(m_field, u"Robot 43210"_s);
    QCOMPARE(m_filter->rowCount(), 0);
    QTest::keyClick(m_field, Qt::Key_Backspace);
    QCOMPARE(m_filter->rowCount(), 1);
    m_field->clear();
    QCOMPARE(m_filter->rowCount(), robotCount);
    QCOMPARE(shownIps(m_filter), expectedIps(m_model, QString()));
}

void TestRobotFilter::arrivalsThatMatchAppear()
{
    QTest::keyClicks(m_field, u"arrival"_s);
    QCOMPARE(m_filter->rowCount(), 0);
    // Those that arrive and match appear at once, the others stay hidden.
    QCOMPARE(m_wiring->robotNetworks().add(u"127.9.0.0/29"_s), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(m_filter->rowCount(), 5, 5000);
    for (int row = 0; row < 5; ++row)
        QVERIFY(m_filter->device(row).name().startsWith(u"Late Arrival "_s));
    QCOMPARE(m_model->rowCount(), robotCount + 5);
    QVERIFY(m_home->tableView()->isVisible());

    QTest::keyClick(m_field, Qt::Key_Escape);
    QCOMPARE(m_field->text(), QString());
    QCOMPARE(m_filter->rowCount(), robotCount + 5);
}

// Sorted by name before and after typing, with the current row on a robot
// that stays shown: the rows keep the service's order and the current row
// stays on its robot, through arrivals and another sort.
void TestRobotFilter::theSortAndTheCurrentRowSurvive()
{
    // Without the model tester here: it walks every row again on each of
    // the thousands of row-range removals a search makes, and would hold
    // the GUI thread longer than unread robots take to age out (which
    // rebuilds the table and loses the current row through no fault of the
    // search). The other functions keep it.
    m_tester.reset();
    RobotTableView *table = m_home->tableView();
    QTest::mouseClick(m_home->headerCell(u"name"_s), Qt::LeftButton);
    QCOMPARE(m_home->sortKey(), u"name"_s);
    QCOMPARE(m_model->device(0).name(), u"Robot 1"_s);

    QTest::keyClicks(m_field, u"robot 33"_s);
    const QStringList shown = shownIps(m_filter);
    QCOMPARE(shown, expectedIps(m_model, u"robot 33"_s));
    for (int row = 1; row < m_filter->rowCount(); ++row)
        QVERIFY(m_filter->device(row - 1).name() <= m_filter->device(row).name());
    const int chosenRow = 5;
    const QString chosen = m_filter->device(chosenRow).ip();
    table->setCurrentIndex(m_filter->index(chosenRow, 0));

    // Arrivals (at the top of the service's list, outside the order) ...
    QCOMPARE(m_wiring->robotNetworks().add(u"127.9.0.0/29"_s), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->rowCount(), robotCount + 5, 5000);
    QCOMPARE(currentIp(m_filter, table), chosen);
    // ... and a sort the other way round.
    QTest::mouseClick(m_home->headerCell(u"name"_s), Qt::LeftButton);
    QVERIFY(!m_home->isAscending());
    QCOMPARE(m_home->headerCell(u"name"_s)->isSorted(), true);
    QCOMPARE(shownIps(m_filter), expectedIps(m_model, u"robot 33"_s));
    for (int row = 1; row < m_filter->rowCount(); ++row)
        QVERIFY(m_filter->device(row - 1).name() >= m_filter->device(row).name());
    QVERIFY(table->currentIndex().isValid());
    QCOMPARE(currentIp(m_filter, table), chosen);

    // Clearing the search keeps the order and the current robot too.
    m_field->clear();
    QCOMPARE(m_filter->rowCount(), robotCount + 5);
    QCOMPARE(currentIp(m_filter, table), chosen);
    QCOMPARE(shownIps(m_filter), expectedIps(m_model, QString()));
}

void TestRobotFilter::clicksEnterAndTheRowMenuReportTheRowShown()
{
    QSignalSpy chosen(m_home, &HomeScreen::connectRequested);
    QSignalSpy copied(m_home, &HomeScreen::copyAddressRequested);
    QTest::keyClicks(m_field, u"welder 49"_s);
    QVERIFY(m_filter->rowCount() >= 2);
    const RobotDevice first = m_filter->device(0);
    const RobotDevice second = m_filter->device(1);
    // The rows shown are not the table model's first rows.
    QVERIFY(first.ip() != m_model->device(0).ip());

    RobotTableView *table = m_home->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(1, RobotTableModel::NameColumn).center());
    QTRY_COMPARE(chosen.size(), 1);
    QCOMPARE(chosen.last().at(0).value<RobotDevice>().ip(), second.ip());
    // The table's answer to a chosen robot (a dialog or a bar) is not part
    // of this test: close whatever opened.
    for (QWidget *popup : QApplication::topLevelWidgets()) {
        if (popup != m_frame.get() && popup->isVisible() && qobject_cast<QDialog *>(popup))
            popup->close();
    }

    // The menu of the first row shown.
    const QPoint at = table->cellRect(0, RobotTableModel::AddressColumn).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &menuEvent);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = m_home->findChild<QMenu *>(u"robotRowMenu"_s)) && menu->isVisible());
    menu->findChild<QAction *>(u"copyAddressAction"_s)->trigger();
    menu->close();
    QCOMPARE(copied.size(), 1);
    QCOMPARE(copied.last().at(0).toString(), first.ip());
}

void TestRobotFilter::keyboardBetweenFieldAndTable()
{
    RobotTableView *table = m_home->tableView();
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());
    // Ctrl+F puts the keyboard in the field, with what it holds selected.
    m_field->setText(u"old"_s);
    QTest::keyClick(table, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(m_field->hasFocus());
    QCOMPARE(m_field->selectedText(), u"old"_s);
    QTest::keyClicks(m_field, u"Robot 2500"_s);
    QCOMPARE(m_field->text(), u"Robot 2500"_s);
    QCOMPARE(shownIps(m_filter), QStringList{robotAddress(2500)});

    // Down takes the keyboard to the table, on its first row; Enter there
    // chooses that robot.
    QSignalSpy chosen(m_home, &HomeScreen::connectRequested);
    QTest::keyClick(m_field, Qt::Key_Down);
    QTRY_VERIFY(table->hasFocus());
    QCOMPARE(table->currentIndex().row(), 0);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.last().at(0).value<RobotDevice>().ip(), robotAddress(2500));
    for (QWidget *popup : QApplication::topLevelWidgets()) {
        if (popup != m_frame.get() && popup->isVisible() && qobject_cast<QDialog *>(popup))
            popup->close();
    }

    // Escape in the field clears it; a second Escape gives the keyboard back.
    QTest::keyClick(table, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(m_field->hasFocus());
    QTest::keyClick(m_field, Qt::Key_Escape);
    QCOMPARE(m_field->text(), QString());
    QCOMPARE(m_filter->rowCount(), robotCount);
    QVERIFY(m_field->hasFocus());
    QTest::keyClick(m_field, Qt::Key_Escape);
    QTRY_VERIFY(table->hasFocus());
    // The search is kept nowhere.
    QVERIFY(!Preferences::instance().contains(u"robotSearch"_s));
    for (const QString &key : {u"language_code"_s, u"connectionHistory"_s, RobotNetworkStore::storageKey}) {
        const QString stored = Preferences::instance().getStringList(key).join(u' ');
        QVERIFY2(!stored.contains(u"Robot 2500"_s), qPrintable(key));
    }
}

void TestRobotFilter::emptyStateSaysWhyInBothLanguages()
{
    QSignalSpy help(m_home, &HomeScreen::deviceNotFoundHelpRequested);
    EmptyRobotList *empty = m_home->emptyState();
    QTest::keyClicks(m_field, u"<b>nobody</b>"_s);
    QCOMPARE(m_filter->rowCount(), 0);
    QTRY_VERIFY(empty->isVisible());
    QVERIFY(!m_home->tableView()->isVisible());
    QCOMPARE(empty->text(), u"No robot matches \"<b>nobody</b>\""_s);
    // Not the help about robots that cannot be found: a click does nothing.
    QTest::mouseClick(empty->clickArea(), Qt::LeftButton);
    QCOMPARE(help.size(), 0);

    S::load(chinese);
    QEvent languageChange(QEvent::LanguageChange);
    QApplication::sendEvent(m_home, &languageChange);
    QCOMPARE(empty->text(), u"没有与“<b>nobody</b>”匹配的机器人"_s);
    QCOMPARE(m_field->placeholderText(), u"按名称或地址搜索"_s);
    S::load(english);
    QApplication::sendEvent(m_home, &languageChange);
    QCOMPARE(m_field->placeholderText(), u"Search by name or address"_s);

    // With no robot known at all, it is the usual "No robots found?", with
    // its help, whatever is typed.
    m_home->deviceManager()->stopDiscovery();
    QTRY_COMPARE(m_model->rowCount(), 0);
    QCOMPARE(empty->text(), u"No robots found?"_s);
    QTest::mouseClick(empty->clickArea(), Qt::LeftButton);
    QCOMPARE(help.size(), 1);
}

KESTROVA_GUI_TEST_MAIN(TestRobotFilter)
#include "tst_robot_filter.moc"
