#include "gui/pages/webview/webview_page.h"

#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/presence/mqtt_manager.h"
#include "core/presence/random_utils.h"
#include "core/utils/download_exception.h"
#include "core/utils/file_utils.h"
#include "core/utils/version.h"
#include "gui/pages/webview/load_error_kind.h"
#include "gui/pages/webview/loading_overlay.h"
#include "gui/pages/webview/renderer_watchdog.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/robot_web_profile.h"
#include "gui/pages/webview/touch_emulation.h"
#include "gui/pages/webview/zoom_blocker.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/page_title_bar.h"
#include "gui/widgets/snack_bar.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The failed request in text form, as the load-error lines show it.
QString requestText(const QUrl &address)
{
    return u"Request(url: "_s + address.toString() + u", isForMainFrame: true)"_s;
}

// The message bar of `_showSnackBar`: the background and icon of its type,
// the icon in white, shown for 2 seconds.
SnackBar snackBarOf(const QString &message, const QString &type)
{
    SnackBar bar;
    bar.text = message;
    bar.foreground = Qt::white;
    bar.durationMs = 2000;
    if (type == u"success") {
        bar.background = QColor(0x43, 0xA0, 0x47);  // green 600
        bar.icon = u"check_circle"_s;
    } else if (type == u"warning") {
        bar.background = QColor(0xF9, 0xA8, 0x25);  // yellow 800
        bar.icon = u"warning"_s;
    } else if (type == u"error") {
        bar.background = QColor(0xE5, 0x39, 0x35);  // red 600
        bar.icon = u"error"_s;
    } else {
        bar.background = Qt::black;
        bar.icon = u"info"_s;
    }
    return bar;
}

// The name a change of the application's state is logged with.
QString lifecycleStateName(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return u"resumed"_s;
    case Qt::ApplicationInactive:
        return u"inactive"_s;
    case Qt::ApplicationHidden:
        return u"hidden"_s;
    case Qt::ApplicationSuspended:
        return u"paused"_s;
    }
    return u"detached"_s;
}

bool isPortErrorPage(const QUrl &address)
{
    const QString path = address.path();
    return path.endsWith(u"/subPortError"_s) || path.endsWith(u"/reqPortError"_s);
}

IconButton *titleButton(const QString &icon, const QString &objectName, QWidget *parent)
{
    auto *button = new IconButton(icon, parent);
    button->setIconSize(24);
    button->setObjectName(objectName);
    return button;
}

} // namespace

WebViewPage::WebViewPage(const QString &url, const QString &version, const Timings &timings, QWidget *parent)
    : Page(parent)
    , url(url)
    , version(version)
    , m_timings(timings)
    , _loadTimeoutTimer(new QTimer(this))
    , m_body(new QWidget(this))
{
    setObjectName(u"webViewPage"_s);
    _loadTimeoutTimer->setSingleShot(true);
    _loadTimeoutTimer->setInterval(m_timings.loadTimeoutMs);
    connect(_loadTimeoutTimer, &QTimer::timeout, this, &WebViewPage::onLoadTimeout);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = _buildWindowsAppBar();
    layout->addWidget(m_titleBar);
    layout->addWidget(m_body, 1);
    // The web view and the overlay share one cell; the overlay is on top.
    auto *body = new QGridLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    m_overlay = new LoadingOverlay(m_body);
    body->addWidget(m_overlay, 0, 0);
    retranslate();
}

WebViewPage::~WebViewPage()
{
    // The view lets go of the page, and the page of the profile, before the
    // profile (shared, see RobotWebProfile::acquire) may go.
    delete m_view;
    delete _webviewController;
}

