#pragma once

#include "gui/widgets/page.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class IconButton;
class LoadingOverlay;
class MqttManager;
class PageTitleBar;
class QTimer;
class QWebEngineDownloadRequest;
class QWebEngineView;
class RendererWatchdog;
class RobotWebPage;
class RobotWebProfile;
class TouchEmulation;

// Durations of the connection page's timers; tests shorten them.
struct WebViewTimings
{
    int loadTimeoutMs = 10000;      // load watchdog
    int errorWindowMs = 2000;       // further load errors ignored
    int downloadSettleMs = 500;     // `_isDownloading` stays set after a download
    int rendererPingMs = 5000;      // renderer watchdog: ping interval
    int rendererDeadlineMs = 15000; // renderer watchdog: no answer for this long
};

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
    bool isPageLoaded() const { return _isPageLoaded; }
    double loadingProgress() const { return _loadingProgress; }
    bool isHandlingError() const { return _isHandlingError; }
    bool isDownloading() const { return _isDownloading; }
    bool isAppActive() const { return _isAppActive; }
    bool hasPendingPop() const { return _hasPendingPop; }
    bool isLoadWatchdogRunning() const;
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

    // Web view hooks.
    void onLoadStart(const QUrl &address);
    void onProgressChanged(int percent);
    void onLoadStop(const QUrl &address);
    void onLoadCancelled(const QUrl &address);
    void onReceivedError(const QUrl &address, int netError, const QString &description);
    void onRenderProcessUnresponsive();
    void onDownloadStarting(QWebEngineDownloadRequest *download);
    void downloadRobotDataFile(const QUrl &address);

    void onLoadTimeout();
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // Leaves at once while the application is active, otherwise as soon as
    // it is again; `message` is shown as a "warning" bar at once either way.
    void _handleNavigatorPop(const std::optional<QString> &message = std::nullopt);
    // Opens the log viewer ("/logViewer") while the application is active.
    void _handleNavigatorPopTo();
    // A message bar for 2 seconds; `type` is "info", "success", "warning" or
    // "error" (anything else looks like "info").
    void _showSnackBar(const QString &message, const QString &type);

    void redraw();

    const Timings m_timings;

    // The state of the connection.
    RobotWebPage *_webviewController = nullptr;
    bool _isWebViewReady = false;
    bool _isPageLoaded = false;
    double _loadingProgress = 0.0;
    bool _isHandlingError = false;
    QTimer *_loadTimeoutTimer;
    bool _isDownloading = false;
    bool _isAppActive = true;
    bool _hasPendingPop = false;
    MqttManager *_mqttManager = nullptr;  // the presence channel, created at entry

    // What a load start changed, put back when that navigation is cancelled.
    bool m_loadedBeforeStart = false;
    double m_progressBeforeStart = 0.0;

    PageTitleBar *m_titleBar = nullptr;
    IconButton *m_backToList = nullptr;
    IconButton *m_back = nullptr;
    IconButton *m_refresh = nullptr;
    IconButton *m_logViewer = nullptr;
    QWidget *m_body;
    LoadingOverlay *m_overlay = nullptr;
    RobotWebProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
    TouchEmulation *m_touchEmulation = nullptr;
    RendererWatchdog *m_rendererWatchdog = nullptr;
};
