#include "gui/pages/home/home_screen.h"

#include "core/device/device_manager.h"
#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "gui/pages/home/connecting_overlay.h"
#include "gui/pages/home/empty_robot_list.h"
#include "gui/pages/home/header_cell.h"
#include "gui/pages/home/home_bottom_bar.h"
#include "gui/pages/home/robot_filter_model.h"
#include "gui/pages/home/robot_search_field.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/pages/home/robot_table_view.h"
#include "gui/palette.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/styling.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The three columns: key passed to the service's sort, in column order.
const QStringList columnKeys{u"name"_s, u"ip"_s, u"status"_s};

HomeActions makeActions(QObject *owner)
{
    const auto action = [owner](const QString &objectName) {
        auto *made = new QAction(owner);
        made->setObjectName(objectName);
        return made;
    };
    HomeActions actions;
    actions.language = action(u"switchLanguageAction"_s);
    actions.manualConnection = action(u"manualConnectionAction"_s);
    actions.history = action(u"connectionHistoryAction"_s);
    actions.help = action(u"helpAction"_s);
    actions.about = action(u"aboutAction"_s);
    actions.licenses = action(u"licensesAction"_s);
    actions.logViewer = action(u"logViewerAction"_s);
    actions.robotNetworks = action(u"robotNetworksAction"_s);
    return actions;
}
} // namespace

HomeScreen::HomeScreen(DeviceManager *deviceManager, QWidget *parent)
    : Page(parent)
    , m_deviceManager(deviceManager)
    , m_actions(makeActions(this))
    , m_model(new RobotTableModel(m_deviceManager, this))
    , m_filter(new RobotFilterModel(m_model, this))
    , m_search(new RobotSearchField(this))
    , m_tableArea(new QStackedWidget(this))
    , m_table(new RobotTableView(m_tableArea))
    , m_empty(new EmptyRobotList(m_tableArea))
    , m_bottomBar(new HomeBottomBar(m_actions, this))
    , m_connecting(new ConnectingOverlay(this))
{
    setObjectName(u"homeScreen"_s);
    Styling::setBackground(this, Qt::white);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(buildSearchBar());
    layout->addWidget(buildTableHeader());

    m_table->setModel(m_filter);
    m_tableArea->addWidget(m_table);
    m_tableArea->addWidget(m_empty);
    layout->addWidget(m_tableArea, 1);
    layout->addWidget(m_bottomBar);

    // The table follows the service, also when whoever runs it stops it
    // (which empties its list without a change notification).
    connect(m_deviceManager, &DeviceManager::changed, m_model, &RobotTableModel::apply);
    connect(m_deviceManager, &DeviceManager::stopped, m_model, &RobotTableModel::resync);

    connect(m_table, &RobotTableView::rowClicked, this, &HomeScreen::onRowClicked);
    connect(m_table, &RobotTableView::rowMenuRequested, this, &HomeScreen::showRowMenu);
    // The keyboard goes to the robot table whenever the screen has it.
    setFocusProxy(m_table);
    connect(m_empty, &EmptyRobotList::clicked, this, &HomeScreen::deviceNotFoundHelpRequested);
    // The rows shown: those of the model that the search leaves.
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &HomeScreen::updateEmptyState);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &HomeScreen::updateEmptyState);
    connect(m_filter, &QAbstractItemModel::modelReset, this, &HomeScreen::updateEmptyState);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &HomeScreen::updateEmptyState);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->setSearch(text);
        // The first matches are what the user looks for; the current row
        // stays current wherever it now is.
        m_table->scrollToTop();
        updateEmptyState();
    });
    connect(m_search, &RobotSearchField::leaveRequested, this, [this] {
        if (m_filter->rowCount() == 0)
            return;
        if (!m_table->currentIndex().isValid())
            m_table->setCurrentIndex(m_filter->index(0, 0));
        m_table->setFocus(Qt::ShortcutFocusReason);
    });
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });

    // The keyboard's way through the screen follows its layout: the search,
    // the column titles, the table (or the empty state's question), the
    // bottom bar from left to right.
    QList<QWidget *> order{m_search};
    for (HeaderCell *cell : std::as_const(m_headerCells))
        order.append(cell);
    order << m_table << m_empty->clickArea() << m_bottomBar->languageButton() << m_bottomBar->manualConnectionButton()
          << m_bottomBar->historyButton() << m_bottomBar->helpButton() << m_bottomBar->aboutButton()
          << m_bottomBar->moreButton();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    updateHeader();
    updateEmptyState();
    retranslate();
}

HomeScreen::~HomeScreen() = default;

