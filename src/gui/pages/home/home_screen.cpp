#include "gui/pages/home/home_screen.h"

#include "core/connection/connection_history.h"
#include "core/connection/connection_url.h"
#include "core/generated/intl/messages_all.h"
#include "core/generated/l10n.h"
#include "core/settings/preferences.h"
#include "core/settings/saved_locale.h"
#include "gui/app_version_query.h"
#include "gui/colors.h"
#include "gui/dialog/device_not_found_dialog.h"
#include "gui/pages/about/about_page.h"
#include "gui/pages/help/help_page.h"
#include "gui/pages/home/empty_robot_list.h"
#include "gui/pages/home/header_cell.h"
#include "gui/pages/home/home_bottom_bar.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/pages/home/robot_table_view.h"
#include "gui/pages/licenses/license_page.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "gui/widgets/styling.h"
#include "gui/widgets/text_controller.h"
#include "platform/platform.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
std::optional<DiscoveryOptions> &testingOptions()
{
    static std::optional<DiscoveryOptions> options;
    return options;
}

DeviceManager *makeDeviceManager(QObject *parent)
{
    if (testingOptions())
        return new DeviceManager(*testingOptions(), parent);
    return new DeviceManager(parent);
}

const QString logViewerRoute = u"/logViewer"_s;

// The web-interface address of `address` in the language shown now.
QString webInterfaceUrl(const QString &address)
{
    return ConnectionUrl::compose(address, Intl::languageOf(Intl::currentLocaleName()));
}

// The three columns: key passed to the service's sort, in column order.
const QStringList columnKeys{u"name"_s, u"ip"_s, u"status"_s};

QString columnTitle(const QString &key)
{
    if (key == u"ip")
        return S::current().address();
    if (key == u"status")
        return S::current().status();
    return S::current().name();
}
} // namespace

void HomeScreen::setDiscoveryOptionsForTesting(const DiscoveryOptions *options)
{
    testingOptions() = options ? std::optional<DiscoveryOptions>(*options) : std::nullopt;
}

HomeScreen::HomeScreen(std::function<void()> onToggleLanguage, QWidget *parent)
    : Page(parent)
    , onToggleLanguage(std::move(onToggleLanguage))
    , _deviceManager(makeDeviceManager(this))
    , _ipController(new TextController(this))
    , m_model(new RobotTableModel(_deviceManager, this))
    , m_tableArea(new QStackedWidget(this))
    , m_table(new RobotTableView(m_tableArea))
    , m_empty(new EmptyRobotList(m_tableArea))
    , m_bottomBar(new HomeBottomBar(this))
{
    setObjectName(u"homeScreen"_s);
    Styling::setBackground(this, Qt::white);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The top bar: statusBar coloured, no title, no height.
    auto *topBar = new QWidget(this);
    topBar->setObjectName(u"homeTopBar"_s);
    topBar->setFixedHeight(0);
    Styling::setBackground(topBar, CobotsColors::statusBar.color());
    layout->addWidget(topBar);

    layout->addWidget(_buildTableHeader());

    m_table->setModel(m_model);
    m_tableArea->addWidget(m_table);
    m_tableArea->addWidget(m_empty);
    layout->addWidget(m_tableArea, 1);
    layout->addWidget(m_bottomBar);

    connect(m_table, &RobotTableView::rowClicked, this, &HomeScreen::onRowClicked);
    connect(m_table, &RobotTableView::rowMenuRequested, this, &HomeScreen::showRowMenu);
    // The keyboard goes to the robot table whenever the screen has it.
    setFocusProxy(m_table);
    connect(m_empty, &EmptyRobotList::clicked, this, &HomeScreen::_showDeviceNotFoundHelpDialog);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &HomeScreen::updateEmptyState);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &HomeScreen::updateEmptyState);
    connect(m_model, &QAbstractItemModel::modelReset, this, &HomeScreen::updateEmptyState);

    connect(m_bottomBar, &HomeBottomBar::toggleLanguageClicked, this, [this] {
        if (this->onToggleLanguage)
            this->onToggleLanguage();
    });
    connect(m_bottomBar, &HomeBottomBar::manualConnectionClicked, this, &HomeScreen::manualConnectionRequested);
    connect(m_bottomBar, &HomeBottomBar::historyClicked, this, &HomeScreen::historyRequested);
    connect(m_bottomBar, &HomeBottomBar::helpClicked, this, &HomeScreen::_showHelpViewer);
    connect(m_bottomBar, &HomeBottomBar::aboutClicked, this, &HomeScreen::_showAboutViewer);
    connect(m_bottomBar, &HomeBottomBar::licenseSelected, this, &HomeScreen::showLicensePage);
    connect(m_bottomBar, &HomeBottomBar::logViewerSelected, this, &HomeScreen::_showLogViewer);
    m_bottomBar->setLogViewerAvailable([this] { return isLogViewerAvailable(); });

    updateHeader();
    updateEmptyState();
    retranslate();
}