PageTitleBar *WebViewPage::_buildWindowsAppBar()
{
    auto *bar = new PageTitleBar(this);
    m_backToList = titleButton(u"exit_to_app"_s, u"backToListButton"_s, bar);
    m_back = titleButton(u"arrow_back"_s, u"backButton"_s, bar);
    m_refresh = titleButton(u"refresh"_s, u"refreshButton"_s, bar);
    m_logViewer = titleButton(u"description"_s, u"logViewerButton"_s, bar);
    bar->setLeading(m_backToList);
    bar->addAction(m_back);
    bar->addAction(m_refresh);
    auto *gap = new QWidget(bar);
    gap->setFixedWidth(10);
    bar->addAction(gap);
    bar->addAction(m_logViewer);

    connect(m_backToList, &IconButton::clicked, this, [this] {
        LoggerManager().info(u"用户点击退出按钮，退出到搜索页"_s);
        _handleNavigatorPop();
    });
    connect(m_back, &IconButton::clicked, this, [this] {
        if (_webviewController && _webviewController->history()->canGoBack()) {
            _webviewController->triggerAction(QWebEnginePage::Back);
            LoggerManager().info(u"用户点击后退按钮"_s);
        } else {
            _handleNavigatorPop();
            LoggerManager().info(u"用户点击后退按钮，退出当前页面"_s);
        }
    });
    connect(m_refresh, &IconButton::clicked, this, [this] {
        LoggerManager().info(u"用户点击刷新按钮"_s);
        if (_webviewController)
            _webviewController->reloadPage();
    });
    connect(m_logViewer, &IconButton::clicked, this, [this] {
        LoggerManager().info(u"用户查看日志"_s);
        _handleNavigatorPopTo();
    });
    return bar;
}

void WebViewPage::retranslate()
{
    m_backToList->setToolTip(S::current().backToList());
    m_back->setToolTip(S::current().back());
    m_refresh->setToolTip(S::current().refresh());
    m_logViewer->setToolTip(S::current().logViewer());
}

void WebViewPage::pageEntered()
{
    const LoggerManager logger;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &WebViewPage::didChangeAppLifecycleState);
    logger.info(u"进入连接页面"_s);
    _initializeWebView();
    // The presence channel of this connection; nothing is sent yet.
    logger.info(u"初始化MQTT客户端"_s);
    const QString clientId = RandomUtils::getRandomString();
    _mqttManager = new MqttManager(QUrl(url).host(), clientId, this);
    logger.info(u"MQTT 客户端初始化成功，客户端ID: "_s + clientId);
    createWebView();
}

void WebViewPage::_initializeWebView()
{
    _isWebViewReady = true;
    redraw();
    LoggerManager().info(u"WebView 初始化完成"_s);
}

void WebViewPage::createWebView()
{
    m_profile = RobotWebProfile::acquire(this);
    // Answered inside the handler: the engine saves nothing itself.
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &WebViewPage::onDownloadStarting);
    _webviewController = new RobotWebPage(m_profile, this);
    m_view = new QWebEngineView(m_body);
    m_view->setObjectName(u"robotWebView"_s);
    m_view->setPage(_webviewController);
    new ZoomBlocker(m_view);
    static_cast<QGridLayout *>(m_body->layout())->addWidget(m_view, 0, 0);
    m_overlay->raise();

    RobotWebPage *page = _webviewController;
    connect(page, &RobotWebPage::pageLoadStarted, this, &WebViewPage::onLoadStart);
    connect(page, &RobotWebPage::pageLoadProgress, this, &WebViewPage::onProgressChanged);
    connect(page, &RobotWebPage::pageLoadStopped, this, &WebViewPage::onLoadStop);
    connect(page, &RobotWebPage::pageLoadCancelled, this, &WebViewPage::onLoadCancelled);
    connect(page, &RobotWebPage::pageLoadFailed, this, &WebViewPage::onReceivedError);
    connect(page, &RobotWebPage::robotDataFileRequested, this, &WebViewPage::downloadRobotDataFile);

    m_rendererWatchdog =
        new RendererWatchdog(page, m_timings.rendererPingMs, m_timings.rendererDeadlineMs, this);
    connect(m_rendererWatchdog, &RendererWatchdog::unresponsive, this, &WebViewPage::onRenderProcessUnresponsive);
    connect(m_rendererWatchdog, &RendererWatchdog::rendererTerminated, this, [this] {
        if (isMounted())
            _webviewController->reloadPage();
    });

    onWebViewCreated();
    page->load(QUrl(url));
    m_rendererWatchdog->start();
}

void WebViewPage::onWebViewCreated()
{
    // Robot interfaces before 7.5.0 are made for the controller's touch
    // panel: the mouse reaches them as touch input.
    if (Version::parse(version) < Version({u"7"_s, u"5"_s, u"0"_s}))
        m_touchEmulation = new TouchEmulation(m_view);
    // The script handlers ("consoleLog", "downloadFile",
    // "blobToBase64Handler", "blobDownloadFailed") are registered here, once
    // they exist.

    // The presence channel connects in the background; the page works the
    // same whether it does or not. A refusal of this client leaves the page
    // (when the application is active again, if it is not).
    LoggerManager().info(u"WebView 创建完成，开始连接 MQTT"_s);
    _mqttManager->connect();
    _mqttManager->onConnectRejected = [this](const QString &) {
        if (!isMounted())
            return;
        LoggerManager().info(u"收到 ConnectRejected 消息，退出当前界面"_s);
        _handleNavigatorPop();
    };
}

