#pragma once

#include "core/connection/connection_timings.h"
#include "core/connection/history_store.h"
#include "core/connection/open_robots.h"
#include "core/connection/manual_address.h"
#include "core/connection/robot_connection.h"
#include "core/device/device_manager.h"
#include "core/device/robot_network_store.h"
#include "core/device/robot_record_query.h"
#include "core/presence/mqtt_manager.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class HomeScreen;
class Page;
class PageStack;
class RobotTabs;
class SplashScreen;

// What one connection page is made from.
struct ConnectionPageRequest
{
    // The robot interface's address with its language parameter.
    QString url;
    // The robot's software version (RobotDevice::unknownVersion when not known).
    QString version;
    // The connection, made by the wiring for pages that hold one
    // (ConnectionPages::holdsConnection); the page made takes it over.
    RobotConnection *connection = nullptr;
    // Whether the page may offer the log viewer, and how it asks for it.
    bool logViewerAvailable = false;
    std::function<void()> showLogViewer;
};

// One kind of connection page: the robot's web interface in a web view
// (webViewPages(), gui/pages/webview/webview_pages.h) or the notice of a
// build without one (robotPageNotices(), gui/pages/robot_page_notice.h).
struct ConnectionPages
{
    // Makes the page for one connection; may throw (the wiring then logs the
    // reason and hands the address to the system browser).
    std::function<Page *(const ConnectionPageRequest &request)> make;
    // The user is about to connect (a robot chosen, an address being
    // entered): what the page needs may be made meanwhile. May be unset.
    std::function<void()> prepare;
    // Whether the page holds the robot's connection (RobotConnection: its
    // rules, downloads, presence channel and health), which the wiring then
    // makes for it.
    bool holdsConnection = false;
};

// What the program is made of, handed to the wiring. The defaults are the
// product's, but for the connection pages, which the program (src/app) and
// the tests and tools that open them choose; tests and tools put in their
// own (loopback discovery, their broker's port, shorter timings).
struct ProgramCollaborators
{
    // How the home screens' discovery services look for robots; the record
    // of an address connected to by hand is asked the same way (the same
    // bind address and probe port), by unicast.
    DiscoveryOptions discovery;
    // How long that record is waited for.
    RecordQueryTimings recordQuery;
    // Makes the presence channel of each connection, started as the
    // connection is made, just before its page.
    PresenceFactory presence = MqttManager::factory();
    // The connection page's timers.
    ConnectionTimings connectionTimings;
    // How often the robot of an open page is asked whether it is there.
    HealthTimings healthTimings;
    // Makes the connection pages, each handed its connection (made by the
    // wiring from the options above, for pages that hold one); unset, no
    // page can be made (the address goes to the system browser).
    ConnectionPages connectionPages;
    // Makes the log viewer page; unset, the program offers no log viewer.
    // The application root (MainWindow) puts in the product's when it is
    // given none.
    std::function<Page *()> logViewerPage;
    // The language switch (the application root's).
    std::function<void()> toggleLanguage;
};

