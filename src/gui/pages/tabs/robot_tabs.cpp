#include "gui/pages/tabs/robot_tabs.h"

#include "core/connection/open_robots.h"
#include "core/generated/l10n.h"
#include "gui/palette.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int dotSize = 10;

QIcon dot(const QColor &color)
{
    QPixmap pixmap(dotSize * 2, dotSize * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1, 1, dotSize - 2, dotSize - 2));
    return QIcon(pixmap);
}
} // namespace

RobotTabs::RobotTabs(QWidget *list, QWidget *parent)
    : Page(parent)
    , m_bar(new QTabBar(this))
    , m_pages(new QStackedWidget(this))
{
    setObjectName(u"robotTabs"_s);
    m_bar->setObjectName(u"robotTabBar"_s);
    m_bar->setDocumentMode(true);
    m_bar->setExpanding(false);
    m_bar->setTabsClosable(true);
    m_bar->setMovable(false);
    m_bar->setElideMode(Qt::ElideRight);
    m_bar->setIconSize(QSize(dotSize, dotSize));
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->setStyleSheet(u"QTabBar::tab { min-width: 96px; max-width: 220px; padding: 6px 10px; }"
                         "QTabBar::tab:selected { color: %1; font-weight: bold; }"_s.arg(
                             Palette::primaryColor.color().name()));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_pages, 1);

    m_pages->addWidget(list);
    setFocusProxy(list);
    m_bar->addTab(QString());
    // The list cannot be closed.
    m_bar->setTabButton(0, QTabBar::RightSide, nullptr);
    m_bar->setTabButton(0, QTabBar::LeftSide, nullptr);

    connect(m_bar, &QTabBar::currentChanged, this, &RobotTabs::onCurrentChanged);
    connect(m_bar, &QTabBar::tabCloseRequested, this, [this](int tab) {
        if (tab >= 1 && tab <= robotCount())
            Q_EMIT closeRequested(m_robots.at(tab - 1).key);
    });

    m_next = addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    m_next->setObjectName(u"nextTabAction"_s);
    connect(m_next, &QAction::triggered, this, [this] { cycle(1); });
    m_previous = addShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab));
    m_previous->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    m_previous->setObjectName(u"previousTabAction"_s);
    connect(m_previous, &QAction::triggered, this, [this] { cycle(-1); });
    m_close = addShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    m_close->setObjectName(u"closeTabAction"_s);
    connect(m_close, &QAction::triggered, this, [this] {
        if (!isListShown())
            Q_EMIT closeRequested(currentKey());
    });
    for (int digit = 1; digit <= 9; ++digit) {
        QAction *action = addShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit)));
        action->setObjectName(u"showTab%1Action"_s.arg(digit));
        connect(action, &QAction::triggered, this, [this, digit] {
            if (digit == 1) {
                showList();
                return;
            }
            if (const std::optional<int> robot = OpenRobots::indexForDigit(digit, robotCount()))
                showTab(*robot + 1);
        });
        m_digits.append(action);
    }
    retranslate();
}

QAction *RobotTabs::addShortcut(const QKeySequence &keys)
{
    auto *action = new QAction(this);
    action->setShortcut(keys);
    // Only while this page is the one shown: not under the help page.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
}

QAction *RobotTabs::digitAction(int digit) const
{
    return digit >= 1 && digit <= m_digits.size() ? m_digits.at(digit - 1) : nullptr;
}

void RobotTabs::addRobot(const QString &key, const QString &title, QWidget *content)
{
    m_robots.append(Robot{key, title, Health::unknown});
    m_pages->addWidget(content);
    m_bar->addTab(QString());
    drawTab(robotCount() - 1);
}

QWidget *RobotTabs::removeRobot(const QString &key)
{
    const int robot = robotIndex(key);
    if (robot < 0)
        return nullptr;
    QWidget *content = m_pages->widget(robot + 1);
    m_robots.removeAt(robot);
    m_pages->removeWidget(content);
    content->hide();
    content->setParent(nullptr);
    // A shown tab that goes: the bar shows its right neighbour (the last
    // one's left), and the pages follow.
    m_bar->removeTab(robot + 1);
    onCurrentChanged(m_bar->currentIndex());
    return content;
}

void RobotTabs::setRobotTitle(const QString &key, const QString &title)
{
    const int robot = robotIndex(key);
    if (robot < 0)
        return;
    m_robots[robot].title = title;
    drawTab(robot);
    if (key == m_shownKey)
        Q_EMIT currentChanged(key);
}