void WebViewPage::pageRemoved()
{
    LoggerManager().info(u"离开连接页面"_s);
    disconnect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &WebViewPage::didChangeAppLifecycleState);
    _loadTimeoutTimer->stop();
    // Announces the departure and closes the presence channel.
    if (_mqttManager)
        _mqttManager->disconnect();
    if (m_rendererWatchdog)
        m_rendererWatchdog->stop();
    if (_webviewController) {
        // Nothing the engine still reports reaches a page that has left.
        _webviewController->disconnect(this);
        m_profile->disconnect(this);
        _webviewController->triggerAction(QWebEnginePage::Stop);
    }
}

bool WebViewPage::isLoadWatchdogRunning() const
{
    return _loadTimeoutTimer->isActive();
}

void WebViewPage::redraw()
{
    m_overlay->setProgress(_loadingProgress);
    m_overlay->setVisible(!_isPageLoaded);
    if (!_isPageLoaded)
        m_overlay->raise();
}

void WebViewPage::onLoadStart(const QUrl &address)
{
    LoggerManager().info(u"开始加载页面: "_s + RobotWebPage::addressText(address));
    m_loadedBeforeStart = _isPageLoaded;
    m_progressBeforeStart = _loadingProgress;
    _isPageLoaded = false;
    _loadingProgress = 0;
    redraw();
    _loadTimeoutTimer->start();
}

void WebViewPage::onLoadTimeout()
{
    if (!isMounted() || _isPageLoaded)
        return;
    LoggerManager().warning(u"WebView 加载超时，尝试刷新页面"_s);
    // The reload is a new load start with a new watchdog.
    _webviewController->reloadPage();
}

void WebViewPage::onProgressChanged(int percent)
{
    LoggerManager().debug(u"页面加载进度: "_s + QString::number(percent) + u"%"_s);
    _loadingProgress = percent / 100.0;
    redraw();
}

void WebViewPage::onLoadStop(const QUrl &address)
{
    const LoggerManager logger;
    logger.info(u"页面加载完成: "_s + RobotWebPage::addressText(address));
    _isPageLoaded = true;
    redraw();
    _loadTimeoutTimer->stop();
    // The frame injector runs here, at every load stop, once the page
    // scripts exist.
    if (!address.isEmpty() && isPortErrorPage(address)) {
        const QString path = address.path();
        logger.error(u"检测到错误页面: "_s + path);
        _handleNavigatorPop(S::current().connectionInterruptedError(path));
    }
}

void WebViewPage::onLoadCancelled(const QUrl &)
{
    // A navigation that became a download or was stopped: the page shows
    // what it showed before that navigation started.
    _isPageLoaded = m_loadedBeforeStart;
    _loadingProgress = m_progressBeforeStart;
    redraw();
    if (_isPageLoaded)
        _loadTimeoutTimer->stop();
}

void WebViewPage::onReceivedError(const QUrl &address, int netError, const QString &description)
{
    const LoggerManager logger;
    const QString request = requestText(address);
    logger.error(u"WebView 加载错误: "_s + description + u", URL: "_s + request);
    // Qt reports failures of main-frame loads only; the rule applies to
    // whatever of the alarm stream reaches here.
    if (request.contains(u"alarm_sse"_s)) {
        logger.info(u"SSE连接错误，忽略处理: "_s + description);
        return;
    }
    const LoadErrorKind kind = LoadErrorKind::fromNetError(netError);
    if (_isDownloading && kind.name() == u"CONNECTION_ABORTED") {
        logger.warning(u"下载期间忽略 CONNECTION_ABORTED 错误。"_s);
        return;
    }
    if (_isHandlingError)
        return;
    _isHandlingError = true;

    logger.error(u"WebView 加载错误类型: "_s + kind.name());
    logger.error(u"WebView 加载错误描述: "_s + description);
    logger.error(u"WebView 加载错误的 URL: "_s + request);

    switch (kind.action()) {
    case LoadErrorKind::Action::leave: {
        const QString detail = u"["_s + kind.name() + u"] "_s + description;
        logger.error(u"页面加载失败，退出当前页面: "_s + detail);
        _handleNavigatorPop();
        SnackBar bar;
        bar.text = S::current().connectionInterruptedError(detail);
        bar.durationMs = 3000;
        SnackBarHost::post(this, bar);
        break;
    }
    case LoadErrorKind::Action::leaveTimedOut:
        logger.error(u"请求超时: "_s + description);
        _handleNavigatorPop(S::current().requestTimeout());
        break;
    case LoadErrorKind::Action::logOnly:
        logger.error(u"WebView 未知错误: "_s + description);
        break;
    }

    QTimer::singleShot(m_timings.errorWindowMs, this, [this] {
        if (isMounted())
            _isHandlingError = false;
    });
}