HomeScreen::~HomeScreen() = default;

QWidget *HomeScreen::_buildTableHeader()
{
    auto *band = new QWidget(this);
    band->setObjectName(u"tableHeader"_s);
    Styling::setBackground(band, CobotsColors::headerBackground.color());
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(0);
    for (const QString &key : columnKeys)
        row->addWidget(_buildHeaderCell(key), 1);
    return band;
}

HeaderCell *HomeScreen::_buildHeaderCell(const QString &key)
{
    auto *cell = new HeaderCell(key, this);
    cell->setMinimumHeight(24);
    connect(cell, &HeaderCell::clicked, this, [this, key] { _sort(key); });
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

void HomeScreen::_sort(const QString &key)
{
    if (key == _sortKey) {
        _isAscending = !_isAscending;
    } else {
        _sortKey = key;
        _isAscending = true;
    }
    updateHeader();
    _deviceManager->sort(key, _isAscending);
}

void HomeScreen::updateHeader()
{
    for (HeaderCell *cell : m_headerCells)
        cell->setSortState(cell->key() == _sortKey, _isAscending);
}

void HomeScreen::updateEmptyState()
{
    const bool rows = m_model->rowCount() > 0;
    m_tableArea->setCurrentWidget(rows ? static_cast<QWidget *>(m_table) : static_cast<QWidget *>(m_empty));
    // The first robot to appear takes the keyboard, unless the user has
    // put it somewhere else on this screen.
    const QWidget *focus = QApplication::focusWidget();
    if (rows && isVisible() && (!focus || focus == this || !focus->isVisible()))
        m_table->setFocus();
}

void HomeScreen::pageEntered()
{
    m_logger.info(u"进入主页面"_s);
    _loadHistory();
    connect(_deviceManager, &DeviceManager::changed, m_model, &RobotTableModel::apply);
    _deviceManager->startDiscovery();
}

void HomeScreen::pageRemoved()
{
    m_logger.info(u"离开主页面"_s);
    _deviceManager->stopDiscovery();
    disconnect(_deviceManager, &DeviceManager::changed, m_model, &RobotTableModel::apply);
    m_model->resync();
}

void HomeScreen::showEvent(QShowEvent *event)
{
    // Coming back from a page above: the service may have been stopped
    // (which empties its list silently) while this screen was covered.
    m_model->resync();
    Page::showEvent(event);
}

void HomeScreen::retranslate()
{
    for (HeaderCell *cell : m_headerCells)
        cell->setTitle(columnTitle(cell->key()));
    m_empty->retranslate();
    m_bottomBar->retranslate();
    m_model->retranslate();
}

void HomeScreen::onRowClicked(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const RobotDevice device = m_model->device(row);
    switch (device.status()) {
    case RobotStatus::connectable:
        Q_EMIT connectRequested(device);
        break;
    case RobotStatus::occupied:
        showMessage(S::current().deviceOccupied());
        break;
    case RobotStatus::unavailable:
        showMessage(S::current().deviceUnavailable());
        break;
    }
}

void HomeScreen::showMessage(const QString &text)
{
    SnackBar bar;
    bar.text = text;
    bar.durationMs = messageMsecs;
    SnackBarHost::post(this, bar);
}

void HomeScreen::_showDeviceNotFoundHelpDialog()
{
    showDeviceNotFoundHelpDialog(this);
}

bool HomeScreen::isLogViewerAvailable() const
{
    return isMounted() && pageStack()->hasRoute(logViewerRoute);
}

void HomeScreen::_showLogViewer()
{
    if (isMounted())
        pageStack()->pushNamed(logViewerRoute);
}

void HomeScreen::_showHelpViewer()
{
    if (isMounted())
        pageStack()->push(new HelpPage);
}

void HomeScreen::_showAboutViewer()
{
    if (isMounted())
        pageStack()->push(new AboutPage);
}

void HomeScreen::showLicensePage()
{
    AppVersionQuery::query().then(this, [this](const Platform::AppVersion &version) {
        if (!isMounted())
            return;
        auto *page = new LicensePage(version.appName, version.version + u'.' + version.buildNumber);
        connect(page, &Page::closed, this, &HomeScreen::reloadSavedLanguage);
        pageStack()->push(page);
    });
}

void HomeScreen::reloadSavedLanguage()
{
    const std::optional<AppLocale> saved = SavedLocale::load();
    if (!saved)
        return;
    S::load(*saved);
    retranslate();
}

void HomeScreen::showRowMenu(int row, const QPoint &position)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const RobotDevice device = m_model->device(row);
    auto *menu = new QMenu(this);
    menu->setObjectName(u"robotRowMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(S::current().copyAddress());
    copy->setObjectName(u"copyAddressAction"_s);
    connect(copy, &QAction::triggered, this, [ip = device.ip()] { QGuiApplication::clipboard()->setText(ip); });
    QAction *open = menu->addAction(S::current().openInBrowser());
    open->setObjectName(u"openInBrowserAction"_s);
    connect(open, &QAction::triggered, this, [ip = device.ip()] {
        const QUrl url(webInterfaceUrl(ip));
        if (Platform::instance().canLaunchUrl(url))
            Platform::instance().launchUrl(url);
    });
    menu->popup(position);
}

void HomeScreen::_addToHistory(const RobotDevice &device)
{
    ConnectionHistory::add(_history, device);
    _saveHistory();
}

void HomeScreen::_saveHistory()
{
    // Not waited for: the store writes in the background, in call order.
    Preferences::instance().setStringList(QString::fromUtf16(ConnectionHistory::storageKey),
                                          ConnectionHistory::toStored(_history));
}

void HomeScreen::_loadHistory()
{
    bool found = false;
    const QStringList stored =
        Preferences::instance().getStringList(QString::fromUtf16(ConnectionHistory::storageKey), &found);
    if (!found)
        return;
    const ConnectionHistory::Loaded loaded = ConnectionHistory::fromStored(stored);
    for (const QString &map : loaded.plainMaps)
        m_logger.debug(u"Load history: "_s + map);
    if (!loaded.error.isEmpty()) {
        // The stored list stays as it is until the next connection
        // rewrites it; this run starts without history.
        m_logger.warning(u"Load history: "_s + loaded.error);
        return;
    }
    _history = loaded.entries;
}

void HomeScreen::_openWebView(const QString &address, const QString &version)
{
    const QString url = webInterfaceUrl(address);
    m_logger.info(u"准备连接的设备地址："_s + url);
    try {
        if (!isMounted())
            throw std::runtime_error("the robot list is not shown");
        if (!m_connectionPageFactory)
            throw std::runtime_error("no connection page");
        _deviceManager->stopDiscovery();
        m_model->resync();
        Page *page = m_connectionPageFactory(url, version);
        if (!page)
            throw std::runtime_error("the connection page could not be made");
        connect(page, &Page::closed, this, [this] {
            if (isMounted())
                _deviceManager->startDiscovery();
        });
        pageStack()->push(page);
    } catch (const std::exception &e) {
        m_logger.error(u"WebView 打开失败: "_s + QString::fromUtf8(e.what()));
        const QUrl target(url);
        if (Platform::instance().canLaunchUrl(target))
            Platform::instance().launchUrl(target);
        // The robot list must not stay empty behind the browser.
        if (isMounted())
            _deviceManager->startDiscovery();
    }
}
