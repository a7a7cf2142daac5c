#include "gui/pages/webview/webview_page.h"

#include "core/connection/page_downloads.h"
#include "core/connection/page_scripts.h"
#include "core/connection/script_handlers.h"
#include "core/device/version.h"
#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/logger/secret_filter.h"
#include "gui/pages/webview/download_progress_bar.h"
#include "gui/pages/webview/engine_download_requests.h"
#include "gui/pages/webview/loading_overlay.h"
#include "gui/pages/webview/page_script_host.h"
#include "gui/pages/webview/renderer_watchdog.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/robot_web_profile.h"
#include "gui/pages/webview/touch_emulation.h"
#include "gui/pages/webview/window_lifecycle.h"
#include "gui/pages/webview/zoom_blocker.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_title_bar.h"
#include "gui/widgets/snack_bar.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The message bar of a PageMessage type: the background and icon of its type,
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
    } else if (type == u"plain") {
        // The toolkit's default bar: no icon.
        bar = SnackBar();
        bar.text = message;
    } else {
        bar.background = Qt::black;
        bar.icon = u"info"_s;
    }
    return bar;
}

// How a renderer ended, for the log and the user: "crashed, exit code 11".
QString terminationText(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    QString how;
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        how = u"ended"_s;
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        how = u"ended abnormally"_s;
        break;
    case QWebEnginePage::CrashedTerminationStatus:
        how = u"crashed"_s;
        break;
    case QWebEnginePage::KilledTerminationStatus:
        how = u"killed"_s;
        break;
    }
    return how + u", exit code "_s + QString::number(exitCode);
}

IconButton *titleButton(const QString &icon, const QString &objectName, QWidget *parent)
{
    auto *button = new IconButton(icon, parent);
    button->setIconSize(24);
    button->setObjectName(objectName);
    return button;
}

} // namespace

WebViewPage::WebViewPage(const QString &url, const QString &version, const Timings &timings,
                         MqttManager *presence, QWidget *parent)
    : Page(parent)
    , url(url)
    , version(version)
    , m_rules(new ConnectionPageRules(timings, this))
    , m_downloads(new PageDownloads(timings, this))
    , m_downloadProgress(new DownloadProgressBar(this))
    , m_body(new QWidget(this))
{
    setObjectName(u"webViewPage"_s);
    m_rules->setDownloads(m_downloads);
    connect(m_rules, &ConnectionPageRules::stateChanged, this, &WebViewPage::redraw);
    connect(m_rules, &ConnectionPageRules::closeRequested, this, [this] { leave(); });
    connect(m_rules, &ConnectionPageRules::reloadRequested, this, [this] {
        if (_webviewController)
            _webviewController->reloadPage();
    });
    connect(m_rules, &ConnectionPageRules::frameInjectorRequested, this, [this] {
        if (_webviewController)
            _webviewController->runJavaScript(PageScripts::iframeInjector(), QWebEngineScript::MainWorld);
    });
    connect(m_downloads, &PageDownloads::downloadProgress, m_downloadProgress, &DownloadProgressBar::setProgress);
    connect(m_downloads, &PageDownloads::downloadEnded, m_downloadProgress, &DownloadProgressBar::remove);
    // Bars go to the window's host, which outlives the page: an outcome
    // that arrives after the page has left is still shown.
    const PageNotifier notifier = [host = QPointer<SnackBarHost>(SnackBarHost::of(this)),
                                   self = QPointer<WebViewPage>(this)](const PageMessage &message) {
        SnackBarHost *target = self ? SnackBarHost::of(self.data()) : host.data();
        if (!target)
            return;
        SnackBar bar = snackBarOf(message.text, message.type);
        bar.durationMs = message.durationMs;
        if (!message.folderFile.isEmpty()) {
            bar.actionText = S::current().showInFolder();
            const QString file = message.folderFile;
            bar.action = [file] { Platform::instance().showInFolder(file); };
        }
        target->enqueue(bar);
    };
    m_rules->setNotifier(notifier);
    m_downloads->setNotifier(notifier);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = _buildWindowsAppBar();
    // The downloads' progress sits in the title bar, which has no title:
    // showing or hiding it never resizes the web view (a resize re-renders
    // the view at once on the GUI thread and moves the robot's page under
    // the user's pointer).
    m_titleBar->setMiddle(m_downloadProgress);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_body, 1);
    // The web view and the overlay share one cell; the overlay is on top.
    auto *body = new QGridLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    m_overlay = new LoadingOverlay(m_body);
    body->addWidget(m_overlay, 0, 0);
    retranslate();

    // The presence channel connects in the background, from before this page
    // exists; the page works the same whether it does or not. A refusal of
    // this client leaves the page (when the application is active again, if
    // it is not) and tells the user why the page closed. Set here, so that
    // no refusal can arrive before it is.
    _mqttManager = presence;
    if (_mqttManager) {
        _mqttManager->setParent(this);
        _mqttManager->onConnectRejected = [this](const QString &) {
            if (!isMounted())
                return;
            LoggerManager().info(u"收到 ConnectRejected 消息，退出当前界面"_s);
            _handleNavigatorPop(S::current().connectionRefusedByRobot());
        };
    }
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
            LoggerManager().info(u"用户点击后退按钮，退出当前页面"_s);
            _handleNavigatorPop();
        }
    });
    connect(m_refresh, &IconButton::clicked, this, [this] {
        LoggerManager().info(u"用户点击刷新按钮"_s);
        if (_webviewController)
            _webviewController->reloadPage();
    });
    connect(m_logViewer, &IconButton::clicked, this, [this] {
        LoggerManager().info(u"用户查看日志"_s);
        if (m_rules->isAppActive())
            Q_EMIT logViewerRequested();
    });
    return bar;
}

