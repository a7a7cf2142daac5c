#pragma once

#include "core/connection/connection_page_rules.h"
#include "gui/widgets/page.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class DownloadProgressBar;
class IconButton;
class LoadingOverlay;
class MqttManager;
class PageTitleBar;
class QWebEngineDownloadRequest;
class QWebEngineView;
class RendererWatchdog;
class RobotWebPage;
class RobotWebProfile;
class TouchEmulation;

using WebViewTimings = ConnectionTimings;

// The connection page: one robot controller's own web interface in a web
// view below a slim title bar, for the span of one connection.
//
// While a page loads an overlay shows the progress and a watchdog reloads a
// page that does not finish within 10 seconds. The page leaves by itself,
// back to the robot list, when the robot interface shows one of its
// port-error pages ("/subPortError", "/reqPortError") or when a load fails
// because the robot cannot be reached (see LoadErrorKind). Leaving waits
// while the application is not active and happens as soon as it is again.
// Navigation follows RobotWebPage's URL policy; robot data files are saved
// through FileUtils while the view stays where it is. A renderer that stops
// responding is ended and the page reloaded.
//
// The page's state and decisions live in ConnectionPageRules; this widget
// feeds it the web page's reports and the user's input, and draws what it
// decides. The page scripts and the bridge (PageScriptHost) hand the robot
// interface's downloads to the rules' script handlers.
//
// Every step is logged through LoggerManager with fixed Chinese texts.
class WebViewPage : public Page
{
    Q_OBJECT

public:
    using Timings = WebViewTimings;

    // `url`: the robot interface's address with its language parameter;
    // `version`: the robot's software version as discovery reported it.
    WebViewPage(const QString &url, const QString &version, const Timings &timings = Timings(),
                QWidget *parent = nullptr);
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
    bool isDownloading() const { return m_rules->isDownloading(); }
    bool isAppActive() const { return m_rules->isAppActive(); }
    bool hasPendingPop() const { return m_rules->hasPendingPop(); }
    bool isLoadWatchdogRunning() const { return m_rules->isLoadWatchdogRunning(); }
    ConnectionPageRules *rules() const { return m_rules; }
    DownloadProgressBar *downloadProgress() const { return m_downloadProgress; }
    bool emulatesTouch() const { return m_touchEmulation != nullptr; }
    LoadingOverlay *overlay() const { return m_overlay; }
    MqttManager *mqttManager() const { return _mqttManager; }

protected:
    void pageEntered() override;
    void pageRemoved() override;
    void retranslate() override;

private:
    void _initializeWebView();
    PageTitleBar *_buildWindowsAppBar();
    void createWebView();
    void onWebViewCreated();
    void onDownloadStarting(QWebEngineDownloadRequest *download);

    // Leaves at once while the application is active, otherwise as soon as
    // it is again; `message` is shown as a "warning" bar at once either way.
    void _handleNavigatorPop(const std::optional<QString> &message = std::nullopt);
    // Opens the log viewer ("/logViewer") while the application is active.
    void _handleNavigatorPopTo();

    void redraw();

    ConnectionPageRules *m_rules;
    RobotWebPage *_webviewController = nullptr;
    bool _isWebViewReady = false;
    MqttManager *_mqttManager = nullptr;  // the presence channel, created at entry

    PageTitleBar *m_titleBar = nullptr;
    IconButton *m_backToList = nullptr;
    IconButton *m_back = nullptr;
    IconButton *m_refresh = nullptr;
    IconButton *m_logViewer = nullptr;
    DownloadProgressBar *m_downloadProgress;
    QWidget *m_body;
    LoadingOverlay *m_overlay = nullptr;
    RobotWebProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
    TouchEmulation *m_touchEmulation = nullptr;
    RendererWatchdog *m_rendererWatchdog = nullptr;
};
