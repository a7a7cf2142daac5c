#include "gui/program_wiring.h"

#include "core/connection/connection_health.h"
#include "core/connection/connection_url.h"
#include "core/connection/manual_address.h"
#include "core/generated/intl/messages_all.h"
#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/logger/secret_filter.h"
#include "core/settings/saved_locale.h"
#include "core/when_finished.h"
#include "gui/app_version_query.h"
#include "gui/dialog/connect_dialog.h"
#include "gui/dialog/device_not_found_dialog.h"
#include "gui/dialog/history_dialog.h"
#include "gui/dialog/manual_connect_dialog.h"
#include "gui/dialog/robot_networks_dialog.h"
#include "gui/pages/about/about_page.h"
#include "gui/pages/help/help_page.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/pages/licenses/license_page.h"
#include "gui/pages/tabs/robot_tabs.h"
#include "gui/splash.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "platform/platform.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHostAddress>
#include <QUrl>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// The web-interface address of `address` in the language shown now.
QString webInterfaceUrl(const QString &address)
{
    return ConnectionUrl::compose(address, Intl::languageOf(Intl::currentLocaleName()));
}

// The window's title; the robot shown goes before it.
const QString windowTitle = u"Kestrova"_s;

// What a robot's tab dot says of its connection's health.
RobotTabs::Health tabHealth(const HealthNotice &notice)
{
    switch (notice.kind) {
    case HealthNotice::Kind::notAnswering:
        return RobotTabs::Health::notAnswering;
    case HealthNotice::Kind::occupiedByOther:
        return RobotTabs::Health::occupied;
    case HealthNotice::Kind::presenceLost:
        return RobotTabs::Health::presenceLost;
    case HealthNotice::Kind::none:
    case HealthNotice::Kind::answeringAgain:
        break;
    }
    return RobotTabs::Health::answering;
}

void openInBrowser(const QString &url)
{
    const QUrl target(url);
    if (Platform::instance().canLaunchUrl(target))
        Platform::instance().launchUrl(target);
}
} // namespace