void WebViewPage::retranslate()
{
    m_titleBar->setAccessibleName(S::current().robotPageToolbar());
    m_backToList->setLabel(S::current().backToList());
    m_back->setLabel(S::current().back());
    m_refresh->setLabel(S::current().refresh());
    m_logViewer->setLabel(S::current().logViewer());
}

void WebViewPage::pageEntered()
{
    const LoggerManager logger;
    // Leaving waits while the window is minimized or hidden, not while it
    // only lacks the focus.
    m_lifecycle = new WindowLifecycle(this);
    connect(m_lifecycle, &WindowLifecycle::stateChanged, m_rules, &ConnectionPageRules::appStateChanged);
    logger.info(u"进入连接页面"_s);
    if (m_lifecycle->state() != Qt::ApplicationActive)
        m_rules->appStateChanged(m_lifecycle->state());
    _initializeWebView();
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
    PageScriptHost::installScripts(m_profile);
    m_engineDownloads = new EngineDownloadRequests(m_profile, m_downloads, this);
    _webviewController = new RobotWebPage(m_profile, this);
    PageScriptHost *host = PageScriptHost::attachTo(_webviewController);
    connect(host, &PageScriptHost::called, m_downloads, [downloads = m_downloads](const QString &handler,
                                                                                 const QVariantList &args) {
        ScriptHandlers::dispatch(handler, args, *downloads);
    });
    RobotWebPage *page = _webviewController;
    m_downloads->setScriptRunner([guarded = QPointer<RobotWebPage>(page)](
                                 const QString &script, std::function<void(const QString &)> done) {
        if (!guarded) {
            done(u"the web view is gone"_s);
            return;
        }
        // The script evaluates to true once it has started; anything else
        // means it did not run (a syntax error or an exception).
        guarded->runJavaScript(script, QWebEngineScript::MainWorld, [done](const QVariant &result) {
            done(result.toBool() ? QString() : u"the blob reader script did not run"_s);
        });
    });
    m_view = new QWebEngineView(m_body);
    m_view->setObjectName(u"robotWebView"_s);
    m_view->setPage(_webviewController);
    new ZoomBlocker(m_view);
    static_cast<QGridLayout *>(m_body->layout())->addWidget(m_view, 0, 0);
    m_overlay->raise();

    ConnectionPageRules *rules = m_rules;
    connect(page, &RobotWebPage::pageLoadStarted, rules, &ConnectionPageRules::loadStarted);
    connect(page, &RobotWebPage::pageLoadProgress, rules, &ConnectionPageRules::loadProgress);
    connect(page, &RobotWebPage::pageLoadStopped, rules, &ConnectionPageRules::loadStopped);
    connect(page, &RobotWebPage::pageHttpErrorLoaded, rules, &ConnectionPageRules::httpErrorPageLoaded);
    connect(page, &RobotWebPage::pageLoadCancelled, rules, &ConnectionPageRules::loadCancelled);
    connect(page, &RobotWebPage::pageLoadFailed, rules, &ConnectionPageRules::loadFailed);
    connect(page, &RobotWebPage::robotDataFileRequested, m_downloads, &PageDownloads::robotDataFileRequested);
    connect(page, &RobotWebPage::documentNavigating, m_downloads,
            [downloads = m_downloads](const QUrl &url) { downloads->documentLoading(url); });
    connect(page, &RobotWebPage::pageDialogOpened, rules, &ConnectionPageRules::pageDialogOpened);
    connect(page, &RobotWebPage::pageDialogClosed, rules, &ConnectionPageRules::pageDialogClosed);

    m_rendererWatchdog =
        new RendererWatchdog(page, m_rules->timings().rendererPingMs, m_rules->timings().rendererDeadlineMs, this);
    connect(page, &RobotWebPage::pageDialogOpened, m_rendererWatchdog, &RendererWatchdog::pause);
    connect(page, &RobotWebPage::pageDialogClosed, m_rendererWatchdog, &RendererWatchdog::resume);
    connect(m_rendererWatchdog, &RendererWatchdog::unresponsive, this, [this] {
        // The watchdog ends the renderer next; the page reloads when it is gone.
        LoggerManager().error(u"WebView 渲染进程无响应: "_s + filterAddress(_webviewController->url().toString())
                              + u"，重新加载中..."_s);
    });
    connect(m_rendererWatchdog, &RendererWatchdog::rendererTerminated, this, [this] {
        if (isMounted())
            _webviewController->reloadPage();
    });
    // A renderer that crashed: the rules reload the page once, and leave on
    // a second crash soon after.
    connect(m_rendererWatchdog, &RendererWatchdog::rendererCrashed, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (isMounted())
                    m_rules->rendererCrashed(_webviewController->url(), terminationText(status, exitCode));
            });
    // A renderer that replaces an ended one (ended by the watchdog or by a
    // crash) gets none of the profile's scripts from Qt 6.4: the page keeps
    // its own copy from then on.
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this] { PageScriptHost::installScripts(_webviewController); });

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
    // The script handlers (ScriptHandlers::names(), in that order) answer through the bridge attached in createWebView().

    // The presence channel has been connecting since the robot was chosen
    // (see the constructor).
    LoggerManager().info(u"WebView 创建完成，开始连接 MQTT"_s);
}

