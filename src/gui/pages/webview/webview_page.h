#pragma once

#include "core/connection/connection_page_rules.h"
#include "core/connection/robot_connection.h"
#include "core/presence/mqtt_manager.h"
#include "gui/widgets/page.h"

#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class ConnectionHealth;
class DownloadProgressBar;
class EngineDownloadRequests;
class IconButton;
class LoadingOverlay;
class PageDialogs;
class PageDownloads;
class PageScriptHost;
class QAction;
class PageTitleBar;
class QWebEngineView;
class RendererWatchdog;
class RobotWebPage;
class RobotHealthBanner;
class RobotWebProfile;
class SnackBarHost;
class TouchEmulation;
class WindowLifecycle;

using WebViewTimings = ConnectionTimings;

// The connection page: one robot controller's own web interface in a web
// view below a slim title bar, for the span of one connection. The page
// takes over its RobotConnection (the page's rules, its downloads, the
// presence channel and the robot's health, made by the program's wiring)
// and draws what they decide; GUI thread only.
//
// Order: the view is made when the page is entered, and the connection
// started after it; when the page is removed the connection closes, the
// engine's reports stop reaching the rules and downloads, and the view goes
// with the page.
//
// Leaving: the page never leaves by itself. When the connection's rules
// decide to leave, the page asks to (leaveRequested()) and its owner takes
// it off the stack. Leaving waits while the window is minimized or hidden
// (WindowLifecycle) and happens as soon as it is back.
//
// Page dialogs: the robot page's own dialogs are shown inside the page
// (PageDialogs), so that Back to List (also Alt+Home) and the window's
// close always work. Before it asks to leave, the page closes its open
// dialogs (answered as cancelled) and waits until the last dialog's call
// has returned into the engine: nothing of the page, its web view or its
// web page can be deleted while one of them is open. Back and Refresh
// close them first too.
//
// Failure: a load that does not finish is reloaded by the rules' watchdog;
// a renderer that stops responding is ended and the page reloaded; one
// that crashes is reloaded once. Downloads never move the view
// (EngineDownloadRequests answers the engine's requests for this page).
//
// The log viewer button only asks for the log viewer (logViewerRequested);
// the page does not open it.
class WebViewPage : public Page
{
    Q_OBJECT

public:
    using Timings = WebViewTimings;

    // The page of `connection`, which it takes over: started once the page
    // is shown, closed when it has left.
    explicit WebViewPage(RobotConnection *connection, QWidget *parent = nullptr);
    // The page of a connection to `url` made of these parts alone, without
    // the robot's health (tools, tests of other matters): `presence`, when
    // given, is already connecting (ConnectionPresence::start).
    WebViewPage(const QString &url, const QString &version, const Timings &timings = Timings(),
                MqttManager *presence = nullptr, QWidget *parent = nullptr);
    ~WebViewPage() override;

    // The connection's robot: its page's address and its version.
    const QString url;
    const QString version;

    // The page's state, for tests and tools.
    QWebEngineView *webView() const { return m_view; }
    RobotWebPage *webPage() const { return m_webPage; }
    bool isPageLoaded() const { return m_rules->isPageLoaded(); }
    double loadingProgress() const { return m_rules->loadingProgress(); }
    bool isHandlingError() const { return m_rules->isHandlingError(); }
    bool isDownloading() const;
    bool isAppActive() const { return m_rules->isAppActive(); }
    bool hasPendingPop() const { return m_rules->hasPendingPop(); }
    bool isLoadWatchdogRunning() const { return m_rules->isLoadWatchdogRunning(); }
    PageDownloads *downloads() const { return m_downloads; }
    DownloadProgressBar *downloadProgress() const { return m_downloadProgress; }
    bool emulatesTouch() const { return m_touchEmulation != nullptr; }
    LoadingOverlay *overlay() const { return m_overlay; }
    MqttManager *mqttManager() const { return m_connection->presence(); }
    RobotConnection *connection() const { return m_connection; }

    PageDialogs *dialogs() const { return m_dialogs; }
    PageScriptHost *scriptHost() const { return m_scriptHost; }
    // Back to List from the keyboard (Alt+Home), also while a page dialog
    // is open.
    static const QKeySequence backToListShortcut;

    // Whether the title bar offers the log viewer.
    void setLogViewerAvailable(bool available);

    ConnectionHealth *health() const { return m_connection->health(); }
    RobotHealthBanner *healthBanner() const { return m_healthBanner; }

Q_SIGNALS:
    // The log viewer button, pressed while the application is active.
    void logViewerRequested();

protected:
    void pageEntered() override;
    void pageRemoved() override;
    void retranslate() override;

private:
    PageTitleBar *buildTitleBar();
    void createWebView();

    // Asks the rules to leave: at once while the application is active,
    // otherwise as soon as it is again.
    void backToList();

    void redraw();
    // The rules decided to leave: once no page dialog is open (they are
    // closed first), the page asks to leave its stack.
    void leaveWhenSafe();
    // Runs `action` on the web page once no page dialog is open (they are
    // closed first); not once the page is leaving.
    void onWebPage(std::function<void()> action);

    RobotConnection *m_connection;
    ConnectionPageRules *m_rules;
    PageDownloads *m_downloads;
    RobotWebPage *m_webPage = nullptr;
    PageDialogs *m_dialogs = nullptr;
    PageScriptHost *m_scriptHost = nullptr;
    QPointer<SnackBarHost> m_bars;  // the window's, while the page is on it
    QAction *m_backToListAction = nullptr;
    bool m_leaving = false;

    PageTitleBar *m_titleBar = nullptr;
    IconButton *m_backToList = nullptr;
    IconButton *m_back = nullptr;
    IconButton *m_refresh = nullptr;
    IconButton *m_logViewer = nullptr;
    DownloadProgressBar *m_downloadProgress;
    RobotHealthBanner *m_healthBanner;
    QWidget *m_body;
    LoadingOverlay *m_overlay = nullptr;
    RobotWebProfile *m_profile = nullptr;
    EngineDownloadRequests *m_engineDownloads = nullptr;
    QWebEngineView *m_view = nullptr;
    TouchEmulation *m_touchEmulation = nullptr;
    RendererWatchdog *m_rendererWatchdog = nullptr;
    WindowLifecycle *m_lifecycle = nullptr;
};
