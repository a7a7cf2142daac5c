#include "core/connection/connection_page_rules.h"

#include "core/connection/connection_url.h"
#include "core/connection/load_error_kind.h"
#include "core/connection/page_downloads.h"
#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/logger/secret_filter.h"

#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The failed request in text form, as the load-error lines show it.
QString requestText(const QUrl &address)
{
    return u"Request(url: "_s + filterAddress(address.toString()) + u", isForMainFrame: true)"_s;
}

bool isPortErrorPage(const QUrl &address)
{
    const QString path = address.path();
    return path.endsWith(u"/subPortError"_s) || path.endsWith(u"/reqPortError"_s);
}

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

} // namespace

ConnectionPageRules::ConnectionPageRules(const ConnectionTimings &timings, QObject *parent)
    : QObject(parent)
    , m_timings(timings)
    , m_loadWatchdog(new QTimer(this))
{
    m_loadWatchdog->setSingleShot(true);
    m_loadWatchdog->setInterval(m_timings.loadTimeoutMs);
    connect(m_loadWatchdog, &QTimer::timeout, this, &ConnectionPageRules::onLoadTimeout);
}

bool ConnectionPageRules::isLoadWatchdogRunning() const
{
    return m_loadWatchdog->isActive();
}

void ConnectionPageRules::close()
{
    m_open = false;
    m_loadWatchdog->stop();
    m_watchdogHeld = false;
}

void ConnectionPageRules::loadStarted(const QUrl &address)
{
    if (!m_open)
        return;
    LoggerManager().info(u"开始加载页面: "_s + ConnectionUrl::logText(address));
    m_loadedBeforeStart = m_pageLoaded;
    m_progressBeforeStart = m_loadingProgress;
    m_pageLoaded = false;
    m_loadingProgress = 0;
    Q_EMIT stateChanged();
    if (m_dialogOpen)
        m_watchdogHeld = true;
    else
        m_loadWatchdog->start();
}

void ConnectionPageRules::onLoadTimeout()
{
    if (!m_open || m_pageLoaded)
        return;
    LoggerManager().warning(u"WebView 加载超时，尝试刷新页面"_s);
    // The reload is a new load start with a new watchdog.
    Q_EMIT reloadRequested();
}

void ConnectionPageRules::loadProgress(int percent)
{
    if (!m_open)
        return;
    LoggerManager().debug(u"页面加载进度: "_s + QString::number(percent) + u"%"_s);
    m_loadingProgress = percent / 100.0;
    Q_EMIT stateChanged();
}

void ConnectionPageRules::loadStopped(const QUrl &address)
{
    if (!m_open)
        return;
    const LoggerManager logger;
    logger.info(u"页面加载完成: "_s + ConnectionUrl::logText(address));
    m_pageLoaded = true;
    m_serverDroppedLoad = false;
    Q_EMIT stateChanged();
    m_loadWatchdog->stop();
    m_watchdogHeld = false;
    Q_EMIT frameInjectorRequested();
    logger.info(u"iframe-injector.js 已注入到主窗口"_s);
    if (!address.isEmpty() && isPortErrorPage(address)) {
        const QString path = address.path();
        logger.error(u"检测到错误页面: "_s + path);
        requestLeave(S::current().connectionInterruptedError(path));
    }
}

QString ConnectionPageRules::httpStatusText(int status)
{
    struct Reason
    {
        int status;
        const char *text;
    };
    static constexpr Reason reasons[] = {
        {400, "Bad Request"},        {401, "Unauthorized"},          {403, "Forbidden"},
        {404, "Not Found"},          {405, "Method Not Allowed"},    {408, "Request Timeout"},
        {409, "Conflict"},           {410, "Gone"},                  {413, "Content Too Large"},
        {429, "Too Many Requests"},  {500, "Internal Server Error"}, {501, "Not Implemented"},
        {502, "Bad Gateway"},        {503, "Service Unavailable"},   {504, "Gateway Timeout"},
    };
    for (const Reason &reason : reasons) {
        if (reason.status == status)
            return QString::number(status) + u' ' + QLatin1StringView(reason.text);
    }
    if (status >= 500 && status < 600)
        return QString::number(status) + u" Server Error"_s;
    if (status >= 400 && status < 500)
        return QString::number(status) + u" Client Error"_s;
    return QString::number(status);
}

void ConnectionPageRules::httpErrorPageLoaded(const QUrl &address, int status)
{
    if (!m_open)
        return;
    // The robot answered with a page: it is shown, and it is a finished load.
    LoggerManager().error(u"页面返回 HTTP 错误状态: "_s + httpStatusText(status) + u", URL: "_s
                          + ConnectionUrl::logText(address));
    loadStopped(address);
}

void ConnectionPageRules::loadCancelled(const QUrl &)
{
    if (!m_open)
        return;
    // A navigation that became a download or was stopped: the page shows
    // what it showed before that navigation started.
    m_pageLoaded = m_loadedBeforeStart;
    m_loadingProgress = m_progressBeforeStart;
    Q_EMIT stateChanged();
    if (m_pageLoaded) {
        m_loadWatchdog->stop();
        m_watchdogHeld = false;
    }
}