void WebViewPage::pageRemoved()
{
    LoggerManager().info(u"离开连接页面"_s);
    if (m_lifecycle)
        m_lifecycle->disconnect(m_rules);
    m_rules->close();
    m_downloads->close();
    // Announces the departure and closes the presence channel.
    if (_mqttManager)
        _mqttManager->disconnect();
    if (m_rendererWatchdog)
        m_rendererWatchdog->stop();
    if (_webviewController) {
        // Nothing the engine still reports reaches a page that has left.
        _webviewController->disconnect(this);
        _webviewController->disconnect(m_rules);
        _webviewController->disconnect(m_downloads);
        m_engineDownloads->stop();
        _webviewController->triggerAction(QWebEnginePage::Stop);
    }
}

void WebViewPage::redraw()
{
    const bool loaded = m_rules->isPageLoaded();
    m_overlay->setProgress(m_rules->loadingProgress());
    m_overlay->setVisible(!loaded);
    if (!loaded)
        m_overlay->raise();
}

void WebViewPage::_handleNavigatorPop(const std::optional<QString> &message)
{
    m_rules->requestLeave(message);
}

bool WebViewPage::isDownloading() const
{
    return m_downloads->isDownloading();
}

void WebViewPage::setLogViewerAvailable(bool available)
{
    m_logViewer->setVisible(available);
}
