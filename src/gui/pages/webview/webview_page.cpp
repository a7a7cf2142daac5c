#include "gui/pages/webview/webview_page.h"

#include "core/connection/connection_health.h"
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
#include "gui/pages/webview/page_dialogs.h"
#include "gui/pages/webview/page_permissions.h"
#include "gui/pages/webview/page_script_host.h"
#include "gui/pages/webview/renderer_watchdog.h"
#include "gui/pages/webview/robot_health_banner.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/robot_web_profile.h"
#include "gui/pages/webview/touch_emulation.h"
#include "gui/pages/webview/window_lifecycle.h"
#include "gui/pages/webview/zoom_blocker.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_title_bar.h"
#include "gui/widgets/snack_bar.h"
#include "platform/platform.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The message bar of a PageMessage kind: the background and icon of its
// kind, the icon in white, shown for 2 seconds.
SnackBar snackBarOf(const QString &message, PageMessage::Kind kind)
{
    SnackBar bar;
    bar.text = message;
    bar.foreground = Qt::white;
    bar.durationMs = 2000;
    switch (kind) {
    case PageMessage::Kind::success:
        bar.background = QColor(0x43, 0xA0, 0x47);  // green 600
        bar.icon = u"check_circle"_s;
        break;
    case PageMessage::Kind::warning:
        bar.background = QColor(0xF9, 0xA8, 0x25);  // yellow 800
        bar.icon = u"warning"_s;
        break;
    case PageMessage::Kind::error:
        bar.background = QColor(0xE5, 0x39, 0x35);  // red 600
        bar.icon = u"error"_s;
        break;
    case PageMessage::Kind::plain:
        // The toolkit's default bar: no icon.
        bar = SnackBar();
        bar.text = message;
        break;
    case PageMessage::Kind::info:
        bar.background = Qt::black;
        bar.icon = u"info"_s;
        break;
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

const QKeySequence WebViewPage::backToListShortcut(Qt::ALT | Qt::Key_Home);

WebViewPage::WebViewPage(const QString &url, const QString &version, const Timings &timings,
                         MqttManager *presence, QWidget *parent)
    : WebViewPage(new RobotConnection({url, version, {}}, {timings, presence, nullptr}), parent)
{
}

WebViewPage::WebViewPage(RobotConnection *connection, QWidget *parent)
    : Page(parent)
    , url(connection->robot.url)
    , version(connection->robot.version)
    , m_connection(connection)
    , m_rules(connection->rules())
    , m_downloads(connection->downloads())
    , m_downloadProgress(new DownloadProgressBar(this))
    , m_healthBanner(new RobotHealthBanner(this))
    , m_body(new QWidget(this))
{
    setObjectName(u"webViewPage"_s);
    m_connection->setParent(this);
    connect(m_rules, &ConnectionPageRules::stateChanged, this, &WebViewPage::redraw);
    connect(m_connection, &RobotConnection::leaveRequested, this, &WebViewPage::leaveWhenSafe);
    connect(m_rules, &ConnectionPageRules::reloadRequested, this, [this] {
        onWebPage([this] { m_webPage->reloadPage(); });
    });
    connect(m_rules, &ConnectionPageRules::frameInjectorRequested, this, [this] {
        if (m_webPage)
            m_webPage->runJavaScript(PageScripts::iframeInjector(), QWebEngineScript::MainWorld);
    });
    connect(m_downloads, &PageDownloads::downloadShown, m_downloadProgress, &DownloadProgressBar::describe);
    connect(m_downloads, &PageDownloads::downloadProgress, m_downloadProgress, &DownloadProgressBar::setProgress);
    connect(m_downloads, &PageDownloads::downloadEnded, m_downloadProgress, &DownloadProgressBar::remove);
    connect(m_downloads, &PageDownloads::waitingChanged, m_downloadProgress, &DownloadProgressBar::setWaitingInLine);
    connect(m_downloadProgress, &DownloadProgressBar::cancelRequested, m_downloads, &PageDownloads::cancel);
    connect(m_downloadProgress, &DownloadProgressBar::cancelAllRequested, m_downloads, &PageDownloads::cancelAll);
    // Bars go to the window's host, which outlives the page: an outcome
    // that arrives after the page has left is still shown. The downloads'
    // bars are the page's own: those still waiting when it leaves go with
    // it; why it left (the rules' bars) is shown all the same.
    const auto notifierFor = [this](quintptr owner) -> PageNotifier {
        return [host = QPointer<SnackBarHost>(SnackBarHost::of(this)), self = QPointer<WebViewPage>(this),
                owner, robot = m_connection->robotName()](const PageMessage &message) {
            SnackBarHost *target = self ? SnackBarHost::of(self.data()) : host.data();
            if (!target)
                return;
            // With several robots open, a bar of a robot that is not the
            // one shown says which robot it is about.
            const bool shown = self && self->isVisible();
            SnackBar bar = snackBarOf(shown ? message.text : S::current().robotMessage(robot, message.text),
                                      message.kind);
            bar.durationMs = message.durationMs;
            bar.owner = owner;
            if (!message.folderFile.isEmpty()) {
                bar.actionText = S::current().showInFolder();
                const QString file = message.folderFile;
                bar.action = [file] { Platform::instance().showInFolder(file); };
            }
            target->enqueue(bar);
        };
    };
    m_rules->setNotifier(notifierFor(0));
    m_downloads->setNotifier(notifierFor(quintptr(this)));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = buildTitleBar();
    // The downloads' progress sits in the title bar, which has no title:
    // showing or hiding it never resizes the web view (a resize re-renders
    // the view at once on the GUI thread and moves the robot's page under
    // the user's pointer).
    // So does the robot's health, before the downloads.
    auto *middle = new QWidget(m_titleBar);
    auto *middleLayout = new QHBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(8);
    middleLayout->addWidget(m_healthBanner, 3);
    middleLayout->addWidget(m_downloadProgress, 2);
    m_titleBar->setMiddle(middle);
    connect(m_healthBanner, &RobotHealthBanner::reloadRequested, this, [this] {
        LoggerManager().info(u"用户点击重新加载按钮"_s);
        // The button goes with the notice: the keyboard goes to the robot's
        // page, not to the next button of the bar (Back to List).
        if (m_view)
            m_view->setFocus(Qt::OtherFocusReason);
        health()->pageReloaded();
        onWebPage([this] { m_webPage->reloadPage(); });
    });
    layout->addWidget(m_titleBar);
    layout->addWidget(m_body, 1);
    // The web view and the overlay share one cell; the overlay is on top.
    auto *body = new QGridLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    m_overlay = new LoadingOverlay(m_body);
    body->addWidget(m_overlay, 0, 0);
    retranslate();

    // The robot's health, by its name.
    m_healthBanner->setRobotName(m_connection->robotName());
    m_healthBanner->setNotice(health()->notice());
    connect(health(), &ConnectionHealth::noticeChanged, m_healthBanner, &RobotHealthBanner::setNotice);
}

WebViewPage::~WebViewPage()
{
    // The view lets go of the page, and the page of the profile, before the
    // profile (shared, see RobotWebProfile::acquire) may go.
    delete m_view;
    delete m_webPage;
}

PageTitleBar *WebViewPage::buildTitleBar()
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

    // The commands, each a QAction of the page; Back to List also from the
    // keyboard, wherever the keyboard is on the page (a page dialog too).
    m_backToListAction = new QAction(this);
    m_backToListAction->setObjectName(u"backToListAction"_s);
    m_backToListAction->setShortcut(backToListShortcut);
    m_backToListAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_backToListAction);
    auto *backAction = new QAction(this);
    auto *refreshAction = new QAction(this);
    auto *logViewerAction = new QAction(this);
    connect(m_backToList, &IconButton::clicked, m_backToListAction, &QAction::trigger);
    connect(m_back, &IconButton::clicked, backAction, &QAction::trigger);
    connect(m_refresh, &IconButton::clicked, refreshAction, &QAction::trigger);
    connect(m_logViewer, &IconButton::clicked, logViewerAction, &QAction::trigger);

    connect(m_backToListAction, &QAction::triggered, this, [this] {
        LoggerManager().info(u"用户点击退出按钮，退出到搜索页"_s);
        backToList();
    });
    // Back and Refresh act on the web page: a dialog of the page that is
    // open is closed first.
    connect(backAction, &QAction::triggered, this, [this] {
        onWebPage([this] {
            if (m_webPage->history()->canGoBack()) {
                m_webPage->triggerAction(QWebEnginePage::Back);
                LoggerManager().info(u"用户点击后退按钮"_s);
            } else {
                LoggerManager().info(u"用户点击后退按钮，退出当前页面"_s);
                backToList();
            }
        });
    });
    connect(refreshAction, &QAction::triggered, this, [this] {
        LoggerManager().info(u"用户点击刷新按钮"_s);
        onWebPage([this] { m_webPage->reloadPage(); });
    });
    connect(logViewerAction, &QAction::triggered, this, [this] {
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
    m_bars = SnackBarHost::of(this);
    m_lifecycle = new WindowLifecycle(this);
    connect(m_lifecycle, &WindowLifecycle::stateChanged, m_rules, &ConnectionPageRules::appStateChanged);
    logger.info(u"进入连接页面"_s);
    if (m_lifecycle->state() != Qt::ApplicationActive)
        m_rules->appStateChanged(m_lifecycle->state());
    redraw();
    logger.info(u"WebView 初始化完成"_s);
    createWebView();
    m_connection->start();
}

void WebViewPage::createWebView()
{
    m_profile = RobotWebProfile::acquire(this);
    PageScriptHost::installScripts(m_profile);
    m_engineDownloads = new EngineDownloadRequests(m_profile, m_downloads, this);
    m_webPage = new RobotWebPage(m_profile, this);
    m_dialogs = new PageDialogs(m_body);
    m_webPage->setDialogs(m_dialogs);
    new PagePermissions(m_webPage);
    m_scriptHost = PageScriptHost::attachTo(m_webPage);
    connect(m_scriptHost, &PageScriptHost::called, m_downloads, [downloads = m_downloads](const QString &handler,
                                                                                         const QVariantList &args) {
        ScriptHandlers::dispatch(handler, args, *downloads);
    });
    connect(m_scriptHost, &PageScriptHost::callLost, m_downloads, &PageDownloads::callLost);
    RobotWebPage *page = m_webPage;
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
    m_view->setPage(m_webPage);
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
    // A page loaded again shows the robot as it is now.
    connect(page, &RobotWebPage::pageLoadStopped, health(), &ConnectionHealth::pageReloaded);
    connect(page, &RobotWebPage::pageDialogClosed, rules, &ConnectionPageRules::pageDialogClosed);

    m_rendererWatchdog =
        new RendererWatchdog(page, m_rules->timings().rendererPingMs, m_rules->timings().rendererDeadlineMs, this);
    connect(page, &RobotWebPage::pageDialogOpened, m_rendererWatchdog, &RendererWatchdog::pause);
    connect(page, &RobotWebPage::pageDialogClosed, m_rendererWatchdog, &RendererWatchdog::resume);
    // A renderer that ended while its dialog is open: nobody answers that
    // dialog, and the engine tells of the end only once it is closed.
    connect(m_rendererWatchdog, &RendererWatchdog::rendererEndedWhilePaused, m_dialogs, [this] {
        LoggerManager().warning(u"页面对话框打开期间渲染进程已结束，关闭对话框"_s);
        m_dialogs->closeAll();
    });
    connect(m_rendererWatchdog, &RendererWatchdog::unresponsive, this, [this] {
        // The watchdog ends the renderer next; the page reloads when it is gone.
        LoggerManager().error(u"WebView 渲染进程无响应: "_s + filterAddress(m_webPage->url().toString())
                              + u"，重新加载中..."_s);
    });
    connect(m_rendererWatchdog, &RendererWatchdog::rendererTerminated, this, [this] {
        if (isMounted())
            onWebPage([this] { m_webPage->reloadPage(); });
    });
    // A renderer that crashed: the rules reload the page once, and leave on
    // a second crash soon after.
    connect(m_rendererWatchdog, &RendererWatchdog::rendererCrashed, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (isMounted())
                    m_rules->rendererCrashed(m_webPage->url(), terminationText(status, exitCode));
            });
    // A renderer that replaces an ended one (ended by the watchdog or by a
    // crash) gets none of the profile's scripts from Qt 6.4: the page keeps
    // its own copy from then on.
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        PageScriptHost::installScripts(m_webPage);
        // The documents went with their renderer, and so do their calls.
        m_scriptHost->documentGone();
        // A dialog of the renderer that went is answered by no one.
        m_dialogs->closeAll();
    });

    // Robot interfaces before 7.5.0 are made for the controller's touch
    // panel: the mouse reaches them as touch input.
    if (Version::parse(version) < Version({u"7"_s, u"5"_s, u"0"_s}))
        m_touchEmulation = new TouchEmulation(m_view);

    // The log line keeps its place and text, but the presence channel is
    // not started here: the connection started it when it was made
    // (RobotConnection::make), before the page was shown, so that its
    // connect, which can take a second, runs while the view is built.
    LoggerManager().info(u"WebView 创建完成，开始连接 MQTT"_s);
    page->load(QUrl(url));
    m_rendererWatchdog->start();
}

