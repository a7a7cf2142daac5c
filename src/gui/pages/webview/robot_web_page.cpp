#include "gui/pages/webview/robot_web_page.h"

#include "core/connection/connection_url.h"
#include "core/connection/load_error_kind.h"
#include "core/connection/page_text.h"
#include "core/download/robot_data_files.h"
#include "core/logger/logger_manager.h"
#include "core/logger/secret_filter.h"
#include "gui/pages/webview/page_dialogs.h"

#include <QAction>
#include <QAuthenticator>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

RobotWebPage::RobotWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_schemeWarnings(u"已拦截的不安全 URL 协议过多，未记录: "_s)
{
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    // One window only: createWindow() gives nothing.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Addresses of schemes the engine does not know (mailto:, ms-settings:,
    // a program's own) are never handed to the system, not even after a
    // click: the engine refuses them itself, and the policy below does too.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // No full screen (the engine refuses it itself) and nothing read from
    // the clipboard.
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    // No developer tools and no source view from the context menu, which
    // otherwise stays as the engine builds it.
    action(InspectElement)->setVisible(false);
    action(ViewSource)->setVisible(false);

    // The client never sends credentials for a page, as its own downloads
    // never do: the request is refused and the robot's answer (its 401 or
    // 407 page) is what the page shows. A request left unanswered would make
    // the engine retry until it gives up with an error, and the load
    // watchdog would reload the page into the same request every time.
    const auto refuseCredentials = [](const QUrl &address, QAuthenticator *authenticator) {
        LoggerManager().warning(u"页面要求输入密码，客户端不发送密码: "_s + ConnectionUrl::logText(address));
        *authenticator = QAuthenticator();
    };
    connect(this, &QWebEnginePage::authenticationRequired, this, refuseCredentials);
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [refuseCredentials](const QUrl &address, QAuthenticator *authenticator, const QString &) {
                refuseCredentials(address, authenticator);
            });
    connect(this, &QWebEnginePage::loadingChanged, this, &RobotWebPage::onLoadingChanged);
    connect(this, &QWebEnginePage::loadProgress, this, [this](int percent) {
        if (!m_inRefusedNavigation)
            Q_EMIT pageLoadProgress(percent);
    });
}

void RobotWebPage::reloadPage()
{
    const bool wasLoading = m_loading;
    triggerAction(Reload);
    if (wasLoading)
        Q_EMIT pageLoadStarted(url());
}

void RobotWebPage::triggerAction(WebAction webAction, bool checked)
{
    if (webAction == InspectElement || webAction == ViewSource)
        return;
    QWebEnginePage::triggerAction(webAction, checked);
}

bool RobotWebPage::isRobotDataFile(const QUrl &url)
{
    return RobotDataFiles::isRobotDataFile(url.path());
}

bool RobotWebPage::isNavigable(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme == u"http" || scheme == u"https" || scheme == u"data" || scheme == u"blob"
           || (scheme == u"about" && url.path() == u"blank");
}

void RobotWebPage::warnBlockedScheme(const QUrl &url)
{
    m_schemeWarnings.warn(u"Blocked unsafe URL scheme: "_s + PageText::cut(url.scheme(), maxSchemeLength));
}

bool RobotWebPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    const LoggerManager logger;
    bool accept = true;
    if (!url.isEmpty() && !isNavigable(url)) {
        warnBlockedScheme(url);
        accept = false;
    } else {
        logger.info(u"即将加载的 URL: "_s + ConnectionUrl::logText(url));
        if (isRobotDataFile(url)) {
            // Saved by the connection page; the view stays on its page. The
            // engine wants its answer now, so the navigation is refused at
            // once rather than when the download has ended.
            Q_EMIT robotDataFileRequested(url);
            accept = false;
        }
    }
    if (!accept && isMainFrame)
        m_refusedUrl = url;
    if (accept)
        Q_EMIT documentNavigating(url, isMainFrame);
    return accept;
}

void RobotWebPage::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    const QUrl url = info.url();
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        m_loading = true;
        if (!m_refusedUrl.isEmpty() && url == m_refusedUrl) {
            m_inRefusedNavigation = true;
            return;
        }
        if (!url.isEmpty() && !isNavigable(url)) {
            // A scheme the engine does not know, refused by the engine
            // itself without asking the policy: it ends as an aborted load.
            warnBlockedScheme(url);
            m_refusedUrl = url;
            m_inRefusedNavigation = true;
            return;
        }
        m_refusedUrl.clear();
        m_inRefusedNavigation = false;
        Q_EMIT pageLoadStarted(url);
        return;
    }

    m_loading = false;
    const bool cancelled = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus
        || info.errorCode() == LoadErrorKind::abortedNetError;
    if (cancelled && (m_inRefusedNavigation || (!m_refusedUrl.isEmpty() && url == m_refusedUrl))) {
        m_inRefusedNavigation = false;
        m_refusedUrl.clear();
        return;
    }
    m_inRefusedNavigation = false;
    if (cancelled) {
        Q_EMIT pageLoadCancelled(url);
    } else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
        Q_EMIT pageLoadStopped(url);
    } else if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        Q_EMIT pageHttpErrorLoaded(url, info.errorCode());
    } else {
        Q_EMIT pageLoadFailed(url, info.errorCode(), info.errorString());
    }
}

QString RobotWebPage::filterSecrets(const QString &text)
{
    return ::filterSecrets(text);
}

void RobotWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int,
                                            const QString &)
{
    // Qt folds the console's log, info and debug levels into Info.
    if (level != WarningMessageLevel && level != ErrorMessageLevel)
        return;
    m_console.log(message);
}

QWebEnginePage *RobotWebPage::createWindow(WebWindowType)
{
    return nullptr;
}

namespace {

// The origin a page dialog names as the one asking.
QString originText(const QUrl &origin)
{
    return origin.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
}

// The engine asks whether a page may be left (its "beforeunload" handler
// wants it) as a confirm() in these words. (A page that asks the very same
// itself gets the same dialog, with the same answers.)
bool isLeavePageQuestion(const QString &msg)
{
    static const QString question = QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
    return msg == question;
}

} // namespace

void RobotWebPage::setDialogs(PageDialogs *dialogs)
{
    if (m_dialogs)
        m_dialogs->disconnect(this);
    m_dialogs = dialogs;
    if (!dialogs)
        return;
    connect(dialogs, &PageDialogs::opened, this, &RobotWebPage::pageDialogOpened);
    connect(dialogs, &PageDialogs::closed, this, &RobotWebPage::pageDialogClosed);
}

void RobotWebPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    if (m_dialogs)
        m_dialogs->alert(originText(securityOrigin), msg);
}

bool RobotWebPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    if (!m_dialogs)
        return false;
    if (isLeavePageQuestion(msg))
        return m_dialogs->confirmLeave(originText(securityOrigin.isEmpty() ? url() : securityOrigin));
    return m_dialogs->confirm(originText(securityOrigin), msg);
}

bool RobotWebPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                    QString *result)
{
    if (!m_dialogs)
        return false;
    const std::optional<QString> entered = m_dialogs->prompt(originText(securityOrigin), msg, defaultValue);
    if (entered && result)
        *result = *entered;
    return entered.has_value();
}

QStringList RobotWebPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                      const QStringList &acceptedMimeTypes)
{
    if (!m_dialogs)
        return {};
    return m_dialogs->chooseFiles(originText(url()), mode, oldFiles, acceptedMimeTypes);
}
