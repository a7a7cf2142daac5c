#pragma once

#include "core/connection/connection_page_rules.h"
#include "core/presence/mqtt_manager.h"
#include "gui/widgets/page.h"

#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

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
class RobotWebProfile;
class SnackBarHost;
class TouchEmulation;
class WindowLifecycle;

using WebViewTimings = ConnectionTimings;

// The connection page: one robot controller's own web interface in a web
// view below a slim title bar, for the span of one connection.
//
// While a page loads an overlay shows the progress and a watchdog reloads a
// page that does not finish within 10 seconds. The page leaves by itself,
// back to the robot list, when the robot interface shows one of its
// port-error pages ("/subPortError", "/reqPortError") or when a load fails
// because the robot cannot be reached (see LoadErrorKind). Leaving waits
// while the window is minimized or hidden (WindowLifecycle) and happens as
// soon as it is back.
// Navigation follows RobotWebPage's URL policy; robot data files are saved
// through FileUtils while the view stays where it is. Blob links are saved
// by the engine itself (EngineDownloadRequests answers the engine's
// requests for this page). A renderer that stops responding is ended and
// the page reloaded; one that crashes is reloaded once, and a second crash
// within a minute leaves the page.
//
// The robot page's own dialogs are shown inside the page (PageDialogs), so
// that Back to List (also Alt+Home) and the window's close always work.
// When the rules decide to leave, the page closes its open dialogs first
// (answered as cancelled) and leaves its stack once the last dialog's call
// has returned into the engine: nothing of the page, its web view or its web
// page is deleted while one of them is open. Back and Refresh close them
// first too.
//
// The page's load and leave rules live in ConnectionPageRules, its downloads
// in PageDownloads; this widget feeds them the web page's reports and the
// user's input, and draws what they decide. The page scripts and the bridge
// (PageScriptHost) hand the robot interface's calls to ScriptHandlers. The
// log viewer button only asks for the log viewer (logViewerRequested); the
// program's wiring opens it and says whether the button is offered.
//
// Every step is logged through LoggerManager with fixed Chinese texts.
class WebViewPage : public Page
{
    Q_OBJECT

public:
    using Timings = WebViewTimings;

    // `url`: the robot interface's address with its language parameter;
    // `version`: the robot's software version as discovery reported it;
    // `presence`: the connection's presence channel, already connecting
    // (ConnectionPresence::start); the page takes it over and closes it at
    // its exit. A page given none (tools, tests of other matters) has none.
    WebViewPage(const QString &url, const QString &version, const Timings &timings = Timings(),
                MqttManager *presence = nullptr, QWidget *parent = nullptr);
    ~WebViewPage() override;

    const QString url;
    const QString version;

    // The page's state, for tests and tools.
    QWebEngineView *webView() const { return m_view; }
    RobotWebPage *webPage() const { return _webviewController; }
    bool isWebViewReady() const { return _isWebViewReady; }
    bool isPageLoaded() const { return m_rules->isPageLoaded(); }
    double loadingProgress() const { return m_rules->loadingProgress(); }
    bool isHandlingError() const { return m_rules->isHandlingError(); }
    bool isDownloading() const;
    bool isAppActive() const { return m_rules->isAppActive(); }
    bool hasPendingPop() const { return m_rules->hasPendingPop(); }
    bool isLoadWatchdogRunning() const { return m_rules->isLoadWatchdogRunning(); }
    ConnectionPageRules *rules() const { return m_rules; }
    PageDownloads *downloads() const { return m_downloads; }
    DownloadProgressBar *downloadProgress() const { return m_downloadProgress; }
    bool emulatesTouch() const { return m_touchEmulation != nullptr; }
    LoadingOverlay *overlay() const { return m_overlay; }
    MqttManager *mqttManager() const { return _mqttManager; }

    PageDialogs *dialogs() const { return m_dialogs; }
    PageScriptHost *scriptHost() const { return m_scriptHost; }
    bool isPageDialogOpen() const;
    // Back to List from the keyboard (Alt+Home), also while a page dialog
    // is open.
    static const QKeySequence backToListShortcut;

    // Whether the title bar offers the log viewer.
    void setLogViewerAvailable(bool available);

Q_SIGNALS:
    // The log viewer button, pressed while the application is active.
    void logViewerRequested();

protected:
    void pageEntered() override;
    void pageRemoved() override;
    void retranslate() override;

private:
    void _initializeWebView();
    PageTitleBar *_buildWindowsAppBar();
    void createWebView();
    void onWebViewCreated();

    // Leaves at once while the application is active, otherwise as soon as
    // it is again; `message` is shown as a "warning" bar at once either way.
    void _handleNavigatorPop(const std::optional<QString> &message = std::nullopt);

    void redraw();
    // The rules decided to leave: once no page dialog is open (they are
    // closed first), the page leaves its stack.
    void leaveWhenSafe();
    // Runs `action` on the web page once no page dialog is open (they are
    // closed first); not once the page is leaving.
    void onWebPage(std::function<void()> action);

    ConnectionPageRules *m_rules;
    PageDownloads *m_downloads;
    RobotWebPage *_webviewController = nullptr;
    PageDialogs *m_dialogs = nullptr;
    PageScriptHost *m_scriptHost = nullptr;
    QPointer<SnackBarHost> m_bars;  // the window's, while the page is on it
    QAction *m_backToListAction = nullptr;
    bool m_leaving = false;
    bool _isWebViewReady = false;
    MqttManager *_mqttManager = nullptr;  // the presence channel, handed in at construction

    PageTitleBar *m_titleBar = nullptr;
    IconButton *m_backToList = nullptr;
    IconButton *m_back = nullptr;
    IconButton *m_refresh = nullptr;
    IconButton *m_logViewer = nullptr;
    DownloadProgressBar *m_downloadProgress;
    QWidget *m_body;
    LoadingOverlay *m_overlay = nullptr;
    RobotWebProfile *m_profile = nullptr;
    EngineDownloadRequests *m_engineDownloads = nullptr;
    QWebEngineView *m_view = nullptr;
    TouchEmulation *m_touchEmulation = nullptr;
    RendererWatchdog *m_rendererWatchdog = nullptr;
    WindowLifecycle *m_lifecycle = nullptr;
};
