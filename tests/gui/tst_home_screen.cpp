// The home screen with a real discovery service and robots answering on
// the loopback network: sorting, clicks by status, the empty state and its
// dialog, the bottom bar, the "more" menu, the licence page, languages and
// the screen's life cycle.

#include "core/generated/l10n.h"
#include "core/settings/preferences.h"
#include "gui/app_frame.h"
#include "gui/palette.h"
#include "gui/main_window.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/pages/about/about_page.h"
#include "gui/pages/help/help_page.h"
#include "gui/pages/home/empty_robot_list.h"
#include "gui/pages/home/header_cell.h"
#include "gui/pages/home/home_bottom_bar.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/home/robot_filter_model.h"
#include "gui/pages/home/robot_search_field.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/pages/home/robot_table_view.h"
#include "gui/pages/licenses/license_page.h"
#include "gui/theme.h"
#include "gui/widgets/click_area.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "support/log_reader.h"
#include "support/loopback_robots.h"
#include "support/shifted_clock.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/shown_page.h"
#include "support/test_platform.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>


using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(RobotStatus)

namespace {

const AppLocale english{u"en"_s, std::nullopt, u"US"_s};
const AppLocale chinese{u"zh"_s, std::nullopt, u"CN"_s};

QJsonObject reply(const QString &name, const QString &status)
{
    return QJsonObject{{u"name"_s, name}, {u"version"_s, u"7.6.0"_s}, {u"status"_s, status}};
}

QStringList column(const RobotTableModel *model, int column)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values.append(model->index(row, column).data().toString());
    return values;
}

// What a screen reader hears of a widget: its name and its description.
QString spokenName(QObject *object)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : u"(not exposed)"_s;
}

QString spokenDescription(QObject *object)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Description) : u"(not exposed)"_s;
}

QAccessible::Role spokenRole(QObject *object)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->role() : QAccessible::NoRole;
}

// A page that stands for the log viewer in the "more" menu test.
class StandInPage : public Page
{
};

// The entries a menu shows.
QList<QAction *> visibleEntries(const QMenu *menu)
{
    QList<QAction *> shown;
    for (QAction *action : menu->actions()) {
        if (action->isVisible())
            shown.append(action);
    }
    return shown;
}
} // namespace

class TestHomeScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
    }

    void init()
    {
        S::load(english);
        Preferences::instance().remove(u"language_code"_s);
        Preferences::instance().remove(u"country_code"_s);
        m_robots = std::make_unique<LoopbackRobots>();
        m_frame = std::make_unique<AppFrame>();
        m_frame->resize(1100, 700);
        m_toggles = 0;
        ProgramCollaborators collaborators = m_robots->collaborators();
        collaborators.toggleLanguage = [this] { ++m_toggles; };
        m_wiring = std::make_unique<ProgramWiring>(m_frame->pageStack(), collaborators);
        m_home = m_wiring->showHomeScreen();
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    void cleanup()
    {
        m_frame.reset();
        m_wiring.reset();
        m_robots.reset();
    }

    void sortingByEachColumn()
    {
        // One after the other, so that the arrival order is known.
        RobotTableModel *model = m_home->tableModel();
        m_robots->setRobot(u"127.0.0.9"_s, reply(u"Bravo"_s, u"occupied"_s));
        QTRY_COMPARE(model->rowCount(), 1);
        m_robots->setRobot(u"127.0.0.10"_s, reply(u"Charlie"_s, u"unavailable"_s));
        QTRY_COMPARE(model->rowCount(), 2);
        m_robots->setRobot(u"127.0.0.11"_s, reply(u"Alpha"_s, u"connectable"_s));
        QTRY_COMPARE(model->rowCount(), 3);

        // Before any click the table is in arrival order (newest first),
        // and no column claims an order.
        QCOMPARE(column(model, RobotTableModel::NameColumn), (QStringList{u"Alpha"_s, u"Charlie"_s, u"Bravo"_s}));
        QVERIFY(m_home->sortKey().isEmpty());
        for (const QString &key : {u"name"_s, u"ip"_s, u"status"_s}) {
            QVERIFY2(!m_home->headerCell(key)->isSorted(), qPrintable(key));
            QCOMPARE(m_home->headerCell(key)->arrowIcon(), QString());
        }

        struct Step
        {
            QString key;
            bool ascending;
            QString arrow;
            int column;
            QStringList order;
        };
        const QList<Step> steps{
            // The first click on a column sorts by it ascending (arrow
            // down), the second descending (arrow up).
            {u"name"_s, true, u"arrow_drop_down"_s, RobotTableModel::NameColumn, {u"Alpha"_s, u"Bravo"_s, u"Charlie"_s}},
            {u"name"_s, false, u"arrow_drop_up"_s, RobotTableModel::NameColumn, {u"Charlie"_s, u"Bravo"_s, u"Alpha"_s}},
            // Addresses sort as text: .10 before .9.
            {u"ip"_s, true, u"arrow_drop_down"_s, RobotTableModel::AddressColumn,
             {u"127.0.0.10"_s, u"127.0.0.11"_s, u"127.0.0.9"_s}},
            {u"ip"_s, false, u"arrow_drop_up"_s, RobotTableModel::AddressColumn,
             {u"127.0.0.9"_s, u"127.0.0.11"_s, u"127.0.0.10"_s}},
            {u"status"_s, true, u"arrow_drop_down"_s, RobotTableModel::StatusColumn,
             {u"Unavailable"_s, u"Connectable"_s, u"Occupied"_s}},
        };
        for (const Step &step : steps) {
            QTest::mouseClick(m_home->headerCell(step.key), Qt::LeftButton);
            QCOMPARE(m_home->sortKey(), step.key);
            QCOMPARE(m_home->isAscending(), step.ascending);
            QCOMPARE(column(model, step.column), step.order);
            for (const QString &key : {u"name"_s, u"ip"_s, u"status"_s}) {
                HeaderCell *cell = m_home->headerCell(key);
                QCOMPARE(cell->isSorted(), key == step.key);
                QCOMPARE(cell->arrowIcon(), key == step.key ? step.arrow : QString());
            }
        }

        // Sorted or not, a robot seen for the first time comes first.
        m_robots->setRobot(u"127.0.0.12"_s, reply(u"Zulu"_s, u"occupied"_s));
        QTRY_COMPARE(model->rowCount(), 4);
        QCOMPARE(column(model, RobotTableModel::NameColumn).first(), u"Zulu"_s);

        // A robot that goes silent leaves the table.
        m_robots->removeRobot(u"127.0.0.10"_s);
        QVERIFY(m_clock.advanceUntil([&] { return model->rowCount() == 3; }));
        QVERIFY(!column(model, RobotTableModel::AddressColumn).contains(u"127.0.0.10"_s));
    }

    void headerCellColours()
    {
        HeaderCell *name = m_home->headerCell(u"name"_s);
        HeaderCell *address = m_home->headerCell(u"ip"_s);
        QTest::mouseClick(address, Qt::LeftButton);
        const QLabel *addressTitle = address->findChild<QLabel *>();
        const QLabel *nameTitle = name->findChild<QLabel *>();
        QCOMPARE(addressTitle->palette().color(QPalette::WindowText), Palette::highlight.color());
        QCOMPARE(nameTitle->palette().color(QPalette::WindowText), Palette::text.color());
        QVERIFY(addressTitle->font().bold());
    }

    void clicksByStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("occupied") << u"occupied"_s
                                  << u"This robot is occupied and temporarily unavailable for connection"_s;
        QTest::newRow("unavailable") << u"unavailable"_s
                                     << u"This robot is unavailable, some features may be limited"_s;
        QTest::newRow("connectable") << u"connectable"_s << QString();
    }

    void clicksByStatus()
    {
        QFETCH(QString, status);
        QFETCH(QString, message);
        m_robots->setRobot(u"127.0.0.20"_s, reply(u"Robot"_s, status));
        QTRY_COMPARE(m_home->tableModel()->rowCount(), 1);
        QSignalSpy connect(m_home, &HomeScreen::connectRequested);
        const int depth = m_frame->pageStack()->depth();

        RobotTableView *table = m_home->tableView();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(0, 1).center());

        SnackBarHost *bars = m_frame->snackBars();
        if (message.isEmpty()) {
            // The connection flow answers this one with its dialog.
            QCOMPARE(connect.count(), 1);
            QCOMPARE(connect.first().first().value<RobotDevice>().ip(), u"127.0.0.20"_s);
            QVERIFY(!bars->isShowing());
            return;
        }
        QElapsedTimer since;
        since.start();
        QVERIFY(bars->isShowing());
        QCOMPARE(bars->currentText(), message);
        // Chosen like any robot; the wiring answers with the bar alone.
        QCOMPARE(connect.count(), 1);
        QCOMPARE(m_frame->pageStack()->depth(), depth);
        QVERIFY(!m_home->findChild<QDialog *>());
        // Shown for one second.
        QTRY_VERIFY_WITH_TIMEOUT(!bars->isShowing(), 3000);
        QVERIFY2(since.elapsed() >= ProgramWiring::robotMessageMsecs - 50, qPrintable(QString::number(since.elapsed())));
    }

    void emptyStateOpensTheRobotNotFoundDialog()
    {
        EmptyRobotList *empty = m_home->emptyState();
        QVERIFY(empty->isVisible());
        QVERIFY(!m_home->tableView()->isVisible());
        QCOMPARE(empty->text(), u"No robots found?"_s);

        QTest::mouseClick(empty->clickArea(), Qt::LeftButton);
        QPointer<RoundedDialog> dialog = m_home->findChild<RoundedDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->title(), u"Robot Not Found"_s);
        const auto *content = dialog->findChild<QLabel *>(u"deviceNotFoundContent"_s);
        QVERIFY(content);
        QVERIFY(content->text().contains(u"If you cannot find your robot in the list, please check:"_s));
        auto *confirm = dialog->findChild<QPushButton *>(u"confirmButton"_s);
        QCOMPARE(confirm->text(), u"Confirm"_s);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(dialog.isNull());

        // A robot appears: the table replaces the empty state.
        m_robots->setRobot(u"127.0.0.30"_s, reply(u"R"_s, u"connectable"_s));
        QTRY_VERIFY(m_home->tableView()->isVisible());
        QVERIFY(!empty->isVisible());
    }

    void bottomBarButtonsAndTooltips()
    {
        HomeBottomBar *bar = m_home->bottomBar();
        const QList<QPair<IconButton *, QString>> buttons{
            {bar->languageButton(), u"切换到中文"_s},       {bar->manualConnectionButton(), u"Manual Connection"_s},
            {bar->historyButton(), u"Connection History"_s}, {bar->helpButton(), u"Help"_s},
            {bar->aboutButton(), u"About"_s},               {bar->moreButton(), u"More"_s},
        };
        int previousRight = -1;
        for (const auto &[button, tooltip] : buttons) {
            QCOMPARE(button->toolTip(), tooltip);
            QVERIFY(button->x() > previousRight);
            previousRight = button->geometry().right();
        }
        QCOMPARE(bar->languageButton()->iconName(), u"translate"_s);
        QCOMPARE(bar->moreButton()->iconName(), u"more_vert"_s);

        bar->languageButton()->click();
        QCOMPARE(m_toggles, 1);
        QSignalSpy manual(m_home->actions().manualConnection, &QAction::triggered);
        QSignalSpy history(m_home->actions().history, &QAction::triggered);
        bar->manualConnectionButton()->click();
        bar->historyButton()->click();
        QCOMPARE(manual.count(), 1);
        QCOMPARE(history.count(), 1);

        bar->helpButton()->click();
        QVERIFY(qobject_cast<HelpPage *>(shownPage(m_frame->pageStack())));
        m_frame->pageStack()->pop();
        bar->aboutButton()->click();
        QVERIFY(qobject_cast<AboutPage *>(shownPage(m_frame->pageStack())));
        m_frame->pageStack()->pop();
        QCOMPARE(shownPage(m_frame->pageStack()), m_home);
    }

    void versionPlaceUntilKnown()
    {
        m_frame.reset();
        TestPlatform platform;
        platform.setVersion(u"2.1.0"_s, u"7"_s);
        platform.holdVersion();
        AppFrame frame;
        ProgramWiring wiring(frame.pageStack(), m_robots->collaborators());
        wiring.showHomeScreen();
        frame.show();
        auto *home = qobject_cast<HomeScreen *>(shownPage(frame.pageStack()));
        const auto *label = home->bottomBar()->findChild<QLabel *>(u"versionLabel"_s);
        QTest::qWait(50);
        QCOMPARE(home->bottomBar()->versionText(), QString());
        QCOMPARE(label->width(), HomeBottomBar::versionPlaceWidth);
        platform.release();
        QTRY_COMPARE(home->bottomBar()->versionText(), u"v2.1.0.7"_s);
    }

    void moreMenu()
    {
        // The log viewer's entry is offered only when the program has one.
        HomeBottomBar *bar = m_home->bottomBar();
        QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
        QMenu *menu = bar->moreMenu();
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(visibleEntries(menu).size(), 2);
        QCOMPARE(visibleEntries(menu).at(0)->data().toString(), u"license"_s);
        QCOMPARE(visibleEntries(menu).at(1)->data().toString(), u"robot_networks"_s);
        menu->close();

        // The same screen in a program that has one.
        ProgramCollaborators collaborators = m_robots->collaborators();
        collaborators.logViewerPage = []() -> Page * { return new StandInPage; };
        auto wiring = std::make_unique<ProgramWiring>(m_frame->pageStack(), collaborators);
        m_home = wiring->showHomeScreen();
        m_wiring = std::move(wiring);
        bar = m_home->bottomBar();
        menu = bar->moreMenu();
        QTRY_VERIFY(bar->moreButton()->isVisible());
        QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        const QList<QAction *> entries = visibleEntries(menu);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0)->text(), u"Third Party Disclaimer"_s);
        QCOMPARE(entries.at(0)->data().toString(), u"license"_s);
        QCOMPARE(entries.at(1)->text(), u"Log Viewer"_s);
        QCOMPARE(entries.at(1)->data().toString(), u"log_viewer"_s);
        QCOMPARE(entries.at(2)->text(), u"Robot Networks"_s);
        QCOMPARE(entries.at(2)->data().toString(), u"robot_networks"_s);
        // 130 above the button, inside the window.
        QCOMPARE(menu->geometry().top(), bar->moreButton()->mapToGlobal(QPoint(0, -130)).y());
        QVERIFY(m_frame->geometry().contains(menu->geometry()));
        menu->close();

        entries.at(1)->trigger();
        QVERIFY(dynamic_cast<StandInPage *>(shownPage(m_frame->pageStack())));
    }

    void licencePage_data()
    {
        QTest::addColumn<QString>("savedLanguage");
        QTest::addColumn<QString>("savedCountry");
        QTest::addColumn<QString>("statusTitle");
        QTest::newRow("nothing saved: texts stay") << QString() << QString() << u"Status"_s;
        QTest::newRow("Chinese saved: loaded on return") << u"zh"_s << u"CN"_s << u"状态"_s;
        QTest::newRow("language without country") << u"zh"_s << QString() << u"状态"_s;
    }

    void licencePage()
    {
        QFETCH(QString, savedLanguage);
        QFETCH(QString, savedCountry);
        QFETCH(QString, statusTitle);
        if (!savedLanguage.isNull())
            Preferences::instance().setString(u"language_code"_s, savedLanguage);
        if (!savedCountry.isNull())
            Preferences::instance().setString(u"country_code"_s, savedCountry);

        QTest::mouseClick(m_home->bottomBar()->moreButton(), Qt::LeftButton);
        m_home->bottomBar()->moreMenu()->actions().at(0)->trigger();
        m_home->bottomBar()->moreMenu()->close();
        LicensePage *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<LicensePage *>(shownPage(m_frame->pageStack()))));

        const Platform::AppVersion version = Platform::instance().applicationVersion();
        QCOMPARE(page->applicationName(), version.appName);
        QCOMPARE(page->versionText(), version.version + u'.' + version.buildNumber);
        QStringList names;
        for (int row = 0; row < page->componentList()->count(); ++row) {
            names.append(page->componentList()->item(row)->text().section(u'\n', 0, 0));
            page->componentList()->setCurrentRow(row);
            QVERIFY2(page->shownText().contains(u"Copyright"_s, Qt::CaseInsensitive), qPrintable(names.last()));
        }
        for (const QString &component : {u"Qt 6"_s, u"Qt WebEngine and Chromium"_s, u"Eclipse Paho MQTT C"_s,
                                         u"Eclipse Paho MQTT C++"_s, u"libzip"_s, u"zlib"_s, u"Noto Sans CJK"_s,
                                         u"Material Icons"_s})
            QVERIFY2(names.contains(component), qPrintable(component));
        page->componentList()->setCurrentRow(0);
        QVERIFY(page->shownText().contains(u"GNU LESSER GENERAL PUBLIC LICENSE"_s));

        QCOMPARE(m_home->headerCell(u"status"_s)->title(), u"Status"_s);
        page->leave();
        QCOMPARE(shownPage(m_frame->pageStack()), m_home);
        QCOMPARE(m_home->headerCell(u"status"_s)->title(), statusTitle);
    }

    // From the search field, Tab goes as the screen is laid out, and Space
    // or Enter presses whatever has the keyboard.
    void keyboardGoesThroughTheScreenInItsOrder()
    {
        m_robots->setRobot(u"127.0.0.50"_s, reply(u"R1"_s, u"connectable"_s));
        QTRY_COMPARE(m_home->tableModel()->rowCount(), 1);
        HomeBottomBar *bar = m_home->bottomBar();
        const QList<QWidget *> expected{m_home->headerCell(u"name"_s), m_home->headerCell(u"ip"_s),
                                        m_home->headerCell(u"status"_s), m_home->tableView(),
                                        bar->languageButton(), bar->manualConnectionButton(),
                                        bar->historyButton(), bar->helpButton(), bar->aboutButton(),
                                        bar->moreButton(), m_home->searchField()};
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
        m_home->searchField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(m_home->searchField()->hasFocus());
        for (QWidget *next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }

        // A column title: Space sorts by it, Enter again the other way.
        HeaderCell *name = m_home->headerCell(u"name"_s);
        name->setFocus(Qt::TabFocusReason);
        QTest::keyClick(name, Qt::Key_Space);
        QCOMPARE(m_home->sortKey(), u"name"_s);
        QVERIFY(m_home->isAscending());
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(!m_home->isAscending());

        // The bottom bar's buttons: Enter and Space press them.
        QSignalSpy manual(m_home->actions().manualConnection, &QAction::triggered);
        QSignalSpy history(m_home->actions().history, &QAction::triggered);
        QSignalSpy help(m_home->actions().help, &QAction::triggered);
        QSignalSpy about(m_home->actions().about, &QAction::triggered);
        QTest::keyClick(bar->manualConnectionButton(), Qt::Key_Return);
        QTest::keyClick(bar->historyButton(), Qt::Key_Enter);
        QTest::keyClick(bar->helpButton(), Qt::Key_Space);
        QTest::keyClick(bar->aboutButton(), Qt::Key_Return);
        QTest::keyClick(bar->languageButton(), Qt::Key_Space);
        QCOMPARE(manual.count(), 1);
        QCOMPARE(history.count(), 1);
        QCOMPARE(help.count(), 1);
        QCOMPARE(about.count(), 1);
        QCOMPARE(m_toggles, 1);
    }

    void moreMenuFromTheKeyboard()
    {
        HomeBottomBar *bar = m_home->bottomBar();
        m_frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
        bar->moreButton()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(bar->moreButton()->hasFocus());
        QTest::keyClick(bar->moreButton(), Qt::Key_Return);
        QMenu *menu = bar->moreMenu();
        QTRY_VERIFY(menu->isVisible());
        // The first entry is marked: Enter takes it, Down moves to the next.
        QCOMPARE(menu->activeAction(), menu->actions().at(0));
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), visibleEntries(menu).at(1));
        // The last entry, the robot networks.
        QSignalSpy networks(m_home->actions().robotNetworks, &QAction::triggered);
        while (menu->activeAction() != menu->actions().constLast())
            QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction()->data().toString(), u"robot_networks"_s);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(networks.count(), 1);
        QTRY_VERIFY(!menu->isVisible());

        // Opened with the mouse, nothing is marked.
        QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(!bar->moreButton()->hasFocus() || menu->activeAction() == menu->actions().at(0));
        menu->close();
    }

    void emptyStateFromTheKeyboard()
    {
        ClickArea *question = m_home->emptyState()->clickArea();
        QVERIFY(question->isVisible());
        QSignalSpy help(m_home, &HomeScreen::deviceNotFoundHelpRequested);
        QTest::keyClick(question, Qt::Key_Return);
        QCOMPARE(help.count(), 1);
        QCOMPARE(spokenName(question), u"No robots found?"_s);
        QCOMPARE(spokenRole(question), QAccessible::Button);
        QCOMPARE(spokenDescription(question), u"Shows what to check when a robot is missing"_s);
    }

    // A window on a small or scaled screen: the dialogs stay inside it.
    void dialogsFitASmallWindow()
    {
        m_frame->resize(900, 420);
        QTRY_COMPARE(m_frame->size(), QSize(900, 420));
        const HomeActions &actions = m_home->actions();
        for (QAction *request : {actions.robotNetworks, actions.history, actions.manualConnection}) {
            request->trigger();
            RoundedDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = m_frame->findChild<RoundedDialog *>()) && dialog->isVisible());
            QVERIFY2(dialog->height() <= 420 - 2 * RoundedDialog::windowMargin,
                     qPrintable(dialog->objectName() + u" is "_s + QString::number(dialog->height()) + u" high"_s));
            QVERIFY(m_frame->geometry().contains(dialog->geometry()));
            dialog->reject();
            QTRY_VERIFY(!m_frame->findChild<RoundedDialog *>());
        }
    }

    // What a screen reader hears, in the language shown, and again after
    // the language switch.
    void screenReaderNamesFollowTheLanguage()
    {
        // As with a screen reader running: the accessible objects follow
        // the widgets' changes (the table's rows among them).
        QAccessible::installUpdateHandler([](QAccessibleEvent *) {});
        QAccessible::setActive(true);
        const auto inactive = qScopeGuard([] {
            QAccessible::setActive(false);
            QAccessible::installUpdateHandler(nullptr);
        });
        m_frame.reset();
        MainWindow root(english, m_robots->collaborators());
        root.resize(1100, 700);
        HomeScreen *home = root.wiring()->showHomeScreen();
        root.show();
        m_robots->setRobot(u"127.0.0.60"_s, reply(u"Arm 1"_s, u"occupied"_s));
        QTRY_COMPARE(home->tableModel()->rowCount(), 1);
        HomeBottomBar *bar = home->bottomBar();

        auto heard = [&] {
            QStringList all{spokenName(bar)};
            for (IconButton *button : {bar->languageButton(), bar->manualConnectionButton(), bar->historyButton(),
                                       bar->helpButton(), bar->aboutButton(), bar->moreButton()})
                all.append(spokenName(button));
            all.append(spokenDescription(bar->moreButton()));
            all.append(spokenName(home->searchField()));
            all.append(spokenDescription(home->searchField()));
            all.append(home->searchField()->toolTip());
            for (const QString &key : {u"name"_s, u"ip"_s, u"status"_s})
                all.append(spokenName(home->headerCell(key)) + u" / "_s + spokenDescription(home->headerCell(key)));
            // The view lays its rows out late; Qt's accessible tree reads
            // that layout (a screen reader asks later than this test).
            home->tableView()->visualRect(home->filterModel()->index(0, 0));
            QAccessibleInterface *table = QAccessible::queryAccessibleInterface(home->tableView());
            all.append(table->text(QAccessible::Name));
            QAccessibleTableInterface *cells = table->tableInterface();
            for (int column = 0; column < cells->columnCount(); ++column) {
                // Made for the asker, who hands them to Qt's registry (as
                // the screen-reader bridge does), which then owns them.
                const QList<QAccessibleInterface *> header = cells->cellAt(0, column)->tableCellInterface()->columnHeaderCells();
                for (QAccessibleInterface *cell : header)
                    QAccessible::registerAccessibleInterface(cell);
                all.append((header.isEmpty() ? u"?"_s : header.first()->text(QAccessible::Name)) + u": "_s
                           + cells->cellAt(0, column)->text(QAccessible::Name));
            }
            return all;
        };
        const QStringList inEnglish{
            u"Toolbar"_s, u"切换到中文"_s, u"Manual Connection"_s, u"Connection History"_s, u"Help"_s, u"About"_s,
            u"More"_s, u"Third Party Disclaimer, Log Viewer, Robot Networks"_s, u"Search by name or address"_s,
            u"Shortcut: Ctrl+F"_s, u"Search by name or address (Ctrl+F)"_s,
            u"Name / Sorts the table by this column"_s, u"Address / Sorts the table by this column"_s,
            u"Status / Sorts the table by this column"_s, u"Robots"_s, u"Name: Arm 1"_s, u"Address: 127.0.0.60"_s,
            u"Status: Occupied"_s};
        QCOMPARE(heard(), inEnglish);

        QTest::mouseClick(home->headerCell(u"ip"_s), Qt::LeftButton);
        QCOMPARE(spokenDescription(home->headerCell(u"ip"_s)), u"Sorted ascending"_s);

        QTest::mouseClick(bar->languageButton(), Qt::LeftButton);
        const QStringList inChinese{
            u"工具栏"_s, u"Switch to English"_s, u"手动连接"_s, u"历史记录"_s, u"帮助"_s, u"关于"_s, u"更多"_s,
            u"第三方声明, 查看日志, 机器人网络"_s, u"按名称或地址搜索"_s, u"快捷键：Ctrl+F"_s,
            u"按名称或地址搜索 (Ctrl+F)"_s, u"名称 / 按此列排序"_s, u"地址 / 已升序排列"_s, u"状态 / 按此列排序"_s,
            u"机器人列表"_s, u"名称: Arm 1"_s, u"地址: 127.0.0.60"_s, u"状态: 被占用"_s};
        QTRY_COMPARE(heard(), inChinese);
    }

    void everyTextFollowsTheLanguageSwitch()
    {
        m_frame.reset();
        MainWindow root(english, m_robots->collaborators());
        root.resize(1100, 700);
        HomeScreen *home = root.wiring()->showHomeScreen();
        root.show();
        m_robots->setRobot(u"127.0.0.40"_s, reply(u"R1"_s, u"connectable"_s));
        m_robots->setRobot(u"127.0.0.41"_s, reply(u"R2"_s, u"occupied"_s));
        m_robots->setRobot(u"127.0.0.42"_s, reply(u"R3"_s, u"unavailable"_s));
        QTRY_COMPARE(home->tableModel()->rowCount(), 3);

        auto texts = [home] {
            QStringList all;
            for (const QString &key : {u"name"_s, u"ip"_s, u"status"_s})
                all.append(home->headerCell(key)->title());
            QStringList statuses = column(home->tableModel(), RobotTableModel::StatusColumn);
            statuses.sort();
            all.append(statuses);
            all.append(home->emptyState()->text());
            HomeBottomBar *bar = home->bottomBar();
            for (IconButton *button : {bar->languageButton(), bar->manualConnectionButton(), bar->historyButton(),
                                       bar->helpButton(), bar->aboutButton(), bar->moreButton()})
                all.append(button->toolTip());
            return all;
        };
        const QStringList inEnglish{u"Name"_s, u"Address"_s, u"Status"_s, u"Connectable"_s, u"Occupied"_s,
                                    u"Unavailable"_s, u"No robots found?"_s, u"切换到中文"_s, u"Manual Connection"_s,
                                    u"Connection History"_s, u"Help"_s, u"About"_s, u"More"_s};
        const QStringList inChinese{u"名称"_s, u"地址"_s, u"状态"_s, u"不可用"_s, u"可连接"_s, u"被占用"_s,
                                    u"未搜索到机器人？"_s, u"Switch to English"_s, u"手动连接"_s, u"历史记录"_s,
                                    u"帮助"_s, u"关于"_s, u"更多"_s};
        QCOMPARE(texts(), inEnglish);

        QTest::mouseClick(home->bottomBar()->languageButton(), Qt::LeftButton);
        // All at once: after the one language-change event, nothing is left
        // in the old language.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(texts(), inChinese);
        QCOMPARE(Preferences::instance().getString(u"language_code"_s), u"zh"_s);

        QTest::mouseClick(home->bottomBar()->languageButton(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(texts(), inEnglish);
    }

    void lifeCycle()
    {
        DeviceManager *service = m_home->deviceManager();
        QVERIFY(service->isDiscovering());
        m_robots->setRobot(u"127.0.0.50"_s, reply(u"R"_s, u"connectable"_s));
        QTRY_COMPARE(m_home->tableModel()->rowCount(), 1);

        // Covered by a page and back: the table shows what the service holds.
        m_frame->pageStack()->push(new HelpPage);
        service->stopDiscovery();
        m_frame->pageStack()->pop();
        QCOMPARE(m_home->tableModel()->rowCount(), 0);
        QVERIFY(m_home->emptyState()->isVisible());
        service->startDiscovery();
        QTRY_COMPARE(m_home->tableModel()->rowCount(), 1);

        m_home->leave();
        QVERIFY(!service->isDiscovering());
        const QString log = writtenLog();
        const qsizetype entered = log.lastIndexOf(u"进入主页面"_s);
        QVERIFY(entered >= 0);
        QVERIFY(log.indexOf(u"离开主页面"_s, entered) > entered);
    }

private:
    ShiftedClock m_clock;
    std::unique_ptr<LoopbackRobots> m_robots;
    std::unique_ptr<AppFrame> m_frame;
    std::unique_ptr<ProgramWiring> m_wiring;
    HomeScreen *m_home = nullptr;
    int m_toggles = 0;
};

KESTROVA_GUI_TEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
