#include "core/connection/connection_page_rules.h"

#include "core/connection/load_error_kind.h"
#include "core/connection/page_scripts.h"
#include "core/download/download_exception.h"
#include "core/download/file_utils.h"
#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/logger/secret_filter.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The failed request in text form, as the load-error lines show it.
QString requestText(const QUrl &address)
{
    return u"Request(url: "_s + address.toString() + u", isForMainFrame: true)"_s;
}

QString addressText(const QUrl &address)
{
    return address.isEmpty() ? u"未知URL"_s : address.toString();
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

// The text form of an argument a page script passed.
QString argText(const QVariantList &args, int index)
{
    return index < args.size() ? args.at(index).toString() : QString();
}

} // namespace

ConnectionPageRules::ConnectionPageRules(const ConnectionTimings &timings, QObject *parent)
    : QObject(parent)
    , m_timings(timings)
    , _loadTimeoutTimer(new QTimer(this))
{
    _loadTimeoutTimer->setSingleShot(true);
    _loadTimeoutTimer->setInterval(m_timings.loadTimeoutMs);
    connect(_loadTimeoutTimer, &QTimer::timeout, this, &ConnectionPageRules::onLoadTimeout);
}

bool ConnectionPageRules::isLoadWatchdogRunning() const
{
    return _loadTimeoutTimer->isActive();
}

void ConnectionPageRules::close()
{
    m_open = false;
    _loadTimeoutTimer->stop();
    m_watchdogHeld = false;
}

void ConnectionPageRules::loadStarted(const QUrl &address)
{
    if (!m_open)
        return;
    LoggerManager().info(u"开始加载页面: "_s + addressText(address));
    m_loadedBeforeStart = _isPageLoaded;
    m_progressBeforeStart = _loadingProgress;
    _isPageLoaded = false;
    _loadingProgress = 0;
    Q_EMIT stateChanged();
    if (m_dialogOpen)
        m_watchdogHeld = true;
    else
        _loadTimeoutTimer->start();
}

void ConnectionPageRules::onLoadTimeout()
{
    if (!m_open || _isPageLoaded)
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
    _loadingProgress = percent / 100.0;
    Q_EMIT stateChanged();
}

void ConnectionPageRules::loadStopped(const QUrl &address)
{
    if (!m_open)
        return;
    const LoggerManager logger;
    logger.info(u"页面加载完成: "_s + addressText(address));
    _isPageLoaded = true;
    Q_EMIT stateChanged();
    _loadTimeoutTimer->stop();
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
                          + addressText(address));
    loadStopped(address);
}

void ConnectionPageRules::loadCancelled(const QUrl &)
{
    if (!m_open)
        return;
    // A navigation that became a download or was stopped: the page shows
    // what it showed before that navigation started.
    _isPageLoaded = m_loadedBeforeStart;
    _loadingProgress = m_progressBeforeStart;
    Q_EMIT stateChanged();
    if (_isPageLoaded) {
        _loadTimeoutTimer->stop();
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
        requestLeave();
        notify({S::current().connectionInterruptedError(detail), u"plain"_s, 3000, {}});
        break;
    }
    case LoadErrorKind::Action::leaveTimedOut:
        logger.error(u"请求超时: "_s + description);
        requestLeave(S::current().requestTimeout());
        break;
    case LoadErrorKind::Action::logOnly:
        logger.error(u"WebView 未知错误: "_s + description);
        break;
    }

    QTimer::singleShot(m_timings.errorWindowMs, this, [this] {
        if (m_open)
            _isHandlingError = false;
    });
}

void ConnectionPageRules::pageDialogOpened()
{
    m_dialogOpen = true;
    if (_loadTimeoutTimer->isActive()) {
        _loadTimeoutTimer->stop();
        m_watchdogHeld = true;
    }
}

void ConnectionPageRules::pageDialogClosed()
{
    m_dialogOpen = false;
    if (m_open && m_watchdogHeld && !_isPageLoaded)
        _loadTimeoutTimer->start();
    m_watchdogHeld = false;
}

void ConnectionPageRules::appStateChanged(Qt::ApplicationState state)
{
    if (!m_open)
        return;
    const bool wasActive = _isAppActive;
    bool close = false;
    if (state == Qt::ApplicationActive) {
        _isAppActive = true;
        if (_hasPendingPop) {
            _hasPendingPop = false;
            close = true;
        }
    } else {
        _isAppActive = false;
    }
    if (wasActive != _isAppActive)
        LoggerManager().info(u"APP 生命周期状态变化: "_s + lifecycleStateName(state));
    if (close)
        Q_EMIT closeRequested();
}

