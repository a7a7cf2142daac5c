// The window's tabs: the list first and not closable, a tab per robot with
// its name and health, the keys that move between them, and close requests
// that only ask.

#include "gui/pages/tabs/robot_tabs.h"
#include "gui/support/gui_test_main.h"
#include "gui/widgets/page_stack.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(RobotTabs::Health)

namespace {
// A robot's content with a field to hold the focus, as a web view does.
QWidget *robotContent(const QString &name)
{
    auto *content = new QWidget;
    content->setObjectName(name);
    auto *field = new QLineEdit(content);
    field->setObjectName(name + u"Field"_s);
    content->setFocusProxy(field);
    return content;
}
} // namespace

class TestRobotTabs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void listIsFirstAndCannotBeClosed();
    void robotsAreNamedInOrder();
    void closeButtonAndCtrlWOnlyAsk();
    void keys_data();
    void keys();
    void removingTheShownRobotShowsItsNeighbour();
    void healthDrawsTheDot_data();
    void healthDrawsTheDot();
    void keysDoNothingUnderAPageShownOver();

private:
    void open(const QStringList &keys);
    QWidget *focused() const;

    PageStack *m_stack = nullptr;
    RobotTabs *m_tabs = nullptr;
};

void TestRobotTabs::init()
{
    m_stack = new PageStack;
    m_stack->resize(800, 500);
    m_tabs = new RobotTabs(robotContent(u"list"_s));
    m_stack->push(m_tabs);
    m_stack->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_stack));
    m_stack->activateWindow();
    QTRY_VERIFY(m_stack->isActiveWindow());
    m_tabs->list()->setFocus();
}

void TestRobotTabs::cleanup()
{
    delete m_stack;
    m_stack = nullptr;
    m_tabs = nullptr;
}

void TestRobotTabs::open(const QStringList &keys)
{
    for (const QString &key : keys)
        m_tabs->addRobot(key, u"Robot "_s + key, robotContent(key));
}

QWidget *TestRobotTabs::focused() const
{
    QWidget *widget = QApplication::focusWidget();
    return widget ? widget->parentWidget() : nullptr;
}

void TestRobotTabs::listIsFirstAndCannotBeClosed()
{
    QTabBar *bar = m_tabs->tabBar();
    QCOMPARE(bar->count(), 1);
    QCOMPARE(bar->tabText(0), u"Robots"_s);
    QVERIFY(m_tabs->isListShown());
    QVERIFY(!bar->tabButton(0, QTabBar::RightSide));
    QVERIFY(!bar->tabButton(0, QTabBar::LeftSide));
    QSignalSpy closes(m_tabs, &RobotTabs::closeRequested);
    // Ctrl+W on the list leaves nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    Q_EMIT bar->tabCloseRequested(0);
    QCOMPARE(closes.size(), 0);
    QCOMPARE(bar->count(), 1);
}

void TestRobotTabs::robotsAreNamedInOrder()
{
    QSignalSpy shown(m_tabs, &RobotTabs::currentChanged);
    open({u"a"_s, u"b"_s});
    QTabBar *bar = m_tabs->tabBar();
    QCOMPARE(bar->count(), 3);
    QCOMPARE(bar->tabText(1), u"Robot a"_s);
    QCOMPARE(bar->tabText(2), u"Robot b"_s);
    QCOMPARE(m_tabs->robotKeys(), QStringList({u"a"_s, u"b"_s}));
    QVERIFY(bar->tabButton(1, QTabBar::RightSide));
    QCOMPARE(bar->tabButton(2, QTabBar::RightSide)->toolTip(), u"Close Robot b"_s);
    // Added, not shown.
    QVERIFY(m_tabs->isListShown());
    QCOMPARE(shown.size(), 0);
    m_tabs->showRobot(u"b"_s);
    QCOMPARE(m_tabs->currentKey(), u"b"_s);
    QCOMPARE(m_tabs->currentTitle(), u"Robot b"_s);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), u"b"_s);
    QVERIFY(m_tabs->content(u"b"_s)->isVisible());
    QVERIFY(!m_tabs->list()->isVisible());
    m_tabs->setRobotTitle(u"b"_s, u"Welder"_s);
    QCOMPARE(bar->tabText(2), u"Welder"_s);
    QCOMPARE(m_tabs->currentTitle(), u"Welder"_s);
}