void RobotTabs::setHealth(const QString &key, Health health)
{
    const int robot = robotIndex(key);
    if (robot < 0 || m_robots.at(robot).health == health)
        return;
    m_robots[robot].health = health;
    drawTab(robot);
}

void RobotTabs::showList()
{
    showTab(0);
}

void RobotTabs::showRobot(const QString &key)
{
    const int robot = robotIndex(key);
    if (robot >= 0)
        showTab(robot + 1);
}

void RobotTabs::showTab(int index)
{
    if (index >= 0 && index < m_bar->count())
        m_bar->setCurrentIndex(index);
}

QString RobotTabs::currentKey() const
{
    const int tab = m_bar->currentIndex();
    return tab >= 1 && tab <= robotCount() ? m_robots.at(tab - 1).key : QString();
}

QString RobotTabs::currentTitle() const
{
    const int tab = m_bar->currentIndex();
    return tab >= 1 && tab <= robotCount() ? m_robots.at(tab - 1).title : QString();
}

QStringList RobotTabs::robotKeys() const
{
    QStringList keys;
    for (const Robot &robot : m_robots)
        keys.append(robot.key);
    return keys;
}

QWidget *RobotTabs::list() const
{
    return m_pages->widget(0);
}

QWidget *RobotTabs::content(const QString &key) const
{
    const int robot = robotIndex(key);
    return robot >= 0 ? m_pages->widget(robot + 1) : nullptr;
}

RobotTabs::Health RobotTabs::health(const QString &key) const
{
    const int robot = robotIndex(key);
    return robot >= 0 ? m_robots.at(robot).health : Health::unknown;
}

int RobotTabs::robotIndex(const QString &key) const
{
    for (int i = 0; i < robotCount(); ++i) {
        if (m_robots.at(i).key == key)
            return i;
    }
    return -1;
}

QColor RobotTabs::healthColor(Health health)
{
    switch (health) {
    case Health::answering:
        return Palette::available.color();
    case Health::notAnswering:
        return Palette::unavailable.color();
    case Health::occupied:
    case Health::presenceLost:
        return Palette::occupied.color();
    case Health::unknown:
        break;
    }
    return Palette::cancelDefault.color();
}

QString RobotTabs::healthText(Health health)
{
    switch (health) {
    case Health::answering:
        return S::current().robotHealthAnswering();
    case Health::notAnswering:
        return S::current().robotHealthNotAnswering();
    case Health::occupied:
        return S::current().robotHealthOccupied();
    case Health::presenceLost:
        return S::current().robotHealthPresenceLost();
    case Health::unknown:
        break;
    }
    return QString();
}

void RobotTabs::drawTab(int robot)
{
    const Robot &shown = m_robots.at(robot);
    const int tab = robot + 1;
    m_bar->setTabText(tab, shown.title);
    m_bar->setTabIcon(tab, dot(healthColor(shown.health)));
    const QString health = healthText(shown.health);
    m_bar->setTabToolTip(tab, health.isEmpty() ? shown.title : shown.title + u" — "_s + health);
    if (QWidget *button = m_bar->tabButton(tab, QTabBar::RightSide)) {
        button->setToolTip(S::current().closeRobotTab(shown.title));
        button->setAccessibleName(S::current().closeRobotTab(shown.title));
    }
}

void RobotTabs::onCurrentChanged(int tab)
{
    if (tab < 0)
        return;
    m_pages->setCurrentIndex(tab);
    // Focus given to the tabs goes to the tab shown.
    QWidget *shown = m_pages->currentWidget();
    setFocusProxy(shown);
    if (shown && isVisible())
        shown->setFocus();
    const QString key = currentKey();
    if (key == m_shownKey)
        return;
    m_shownKey = key;
    Q_EMIT currentChanged(key);
}

void RobotTabs::cycle(int step)
{
    const int count = m_bar->count();
    showTab((m_bar->currentIndex() + step + count) % count);
}

void RobotTabs::retranslate()
{
    m_bar->setTabText(0, S::current().robotList());
    m_next->setText(S::current().nextTab());
    m_previous->setText(S::current().previousTab());
    m_close->setText(S::current().closeTab());
    m_digits.first()->setText(S::current().robotList());
    for (int robot = 0; robot < robotCount(); ++robot)
        drawTab(robot);
}