void ConnectionPageRules::requestLeave(const std::optional<QString> &message)
{
    if (!m_open)
        return;
    bool close = false;
    if (_isAppActive) {
        _hasPendingPop = false;
        close = true;
    } else {
        _hasPendingPop = true;
    }
    if (message)
        notify({*message, u"warning"_s, 2000, {}});
    if (close)
        Q_EMIT closeRequested();
}

void ConnectionPageRules::notify(const PageMessage &message) const
{
    if (m_notifier)
        m_notifier(message);
}

void ConnectionPageRules::setDownloading(bool downloading)
{
    if (_isDownloading == downloading)
        return;
    _isDownloading = downloading;
    Q_EMIT stateChanged();
}

void ConnectionPageRules::settleDownload()
{
    const QPointer<ConnectionPageRules> self(this);
    QTimer::singleShot(m_timings.downloadSettleMs, this, [self] {
        if (self && self->m_open)
            self->setDownloading(false);
    });
}

QStringList ConnectionPageRules::handlerNames()
{
    return {u"consoleLog"_s, u"downloadFile"_s, u"blobToBase64Handler"_s, u"blobDownloadFailed"_s};
}

void ConnectionPageRules::handleScriptCall(const QString &handler, const QVariantList &args)
{
    if (!m_open)
        return;
    if (handler == u"consoleLog")
        consoleLog(args);
    else if (handler == u"downloadFile")
        downloadFile(args);
    else if (handler == u"blobToBase64Handler")
        blobToBase64Handler(args);
    else if (handler == u"blobDownloadFailed")
        blobDownloadFailed(args);
}

void ConnectionPageRules::consoleLog(const QVariantList &args)
{
    // A page cannot fill the log: one entry holds at most this much of it.
    constexpr qsizetype maxLength = 16 * 1024;
    QString text = argText(args, 0);
    if (text.size() > maxLength)
        text = text.left(maxLength) + u"…"_s;
    // Secrets stay out of the log here as in the page's console messages.
    LoggerManager().info(u"WebView Console: "_s + filterSecrets(text));
}

void ConnectionPageRules::downloadFile(const QVariantList &args)
{
    if (args.isEmpty())
        return;
    const QString address = argText(args, 0);
    const QString name = args.size() > 1 ? argText(args, 1) : FileUtils::defaultFileName();
    LoggerManager().info(u"收到 JS 下载请求: "_s + address + u", 文件名: "_s + name);
    if (QUrl(address).scheme() == u"blob")
        _downloadBlobUrl(address, name);
    else
        _handleFileDownload(address, name);
}

void ConnectionPageRules::blobToBase64Handler(const QVariantList &args)
{
    if (args.size() < 3)
        return;
    const QString name = argText(args, 2);
    LoggerManager().info(u"收到 blob base64 数据，MIME: "_s + argText(args, 1) + u", 文件名: "_s + name);
    download(DownloadPath::base64, argText(args, 0), name);
}

void ConnectionPageRules::blobDownloadFailed(const QVariantList &args)
{
    if (args.isEmpty())
        return;
    LoggerManager().warning(u"Blob 下载失败: "_s + argText(args, 0));
    notify({S::current().downloadNotSupported(), u"error"_s, 2000, {}});
    setDownloading(false);
}

void ConnectionPageRules::downloadStarting(const QUrl &address, const QString &suggestedName)
{
    if (!m_open)
        return;
    const QString text = address.toString();
    LoggerManager().info(u"检测到下载请求: "_s + text + u", 建议文件名: "_s + suggestedName);
    const QString scheme = address.scheme();
    if (scheme == u"blob") {
        LoggerManager().info(u"Android 检测到 blob URL，使用 JavaScript 读取"_s);
        _downloadBlobUrl(text, suggestedName.isEmpty() ? FileUtils::defaultFileName() : suggestedName);
    } else if (scheme == u"data") {
        // The name comes from the content's type.
        _handleFileDownload(text, QString());
    } else {
        _handleFileDownload(text, suggestedName);
    }
}

void ConnectionPageRules::robotDataFileRequested(const QUrl &address)
{
    if (!m_open)
        return;
    download(DownloadPath::robotDataFile, address.toString(), QString());
}

void ConnectionPageRules::_handleFileDownload(const QString &uri, const QString &filename)
{
    download(DownloadPath::page, uri, filename);
}