void TestRobotTabs::closeButtonAndCtrlWOnlyAsk()
{
    open({u"a"_s, u"b"_s});
    QSignalSpy closes(m_tabs, &RobotTabs::closeRequested);
    QTabBar *bar = m_tabs->tabBar();
    auto *button = bar->tabButton(1, QTabBar::RightSide);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(closes.size(), 1);
    QCOMPARE(closes.at(0).at(0).toString(), u"a"_s);
    // Still there: the tabs only ask.
    QCOMPARE(bar->count(), 3);

    m_tabs->showRobot(u"b"_s);
    QTRY_COMPARE(focused(), m_tabs->content(u"b"_s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(closes.size(), 2);
    QCOMPARE(closes.at(1).at(0).toString(), u"b"_s);
    QCOMPARE(bar->count(), 3);
}

void TestRobotTabs::keys_data()
{
    QTest::addColumn<int>("startTab");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("shownTab");
    const int ctrl = int(Qt::ControlModifier);
    const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Tab from the list") << 0 << int(Qt::Key_Tab) << ctrl << 1;
    QTest::newRow("Ctrl+Tab from the last wraps to the list") << 3 << int(Qt::Key_Tab) << ctrl << 0;
    QTest::newRow("Ctrl+Shift+Tab from the list wraps to the last") << 0 << int(Qt::Key_Backtab) << ctrlShift << 3;
    QTest::newRow("Ctrl+Shift+Tab back one") << 2 << int(Qt::Key_Backtab) << ctrlShift << 1;
    QTest::newRow("Ctrl+1 the list") << 2 << int(Qt::Key_1) << ctrl << 0;
    QTest::newRow("Ctrl+2 the first robot") << 0 << int(Qt::Key_2) << ctrl << 1;
    QTest::newRow("Ctrl+4 the third robot") << 1 << int(Qt::Key_4) << ctrl << 3;
    QTest::newRow("Ctrl+5 past the last robot: stays") << 2 << int(Qt::Key_5) << ctrl << 2;
    QTest::newRow("Ctrl+9 with three: stays") << 1 << int(Qt::Key_9) << ctrl << 1;
}

void TestRobotTabs::keys()
{
    QFETCH(int, startTab);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, shownTab);
    open({u"a"_s, u"b"_s, u"c"_s});
    m_tabs->showTab(startTab);
    QWidget *start = startTab == 0 ? m_tabs->list() : m_tabs->content(m_tabs->currentKey());
    QTRY_COMPARE(focused(), start);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_tabs->tabBar()->currentIndex(), shownTab);
    // The shown tab's content has the keyboard, so the next key works too.
    QWidget *shown = shownTab == 0 ? m_tabs->list() : m_tabs->content(m_tabs->currentKey());
    QTRY_COMPARE(focused(), shown);
}

void TestRobotTabs::removingTheShownRobotShowsItsNeighbour()
{
    open({u"a"_s, u"b"_s, u"c"_s});
    QSignalSpy shown(m_tabs, &RobotTabs::currentChanged);
    m_tabs->showRobot(u"b"_s);
    QPointer<QWidget> b = m_tabs->removeRobot(u"b"_s);
    QVERIFY(b);
    QVERIFY(!b->parent());
    delete b;
    QCOMPARE(m_tabs->currentKey(), u"c"_s);
    QVERIFY(m_tabs->content(u"c"_s)->isVisible());
    QCOMPARE(shown.last().at(0).toString(), u"c"_s);
    QVERIFY(!m_tabs->removeRobot(u"b"_s));
    // The last goes: its left neighbour.
    delete m_tabs->removeRobot(u"c"_s);
    QCOMPARE(m_tabs->currentKey(), u"a"_s);
    // A robot not shown goes: the shown one stays.
    open({u"d"_s});
    delete m_tabs->removeRobot(u"d"_s);
    QCOMPARE(m_tabs->currentKey(), u"a"_s);
    delete m_tabs->removeRobot(u"a"_s);
    QVERIFY(m_tabs->isListShown());
    QCOMPARE(shown.last().at(0).toString(), QString());
    QCOMPARE(m_tabs->tabBar()->count(), 1);
}

void TestRobotTabs::healthDrawsTheDot_data()
{
    QTest::addColumn<RobotTabs::Health>("health");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("unknown") << RobotTabs::Health::unknown << u"Robot a"_s;
    QTest::newRow("answering") << RobotTabs::Health::answering << u"Robot a — Answering"_s;
    QTest::newRow("not answering") << RobotTabs::Health::notAnswering << u"Robot a — Not answering"_s;
    QTest::newRow("occupied") << RobotTabs::Health::occupied << u"Robot a — Occupied by another client"_s;
    QTest::newRow("presence lost") << RobotTabs::Health::presenceLost
                                   << u"Robot a — Presence channel lost, reconnecting"_s;
}

void TestRobotTabs::healthDrawsTheDot()
{
    QFETCH(RobotTabs::Health, health);
    QFETCH(QString, tooltip);
    open({u"a"_s});
    m_tabs->setHealth(u"a"_s, health);
    QCOMPARE(m_tabs->health(u"a"_s), health);
    QCOMPARE(m_tabs->tabBar()->tabToolTip(1), tooltip);
    const QImage image = m_tabs->tabBar()->tabIcon(1).pixmap(QSize(10, 10), 2.0).toImage();
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), RobotTabs::healthColor(health));
}

void TestRobotTabs::keysDoNothingUnderAPageShownOver()
{
    open({u"a"_s});
    auto *over = new Page;
    auto *field = new QLineEdit(over);
    over->setFocusProxy(field);
    m_stack->push(over);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QSignalSpy closes(m_tabs, &RobotTabs::closeRequested);
    QTest::keyClick(field, Qt::Key_2, Qt::ControlModifier);
    QVERIFY(m_tabs->isListShown());
    m_stack->pop();
    m_tabs->showRobot(u"a"_s);
    m_stack->push(over = new Page);
    QTest::keyClick(m_stack, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(closes.size(), 0);
}

KESTROVA_GUI_TEST_MAIN(TestRobotTabs)
#include "tst_robot_tabs.moc"