// What the program does when the user acts, in one place. Screens and pages
// draw, and offer their commands as actions or emit requests; every one is
// answered here.
//
//   who asks                    request                      answer
//   --------------------------  ---------------------------  -----------------------------------------
//   SplashScreen                finished (2 s, on top)       the robot tabs take its place, the home
//                                                            screen in their first tab (RobotTabs)
//   HomeScreen                  entered                      the history and the robot networks are
//                                                            loaded, discovery starts
//   HomeScreen                  removed                      discovery stops
//   RobotTabs                   currentChanged(robot)        the list shown: discovery runs; a robot
//                                                            shown: discovery pauses. The window's
//                                                            title names the robot shown
//   RobotTabs                   closeRequested(robot)        that robot's page leaves as by its Back
//                                                            to List (its "CobotClient/Exited", its
//                                                            downloads' rule, its log lines)
//   HomeScreen                  connectRequested(robot)      connectable: confirmation dialog (meanwhile
//                                                            the connection pages prepare, e.g. the web
//                                                            view's OpenGL context is made in the
//                                                            background: ConnectionPages::prepare);
//                                                            occupied / unavailable: a 1-second bar
//                                                            ("deviceOccupied" / "deviceUnavailable")
//   confirmation dialog         Confirm                      addToHistory(robot), then
//                                                            openConnectionPage(robot's address, version)
//   HomeScreen                  manualConnection action      manual-connection dialog with the text kept
//                                                            from last time (the pages prepare as
//                                                            above); its Connect hands over the parsed
//                                                            address: connectToTyped(it) adds the
//                                                            "Manual Add" record in canonical form,
//                                                            clears the kept text and connects
//   HomeScreen                  history action               history dialog (the pages prepare as above);
//                                                            a row: connectToAddress(its
//                                                            address); Clear History empties the
//                                                            history and its stored form
//   connectToAddress(address)   -                            asks the address for its robot's record
//                                                            (RobotRecordQuery: the discovery probe by
//                                                            unicast, at most RecordQueryTimings::wait);
//                                                            meanwhile the home screen takes no input and
//                                                            shows "Connecting to: " + address. The record
//                                                            is met like a row of the table: connectable:
//                                                            openConnectionPage(address, its version); occupied
//                                                            / unavailable: the table's 1-second bar. No
//                                                            answer: openConnectionPage(address, "v0.0.0.0")
//   HomeScreen                  robotNetworks action         the robot-networks dialog; each change it
//                                                            makes is stored (RobotNetworkStore) and
//                                                            asked by the discovery service at once
//   HomeScreen                  language action              the root's language switch
//   HomeScreen                  help action                  HelpPage over the tabs
//   HomeScreen                  about action                 AboutPage over the tabs
//   HomeScreen                  licenses action              LicensePage (name, version.build) once the
//                                                            version is known; when it closes, the saved
//                                                            language is loaded again
//   HomeScreen                  logViewer action             showLogViewer() (the action is visible
//                                                            only when the program has a log viewer)
//   HomeScreen                  deviceNotFoundHelpRequested  the "Robot Not Found" help dialog
//   HomeScreen                  copyAddressRequested(ip)     the address to the clipboard
//   HomeScreen                  openInBrowserRequested(ip)   its web interface (in the language shown)
//                                                            in the system browser
//   openConnectionPage(address, -                            a robot open already: its tab is shown.
//     version, name)                                         Eight open: a bar asks the user to close
//                                                            one first ("tabsFull"). Otherwise logs the
//                                                            address, makes the connection
//                                                            (RobotConnection: its rules, downloads,
//                                                            presence channel, started at once, and the
//                                                            robot's health probes) and opens its page
//                                                            (ConnectionPages::make) in a tab of its
//                                                            own, shown and named by the robot; the
//                                                            robot is marked open in the list; when
//                                                            that page closes, its tab goes (the list is
//                                                            shown when it was the tab shown).
//                                                            A page that cannot be made: logged, the
//                                                            address goes to the system browser
//   connection page             showLogViewer (its request)  showLogViewer() (its button is shown only
//                                                            when the program has a log viewer)
//   connection page             leaveRequested (its          the page is taken off its tab's stack
//                               connection's rules: Back to  (PageStack::removeWhenAsked) and deleted
//                               List, Back on the first      from the event loop; the page asks only
//                               page, the robot's refusal,   once none of its dialogs is open, so no
//                               errors, a second renderer    nested event loop returns into a page that
//                               crash)                       has gone; its closing takes its tab away
//                                                            (above)
//   the connection's health     noticeChanged                drawn in the page's title bar (not
//                                                            answering, answering again with Reload,
//                                                            occupied by another client, presence
//                                                            lost and reconnecting) and as the dot of
//                                                            the robot's tab; nothing else
//
// Lives on the GUI thread, as long as the page stack it serves.
class ProgramWiring : public QObject
{
    Q_OBJECT

public:
    // How long the bar about an occupied or unavailable robot stays.
    static constexpr int robotMessageMsecs = 1000;

    ProgramWiring(PageStack *stack, ProgramCollaborators collaborators, QObject *parent = nullptr);
    ~ProgramWiring() override;

    // Pushes the start-up screen.
    SplashScreen *showSplashScreen();
    // Puts the robot tabs, with a home screen (its own discovery service)
    // in their list tab, in the place of the top page (on an empty stack:
    // pushes them). Returns the home screen.
    HomeScreen *showHomeScreen();
    // The robot tabs made last, and the robots open in them.
    RobotTabs *tabs() const;
    const OpenRobots &openRobots() const { return m_openRobots; }
    // The connection page of the robot with `key` (OpenRobots::keyOf()).
    Page *robotPage(const QString &key) const;