void ConnectionPageRules::download(DownloadPath path, const QString &url, const QString &filename)
{
    setDownloading(true);
    if (path != DownloadPath::base64)
        LoggerManager().info(u"开始下载文件: "_s + url);

    // The outcome is shown even when the page has left meanwhile: the
    // notifier and the texts are copied, the page is only looked at.
    const QPointer<ConnectionPageRules> self(this);
    const Notifier notifier = m_notifier;
    auto show = [notifier](const PageMessage &message) {
        if (notifier)
            notifier(message);
    };
    auto end = [self] {
        if (self && self->m_open)
            self->settleDownload();
    };
    // The log line of a failure, by path.
    const QString failedPrefix = path == DownloadPath::robotDataFile ? u"文件下载失败: "_s
        : path == DownloadPath::page                                 ? u"下载失败: "_s
                                                                     : u"保存 base64 文件失败: "_s;
    const QString otherFailedPrefix =
        path == DownloadPath::page ? u"下载过程中发生错误: "_s : failedPrefix;

    QFuture<QString> future = path == DownloadPath::base64 ? FileUtils::downloadFile(url, filename, true)
        : path == DownloadPath::robotDataFile              ? FileUtils::downloadFile(url)
                                                           : FileUtils::downloadFile(url, filename);
    const int progressId = trackProgress(future);
    auto ended = [self, progressId] {
        if (self)
            Q_EMIT self->downloadEnded(progressId);
    };
    QObject *context = QCoreApplication::instance();
    std::move(future)
        .then(context,
              [path, show, end, ended](const QString &saved) {
                  if (path != DownloadPath::base64)
                      LoggerManager().info(u"文件下载完成，路径: "_s + saved);
                  show({S::current().fileDownloadComplete(saved), u"success"_s, 4000, saved});
                  ended();
                  end();
              })
        .onFailed(context,
                  [path, show, end, ended, failedPrefix](const DownloadException &e) {
                      if (path == DownloadPath::base64) {
                          LoggerManager().error(failedPrefix + e.toString());
                          show({S::current().fileDownloadFailed(e.toString()), u"error"_s, 2000, {}});
                      } else {
                          LoggerManager().error(failedPrefix + e.message);
                          show({e.message, u"error"_s, 2000, {}});
                      }
                      ended();
                      end();
                  })
        .onFailed(context,
                  [show, end, ended, otherFailedPrefix](const std::exception &e) {
                      const QString failure = QString::fromUtf8(e.what());
                      LoggerManager().error(otherFailedPrefix + failure);
                      show({S::current().fileDownloadFailed(failure), u"error"_s, 2000, {}});
                      ended();
                      end();
                  })
        .onFailed(context, [show, end, ended, otherFailedPrefix] {
            // Abandoned (the application is shutting down) or an unexpected
            // error type.
            const QString failure = u"unknown error"_s;
            LoggerManager().error(otherFailedPrefix + failure);
            show({S::current().fileDownloadFailed(failure), u"error"_s, 2000, {}});
            ended();
            end();
        });
}

int ConnectionPageRules::trackProgress(const QFuture<QString> &future)
{
    // Shown once the download has run for the delay, then brought up to
    // date four times a second from the future's progress text
    // ("<received>/<total>"). The future's own progress signals are
    // throttled and can leave the last value unreported, so it is read.
    const int id = m_nextDownloadId++;
    auto *watcher = new QFutureWatcher<QString>(this);
    auto *tick = new QTimer(watcher);
    tick->setInterval(250);
    auto report = [this, id, watcher] {
        if (!m_open)
            return;
        const QString text = watcher->progressText();
        const qsizetype slash = text.indexOf(u'/');
        const qint64 received = slash < 0 ? 0 : text.left(slash).toLongLong();
        const qint64 total = slash < 0 ? -1 : text.mid(slash + 1).toLongLong();
        Q_EMIT downloadProgress(id, received, total);
    };
    connect(tick, &QTimer::timeout, this, report);
    QTimer::singleShot(m_timings.progressDelayMs, tick, [tick, report] {
        report();
        tick->start();
    });
    connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
    return id;
}

void ConnectionPageRules::_downloadBlobUrl(const QString &blobUrl, const QString &filename)
{
    setDownloading(true);
    const QString script = PageScripts::blobReader(blobUrl, filename);
    const QPointer<ConnectionPageRules> self(this);
    auto done = [self, blobUrl](const QString &error) {
        if (!self || !self->m_open)
            return;
        if (error.isEmpty()) {
            // Cleared when the page answers through one of the handlers.
            LoggerManager().info(u"已触发 blob URL 读取: "_s + blobUrl);
            return;
        }
        LoggerManager().error(u"执行 blob 下载脚本失败: "_s + error);
        self->notify({S::current().fileDownloadFailed(error), u"error"_s, 2000, {}});
        self->setDownloading(false);
    };
    if (!m_runScript) {
        done(u"no web view"_s);
        return;
    }
    m_runScript(script, done);
}