QWidget *HomeScreen::buildSearchBar()
{
    auto *band = new QWidget(this);
    band->setObjectName(u"searchBar"_s);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(0);
    m_search->setParent(band);
    m_search->setFixedWidth(360);
    row->addWidget(m_search);
    row->addStretch(1);
    return band;
}

QWidget *HomeScreen::buildTableHeader()
{
    auto *band = new QWidget(this);
    band->setObjectName(u"tableHeader"_s);
    Styling::setBackground(band, Palette::headerBackground.color());
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(0);
    for (const QString &key : columnKeys)
        row->addWidget(buildHeaderCell(key), 1);
    return band;
}

HeaderCell *HomeScreen::buildHeaderCell(const QString &key)
{
    auto *cell = new HeaderCell(key, this);
    cell->setMinimumHeight(24);
    connect(cell, &HeaderCell::clicked, this, [this, key] { sortBy(key); });
    m_headerCells.append(cell);
    return cell;
}

HeaderCell *HomeScreen::headerCell(const QString &key) const
{
    for (HeaderCell *cell : m_headerCells) {
        if (cell->key() == key)
            return cell;
    }
    return nullptr;
}

// The first click on a column sorts by it ascending, the next ones turn the
// direction round.
void HomeScreen::sortBy(const QString &key)
{
    if (key == m_sortKey) {
        m_isAscending = !m_isAscending;
    } else {
        m_sortKey = key;
        m_isAscending = true;
    }
    updateHeader();
    m_deviceManager->sort(key, m_isAscending);
}

void HomeScreen::updateHeader()
{
    for (HeaderCell *cell : m_headerCells)
        cell->setSortState(cell->key() == m_sortKey, m_isAscending);
}

void HomeScreen::updateEmptyState()
{
    const bool rows = m_filter->rowCount() > 0;
    // Robots are known, but the search hides them all: say so.
    m_empty->setHiddenBy(m_model->rowCount() > 0 ? m_filter->search().text() : QString());
    m_tableArea->setCurrentWidget(rows ? static_cast<QWidget *>(m_table) : static_cast<QWidget *>(m_empty));
    // The first robot to appear takes the keyboard, unless the user has
    // put it somewhere else on this screen.
    const QWidget *focus = QApplication::focusWidget();
    if (rows && isVisible() && (!focus || focus == this || !focus->isVisible()))
        m_table->setFocus();
}

void HomeScreen::pageEntered()
{
    LoggerManager().info(u"进入主页面"_s);
}

void HomeScreen::pageRemoved()
{
    LoggerManager().info(u"离开主页面"_s);
}

void HomeScreen::showConnecting(const QString &address)
{
    m_connecting->start(address);
}

void HomeScreen::hideConnecting()
{
    const bool hadKeyboard = m_connecting->hasFocus();
    m_connecting->stop();
    if (hadKeyboard && isVisible())
        m_table->setFocus();
}

void HomeScreen::showEvent(QShowEvent *event)
{
    // Coming back from a page above: take the list anew in case it changed
    // unseen while this screen was covered.
    m_model->resync();
    Page::showEvent(event);
}

void HomeScreen::retranslate()
{
    const S &s = S::current();
    for (HeaderCell *cell : m_headerCells)
        cell->setTitle(m_model->headerData(int(columnKeys.indexOf(cell->key())), Qt::Horizontal).toString());
    m_table->setAccessibleName(s.robotList());
    m_table->setAccessibleDescription(s.robotListHint());
    m_empty->retranslate();
    m_search->retranslate();
    m_bottomBar->retranslate();
    m_model->retranslate();
}

// `row` is a row of the view, which shows the filtered rows.
void HomeScreen::onRowClicked(int row)
{
    if (row < 0 || row >= m_filter->rowCount())
        return;
    Q_EMIT connectRequested(m_filter->device(row));
}

void HomeScreen::showRowMenu(int row, const QPoint &position)
{
    if (row < 0 || row >= m_filter->rowCount())
        return;
    const QString ip = m_filter->device(row).ip();
    auto *menu = new QMenu(this);
    menu->setObjectName(u"robotRowMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(S::current().copyAddress());
    copy->setObjectName(u"copyAddressAction"_s);
    connect(copy, &QAction::triggered, this, [this, ip] { Q_EMIT copyAddressRequested(ip); });
    QAction *open = menu->addAction(S::current().openInBrowser());
    open->setObjectName(u"openInBrowserAction"_s);
    connect(open, &QAction::triggered, this, [this, ip] { Q_EMIT openInBrowserRequested(ip); });
    menu->popup(position);
}