    HistoryStore &history() { return m_history; }
    // The robot networks every home screen's discovery service asks.
    RobotNetworkStore &robotNetworks() { return m_robotNetworks; }

    // Remembers `device` at the front of the connection history. Public: the
    // confirmation's Confirm and the manual dialog's Connect come here, and
    // so do the tests and the screenshot tool that connect without a dialog.
    void addToHistory(const RobotDevice &device);
    // Connects to `address` (an IPv4 address, with or without a port, or an
    // "http://" address): a robot open already is shown in its tab; with
    // OpenRobots::defaultLimit open, a bar asks the user to close one first.
    // Otherwise logs "准备连接的设备地址：" + the web-interface URL (in the
    // language shown now), starts the connection's presence channel and
    // opens the connection page with the URL, `version` and that channel in
    // a tab of its own, shown (discovery pauses while it is). When the page
    // cannot be opened: logs "WebView 打开失败: " + the reason and hands the
    // URL to the system browser when the platform can open it.
    // `robotName` names the robot's tab (its address when empty). Public: the
    // entry point of every connection above, and of the tests, benchmarks
    // and the screenshot tool that open a robot without the home screen.
    void openConnectionPage(const QString &address, const QString &version, const QString &robotName = QString());

    // Whether the program has a log viewer (ProgramCollaborators::logViewerPage).
    bool isLogViewerAvailable() const;
    // Opens the log viewer over the top page; nothing when there is none.
    void showLogViewer();

    // Connects to an address the user gave by hand or chose in the history,
    // whose robot's version and status are not known: `address` in its
    // canonical form (ManualAddress; "10.0.0.010" is 10.0.0.10) is asked for
    // its robot's record first; the question and its answer (or silence) are
    // logged. An address that is not four decimal parts (with an optional
    // port) cannot be asked and is opened as it is.
    void connectToAddress(const QString &address);
    // The manual dialog's Connect: the typed address goes to the front of
    // the history as a "Manual Add" record (named in the language shown now,
    // version "v0.0.0.0", connectable), the field's kept text is cleared,
    // and the address is connected to as above.
    void connectToTyped(const ManualAddress::Address &address);
    // The text of the manual dialog's field, kept between openings.
    const QString &typedAddress() const { return m_typedAddress; }

private:
    void wireHomeScreen(HomeScreen *home, DeviceManager *discovery);
    // Asks `address` for its robot's record, then meets it (answerRecord).
    void connectTo(const ManualAddress::Address &address);
    void answerRobotChosen(HomeScreen *home, const RobotDevice &device);
    // The table's 1-second bar about a robot that is occupied or unavailable.
    void postRobotBar(HomeScreen *home, RobotStatus status);
    // Meets the record `host` gave for a connection to `address` (or its
    // silence) as a row of the table.
    void answerRecord(const QString &address, const QString &host, const std::optional<RobotDevice> &record);
    void showLicensePage(HomeScreen *home);
    void prepareConnectionPage() const;
    // The page, and in `made` its connection when the page holds one.
    Page *makeConnectionPage(const QString &url, const QString &version, const QString &robotName,
                             RobotConnection **made = nullptr);
    // Opens the connection page in a tab of its own; the reason it could
    // not, if it could not.
    std::optional<QString> openRobotTab(const QString &address, const QString &url, const QString &version,
                                        const QString &robotName);
    void wireTabs(RobotTabs *tabs, HomeScreen *home);
    // The robot's page has closed: its tab goes.
    void robotPageClosed(const QString &key);
    // The user asks to leave the robot with `key`.
    void leaveRobot(const QString &key);
    void markOpenRobots();
    void showTabsFull();

    PageStack *m_stack;
    const ProgramCollaborators m_collaborators;
    HistoryStore m_history;
    RobotNetworkStore m_robotNetworks;
    // The home screen made last, and its discovery service (made here and
    // owned by it); the connections start from it.
    QPointer<HomeScreen> m_home;
    QPointer<DeviceManager> m_discovery;
    QString m_typedAddress;
    QPointer<RobotTabs> m_tabs;
    OpenRobots m_openRobots;
    // Each open robot's connection page, by its key.
    QHash<QString, QPointer<Page>> m_robotPages;
    // The record question of the connection being prepared, if any.
    QPointer<RobotRecordQuery> m_recordQuery;
};