void WebViewPage::onRenderProcessUnresponsive()
{
    // The watchdog ends the renderer next; the page reloads when it is gone.
    LoggerManager().error(u"WebView 渲染进程无响应: "_s + _webviewController->url().toString()
                          + u"，重新加载中..."_s);
}

void WebViewPage::onDownloadStarting(QWebEngineDownloadRequest *download)
{
    LoggerManager().info(u"检测到下载请求: "_s + download->url().toString() + u", 建议文件名: "_s
                         + download->suggestedFileName());
    // The engine saves nothing; the page's download paths take the address
    // over once they exist.
    download->cancel();
}

void WebViewPage::downloadRobotDataFile(const QUrl &address)
{
    _isDownloading = true;
    redraw();
    const QString text = address.toString();
    LoggerManager().info(u"开始下载文件: "_s + text);

    // The outcome is reported even when the page has left meanwhile: message
    // bars belong to the application.
    const QPointer<WebViewPage> self(this);
    QObject *context = SnackBarHost::of(this);
    if (!context)
        context = QCoreApplication::instance();
    const int settleMs = m_timings.downloadSettleMs;
    auto settle = [self, settleMs] {
        if (!self)
            return;
        QTimer::singleShot(settleMs, self.data(), [self] {
            if (self->isMounted()) {
                self->_isDownloading = false;
                self->redraw();
            }
        });
    };
    auto post = [self](const QString &message, const QString &type) {
        SnackBarHost::post(self.data(), snackBarOf(message, type));
    };

    FileUtils::downloadFile(text)
        .then(context,
              [settle, post](const QString &path) {
                  LoggerManager().info(u"文件下载完成，路径: "_s + path);
                  post(S::current().fileDownloadComplete(path), u"success"_s);
                  settle();
              })
        .onFailed(context,
                  [settle, post](const DownloadException &e) {
                      LoggerManager().error(u"文件下载失败: "_s + e.message);
                      post(e.message, u"error"_s);
                      settle();
                  })
        .onFailed(context,
                  [settle, post](const std::exception &e) {
                      const QString failure = QString::fromUtf8(e.what());
                      LoggerManager().error(u"文件下载失败: "_s + failure);
                      post(S::current().fileDownloadFailed(failure), u"error"_s);
                      settle();
                  })
        .onFailed(context, [settle, post] {
            const QString failure = u"unknown error"_s;
            LoggerManager().error(u"文件下载失败: "_s + failure);
            post(S::current().fileDownloadFailed(failure), u"error"_s);
            settle();
        });
}

void WebViewPage::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    const bool wasActive = _isAppActive;
    if (state == Qt::ApplicationActive) {
        _isAppActive = true;
        if (_hasPendingPop) {
            _hasPendingPop = false;
            leave();
        }
    } else {
        _isAppActive = false;
    }
    if (wasActive != _isAppActive)
        LoggerManager().info(u"APP 生命周期状态变化: "_s + lifecycleStateName(state));
}

void WebViewPage::_handleNavigatorPop(const std::optional<QString> &message)
{
    if (_isAppActive) {
        _hasPendingPop = false;
        leave();
    } else {
        _hasPendingPop = true;
    }
    if (message)
        _showSnackBar(*message, u"warning"_s);
}

void WebViewPage::_handleNavigatorPopTo()
{
    if (!_isAppActive)
        return;
    if (PageStack *stack = pageStack())
        stack->pushNamed(u"/logViewer"_s);
}

void WebViewPage::_showSnackBar(const QString &message, const QString &type)
{
    SnackBarHost::post(this, snackBarOf(message, type));
}