void WebViewPage::pageRemoved()
{
    LoggerManager().info(u"离开连接页面"_s);
    if (m_lifecycle)
        m_lifecycle->disconnect(m_rules);
    // The rules and downloads close, the probes stop, and the presence
    // channel announces the departure.
    m_connection->close();
    if (m_dialogs)
        m_dialogs->refuseAll();
    // The host found on entry: the window may be going already (its
    // children are then being deleted and cannot be searched).
    if (m_bars)
        m_bars->dropPending(quintptr(this));
    if (m_rendererWatchdog)
        m_rendererWatchdog->stop();
    if (m_webPage) {
        // Nothing the engine still reports reaches a page that has left.
        m_webPage->disconnect(this);
        m_webPage->disconnect(m_rules);
        m_webPage->disconnect(m_downloads);
        m_engineDownloads->stop();
        m_webPage->triggerAction(QWebEnginePage::Stop);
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

void WebViewPage::backToList()
{
    m_rules->requestLeave();
}

void WebViewPage::leaveWhenSafe()
{
    if (m_leaving)
        return;
    m_leaving = true;
    if (!m_dialogs) {
        Q_EMIT leaveRequested();
        return;
    }
    // A page dialog returns into the page, its view and its web page: they
    // stay until it has, and no new one opens meanwhile.
    m_dialogs->refuseAll();
    m_dialogs->whenNoneOpen(this, [this] { Q_EMIT leaveRequested(); });
}

void WebViewPage::onWebPage(std::function<void()> action)
{
    if (!m_webPage || m_leaving)
        return;
    m_dialogs->whenNoneOpen(this, [this, action = std::move(action)] {
        if (isMounted() && !m_leaving)
            action();
    });
}

bool WebViewPage::isDownloading() const
{
    return m_downloads->isDownloading();
}

void WebViewPage::setLogViewerAvailable(bool available)
{
    m_logViewer->setVisible(available);
}