ProgramWiring::ProgramWiring(PageStack *stack, ProgramCollaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_stack(stack)
    , m_collaborators(std::move(collaborators))
{
}

ProgramWiring::~ProgramWiring() = default;

SplashScreen *ProgramWiring::showSplashScreen()
{
    auto *splash = new SplashScreen;
    connect(splash, &SplashScreen::finished, this, [this] { showHomeScreen(); });
    m_stack->push(splash);
    return splash;
}

HomeScreen *ProgramWiring::showHomeScreen()
{
    // Each home screen owns its discovery service.
    auto *discovery = new DeviceManager(m_collaborators.discovery);
    discovery->setRobotNetworks(m_robotNetworks.networks());
    connect(&m_robotNetworks, &RobotNetworkStore::changed, discovery, &DeviceManager::setRobotNetworks);
    auto *home = new HomeScreen(discovery);
    discovery->setParent(home);
    m_home = home;
    m_discovery = discovery;
    wireHomeScreen(home, discovery);
    // The list is the first tab; it has a stack of its own so that the
    // home screen lives as a page (entered, removed) while it is there.
    auto *list = new PageStack;
    auto *tabs = new RobotTabs(list);
    wireTabs(tabs, home);
    m_tabs = tabs;
    list->push(home);
    if (m_stack->depth() > 0)
        m_stack->replace(tabs);
    else
        m_stack->push(tabs);
    return home;
}

void ProgramWiring::wireTabs(RobotTabs *tabs, HomeScreen *home)
{
    connect(tabs, &RobotTabs::closeRequested, this, &ProgramWiring::leaveRobot);
    // Discovery runs while the list is shown and pauses while a robot is.
    connect(tabs, &RobotTabs::currentChanged, home, [this, home, tabs](const QString &key) {
        const QString robot = tabs->currentTitle();
        m_stack->window()->setWindowTitle(robot.isEmpty() ? windowTitle : robot + u" — "_s + windowTitle);
        if (!home->isMounted() || !m_discovery)
            return;
        if (key.isEmpty())
            m_discovery->startDiscovery();
        else
            m_discovery->stopDiscovery();
    });
}

RobotTabs *ProgramWiring::tabs() const
{
    return m_tabs;
}

Page *ProgramWiring::robotPage(const QString &key) const
{
    return m_robotPages.value(key);
}

void ProgramWiring::wireHomeScreen(HomeScreen *home, DeviceManager *discovery)
{
    // The discovery service runs while the home screen is on the stack; the
    // history is read each time a home screen is placed there.
    connect(home, &Page::entered, this, [this, discovery] {
        m_history.load();
        m_robotNetworks.load();
        discovery->startDiscovery();
    });
    connect(home, &Page::removed, discovery, &DeviceManager::stopDiscovery);

    const HomeActions &actions = home->actions();
    actions.logViewer->setVisible(isLogViewerAvailable());

    // A remembered address comes with no known version: the robot is asked
    // for its record first.
    const QPointer<ProgramWiring> self(this);
    const auto connectByAddress = [self](const QString &address) {
        if (self)
            self->connectToAddress(address);
    };

    connect(home, &HomeScreen::connectRequested, this,
            [this, home](const RobotDevice &device) { answerRobotChosen(home, device); });
    connect(actions.manualConnection, &QAction::triggered, home, [this, home, self] {
        prepareConnectionPage();
        showManualConnectDialog(
            home, m_typedAddress,
            [self](const QString &text) {
                if (self)
                    self->m_typedAddress = text;
            },
            [self](const ManualAddress::Address &address) {
                if (self)
                    self->connectToTyped(address);
            });
    });
    connect(actions.history, &QAction::triggered, this, [this, home, connectByAddress] {
        prepareConnectionPage();
        showHistoryDialog(home, &m_history, connectByAddress);
    });
    connect(actions.language, &QAction::triggered, this, [this] {
        if (m_collaborators.toggleLanguage)
            m_collaborators.toggleLanguage();
    });
    // Help, About, the licences and the log viewer open over the tabs and
    // return to the tab they came from.
    connect(actions.help, &QAction::triggered, home, [this, home] {
        if (home->isMounted())
            m_stack->push(new HelpPage);
    });
    connect(actions.about, &QAction::triggered, home, [this, home] {
        if (home->isMounted())
            m_stack->push(new AboutPage);
    });
    connect(actions.robotNetworks, &QAction::triggered, this,
            [this, home] { showRobotNetworksDialog(home, &m_robotNetworks); });
    connect(actions.licenses, &QAction::triggered, this, [this, home] { showLicensePage(home); });
    connect(actions.logViewer, &QAction::triggered, this, &ProgramWiring::showLogViewer);
    connect(home, &HomeScreen::deviceNotFoundHelpRequested, home, [home] { showDeviceNotFoundHelpDialog(home); });
    connect(home, &HomeScreen::copyAddressRequested, home,
            [](const QString &ip) { QGuiApplication::clipboard()->setText(ip); });
    connect(home, &HomeScreen::openInBrowserRequested, home,
            [](const QString &ip) { openInBrowser(webInterfaceUrl(ip)); });
}

void ProgramWiring::answerRobotChosen(HomeScreen *home, const RobotDevice &device)
{
    if (device.status() != RobotStatus::connectable) {
        postRobotBar(home, device.status());
        return;
    }
    // While the user confirms, the connection page prepares.
    prepareConnectionPage();
    const QPointer<ProgramWiring> self(this);
    showConnectDialog(
        home, device,
        [self](const RobotDevice &chosen) {
            if (self)
                self->addToHistory(chosen);
        },
        [self, name = device.name()](const QString &address, const QString &version) {
            if (self)
                self->openConnectionPage(address, version, name);
        });
}

void ProgramWiring::postRobotBar(HomeScreen *home, RobotStatus status)
{
    SnackBar bar;
    bar.text = status == RobotStatus::occupied ? S::current().deviceOccupied() : S::current().deviceUnavailable();
    bar.durationMs = robotMessageMsecs;
    SnackBarHost::post(home, bar);
}

void ProgramWiring::connectToTyped(const ManualAddress::Address &address)
{
    // Remembered as typed, in its canonical form, under the name of the
    // language of this moment; the field is empty next time.
    addToHistory(RobotDevice(S::current().manualDevice(), address.text(), RobotDevice::unknownVersion,
                              RobotStatus::connectable));
    m_typedAddress.clear();
    connectTo(address);
}

void ProgramWiring::connectToAddress(const QString &address)
{
    if (const std::optional<ManualAddress::Address> typed = ManualAddress::parse(address)) {
        connectTo(*typed);
        return;
    }
    // Nothing to ask: as a robot of unknown version.
    openConnectionPage(address, RobotDevice::unknownVersion);
}

void ProgramWiring::connectTo(const ManualAddress::Address &address)
{
    const QPointer<HomeScreen> home = m_home;
    const QString canonical = address.text();
    if (!home || !home->isMounted()) {
        // No list to wait on: as a robot of unknown version.
        openConnectionPage(canonical, RobotDevice::unknownVersion);
        return;
    }
    const QString host = address.hostText();

    // One question at a time: a newer request replaces an older one.
    delete m_recordQuery;
    auto *query = new RobotRecordQuery(
        RobotProbe::Options{m_collaborators.discovery.bindAddress, m_collaborators.discovery.probePort},
        m_collaborators.recordQuery, this);
    m_recordQuery = query;
    const auto finish = [this, home, query, canonical, host](const std::optional<RobotDevice> &record) {
        query->deleteLater();
        if (home)
            home->hideConnecting();
        answerRecord(canonical, host, record);
    };
    connect(query, &RobotRecordQuery::answered, this, [finish](const RobotDevice &robot) { finish(robot); });
    connect(query, &RobotRecordQuery::unanswered, this, [finish] { finish(std::nullopt); });

    LoggerManager().info(u"查询设备信息: "_s + host);
    home->showConnecting(canonical);
    query->ask(QHostAddress(address.ipv4));
}

void ProgramWiring::answerRecord(const QString &address, const QString &host, const std::optional<RobotDevice> &record)
{
    const LoggerManager logger;
    if (!record) {
        logger.info(u"设备未应答: "_s + host);
        openConnectionPage(address, RobotDevice::unknownVersion);
        return;
    }
    logger.info(u"设备信息: "_s + record->name() + u" ("_s + record->ip() + u") "_s + record->version() + u" "_s
                + RobotStatusText::value(record->status()));
    // As a row of the table with this record.
    if (record->status() == RobotStatus::connectable)
        openConnectionPage(address, record->version(), record->name());
    else if (m_home && m_home->isMounted())
        postRobotBar(m_home, record->status());
}

void ProgramWiring::showLicensePage(HomeScreen *home)
{
    whenFinished(home, AppVersionQuery::query(), [this, home](const Platform::AppVersion &version) {
        if (!home->isMounted())
            return;
        auto *page = new LicensePage(version.appName, version.versionWithBuild());
        // The language saved last is shown again on return.
        connect(page, &Page::closed, home, [home] {
            const std::optional<AppLocale> saved = SavedLocale::load();
            if (!saved)
                return;
            S::load(*saved);
            QEvent languageChange(QEvent::LanguageChange);
            QCoreApplication::sendEvent(home, &languageChange);
        });
        m_stack->push(page);
    });
}

bool ProgramWiring::isLogViewerAvailable() const
{
    return bool(m_collaborators.logViewerPage);
}

void ProgramWiring::showLogViewer()
{
    if (m_collaborators.logViewerPage)
        m_stack->push(m_collaborators.logViewerPage());
}

void ProgramWiring::addToHistory(const RobotDevice &device)
{
    m_history.add(device);
}

void ProgramWiring::prepareConnectionPage() const
{
    if (m_collaborators.connectionPages.prepare)
        m_collaborators.connectionPages.prepare();
}

Page *ProgramWiring::makeConnectionPage(const QString &url, const QString &version, const QString &robotName,
                                        RobotConnection **made)
{
    const ConnectionPages &pages = m_collaborators.connectionPages;
    if (!pages.make)
        return nullptr;
    // The connection first: its presence channel is answering while the
    // page and its web view are being made.
    std::unique_ptr<RobotConnection> connection;
    if (pages.holdsConnection) {
        RobotConnection::Options options;
        options.timings = m_collaborators.connectionTimings;
        options.presence = m_collaborators.presence;
        options.healthProbe =
            RobotProbe::Options{m_collaborators.discovery.bindAddress, m_collaborators.discovery.probePort};
        options.healthTimings = m_collaborators.healthTimings;
        connection.reset(RobotConnection::make({url, version, robotName}, options));
    }
    ConnectionPageRequest request;
    request.url = url;
    request.version = version;
    request.connection = connection.get();
    request.logViewerAvailable = isLogViewerAvailable();
    const QPointer<ProgramWiring> self(this);
    request.showLogViewer = [self] {
        if (self)
            self->showLogViewer();
    };
    Page *page = pages.make(request);
    if (page && connection && made)
        *made = connection.get();
    if (page && connection)
        connection.release();  // the page's now
    return page;
}

std::optional<QString> ProgramWiring::openRobotTab(const QString &address, const QString &url,
                                                   const QString &version, const QString &robotName)
{
    const QPointer<HomeScreen> home = m_home;
    const QPointer<RobotTabs> tabs = m_tabs;
    if (!home || !home->isMounted() || !tabs)
        return u"the robot list is not shown"_s;
    Page *page = nullptr;
    RobotConnection *connection = nullptr;
    try {
        page = makeConnectionPage(url, version, robotName, &connection);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    if (!page)
        return u"the connection page could not be made"_s;
    m_openRobots.open(address, robotName);
    const QString key = OpenRobots::keyOf(address);
    const int index = m_openRobots.indexOf(key);
    m_robotPages.insert(key, page);
    // Each robot's page has a stack of its own in its tab.
    auto *stack = new PageStack;
    tabs->addRobot(key, m_openRobots.at(index).title, stack);
    connect(page, &Page::closed, this, [this, key] { robotPageClosed(key); });
    // The tab's dot tells the robot's health.
    if (connection && connection->health()) {
        const auto showHealth = [tabs, key](const HealthNotice &notice) {
            if (tabs)
                tabs->setHealth(key, tabHealth(notice));
        };
        connect(connection->health(), &ConnectionHealth::noticeChanged, tabs, showHealth);
        showHealth(connection->health()->notice());
    }
    // The page asks to leave once none of its dialogs is open, and is taken
    // off its stack then.
    stack->removeWhenAsked(page);
    stack->push(page);
    tabs->showRobot(key);
    markOpenRobots();
    return std::nullopt;
}

void ProgramWiring::robotPageClosed(const QString &key)
{
    m_robotPages.remove(key);
    m_openRobots.close(key);
    markOpenRobots();
    if (!m_tabs)
        return;
    // The list comes back when the robot shown leaves, as Back to List
    // always did; why it left is shown there.
    if (m_tabs->currentKey() == key)
        m_tabs->showList();
    if (QWidget *stack = m_tabs->removeRobot(key))
        stack->deleteLater();
}

void ProgramWiring::leaveRobot(const QString &key)
{
    Page *page = m_robotPages.value(key);
    if (!page)
        return;
    // As its own Back to List: the page's rules log it and leave.
    if (auto *backToList = page->findChild<QAction *>(u"backToListAction"_s))
        backToList->trigger();
    else
        page->leave();
}

void ProgramWiring::markOpenRobots()
{
    if (!m_home)
        return;
    QSet<QString> hosts;
    for (const OpenRobots::Robot &robot : m_openRobots.robots())
        hosts.insert(robot.host);
    m_home->tableModel()->setOpenRobots(hosts);
}

void ProgramWiring::showTabsFull()
{
    SnackBar bar;
    bar.text = S::current().tabsFull(QString::number(m_openRobots.limit()));
    bar.icon = u"tab"_s;
    SnackBarHost::post(m_stack, bar);
}

void ProgramWiring::openConnectionPage(const QString &address, const QString &version, const QString &robotName)
{
    const QString key = OpenRobots::keyOf(address);
    if (m_tabs && m_openRobots.isOpen(key)) {
        m_tabs->showRobot(key);
        return;
    }
    if (m_openRobots.isFull()) {
        showTabsFull();
        return;
    }
    const QString url = webInterfaceUrl(address);
    const LoggerManager logger;
    logger.info(u"准备连接的设备地址："_s + filterAddress(url));
    prepareConnectionPage();
    const std::optional<QString> failure = openRobotTab(address, url, version, robotName);
    if (!failure)
        return;
    logger.error(u"WebView 打开失败: "_s + *failure);
    openInBrowser(url);
}