void ConnectionPageRules::loadFailed(const QUrl &address, int netError, const QString &description)
{
    if (!m_open)
        return;
    const LoggerManager logger;
    const QString request = requestText(address);
    logger.error(u"WebView 加载错误: "_s + description + u", URL: "_s + request);
    if (address.toString().contains(u"alarm_sse"_s)) {
        logger.info(u"SSE连接错误，忽略处理: "_s + description);
        return;
    }
    const LoadErrorKind kind = LoadErrorKind::fromNetError(netError);
    if (isDownloading() && kind.name() == u"CONNECTION_ABORTED") {
        logger.warning(u"下载期间忽略 CONNECTION_ABORTED 错误。"_s);
        return;
    }
    if (m_handlingError)
        return;
    m_handlingError = true;

    logger.error(u"WebView 加载错误类型: "_s + kind.name());
    logger.error(u"WebView 加载错误描述: "_s + description);
    logger.error(u"WebView 加载错误的 URL: "_s + request);

    const QString detail = u"["_s + kind.name() + u"] "_s + description;
    LoadErrorKind::Action action = kind.action();
    if (action == LoadErrorKind::Action::leaveAfterReload) {
        if (m_serverDroppedLoad) {
            // The reload failed the same way: the robot's server is broken.
            action = LoadErrorKind::Action::leave;
        } else {
            m_serverDroppedLoad = true;
            logger.warning(u"页面加载失败，等待重新加载: "_s + detail);
            // The load watchdog reloads the page (it runs from the load
            // start on, unless a page dialog holds it).
            if (!m_loadWatchdog->isActive() && !m_dialogOpen)
                m_loadWatchdog->start();
        }
    }
    switch (action) {
    case LoadErrorKind::Action::leave:
        logger.error(u"页面加载失败，退出当前页面: "_s + detail);
        leave(PageMessage{S::current().connectionInterruptedError(detail), PageMessage::Kind::plain, 3000, {}});
        break;
    case LoadErrorKind::Action::leaveTimedOut:
        logger.error(u"请求超时: "_s + description);
        requestLeave(S::current().requestTimeout());
        break;
    case LoadErrorKind::Action::leaveAfterReload:
        break;
    case LoadErrorKind::Action::logOnly:
        logger.error(u"WebView 未知错误: "_s + description);
        break;
    }

    QTimer::singleShot(m_timings.errorWindowMs, this, [this] {
        if (m_open)
            m_handlingError = false;
    });
}

void ConnectionPageRules::pageDialogOpened()
{
    m_dialogOpen = true;
    if (m_loadWatchdog->isActive()) {
        m_loadWatchdog->stop();
        m_watchdogHeld = true;
    }
}

void ConnectionPageRules::pageDialogClosed()
{
    m_dialogOpen = false;
    if (m_open && m_watchdogHeld && !m_pageLoaded)
        m_loadWatchdog->start();
    m_watchdogHeld = false;
}

void ConnectionPageRules::rendererCrashed(const QUrl &address, const QString &reason)
{
    if (!m_open)
        return;
    const LoggerManager logger;
    const QString where = ConnectionUrl::logText(address) + u" ("_s + reason + u")"_s;
    const bool again = m_sinceRendererCrash.isValid()
        && m_sinceRendererCrash.elapsed() < m_timings.rendererCrashWindowMs;
    m_sinceRendererCrash.start();
    if (again) {
        logger.error(u"WebView 渲染进程一分钟内再次崩溃，退出当前页面: "_s + where);
        requestLeave(S::current().pageCrashedError(reason));
        return;
    }
    logger.error(u"WebView 渲染进程崩溃: "_s + where + u"，重新加载中..."_s);
    Q_EMIT reloadRequested();
}

void ConnectionPageRules::appStateChanged(Qt::ApplicationState state)
{
    if (!m_open)
        return;
    const bool wasActive = m_appActive;
    bool close = false;
    if (state == Qt::ApplicationActive) {
        m_appActive = true;
        if (m_pendingPop) {
            m_pendingPop = false;
            close = true;
        }
    } else {
        m_appActive = false;
    }
    if (wasActive != m_appActive)
        LoggerManager().info(u"APP 生命周期状态变化: "_s + lifecycleStateName(state));
    if (close) {
        // What the user did not see while the window was away.
        const QList<PageMessage> messages = std::exchange(m_pendingMessages, {});
        for (const PageMessage &message : messages)
            notify(message);
        Q_EMIT closeRequested();
    }
}

void ConnectionPageRules::requestLeave(const std::optional<QString> &message)
{
    if (message)
        leave(PageMessage{*message, PageMessage::Kind::warning, 2000, {}});
    else
        leave(std::nullopt);
}

void ConnectionPageRules::leave(const std::optional<PageMessage> &message)
{
    if (!m_open)
        return;
    if (!m_appActive) {
        m_pendingPop = true;
        // Shown once the window is back; the same message once.
        if (message && !m_pendingMessages.contains(*message))
            m_pendingMessages.append(*message);
        return;
    }
    m_pendingPop = false;
    if (message)
        notify(*message);
    Q_EMIT closeRequested();
}

void ConnectionPageRules::notify(const PageMessage &message) const
{
    if (m_notifier)
        m_notifier(message);
}

void ConnectionPageRules::setDownloads(const PageDownloads *downloads)
{
    m_downloads = downloads;
}

bool ConnectionPageRules::isDownloading() const
{
    return m_downloads && m_downloads->isDownloading();
}
