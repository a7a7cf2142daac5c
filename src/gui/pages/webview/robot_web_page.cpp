#include "gui/pages/webview/robot_web_page.h"

#include "core/connection/connection_url.h"
#include "core/connection/load_error_kind.h"
#include "core/download/robot_data_files.h"
#include "core/logger/logger_manager.h"
#include "core/logger/secret_filter.h"
#include "gui/dialog/page_dialog.h"

#include <QAction>
#include <QRegularExpression>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

RobotWebPage::RobotWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    // One window only: createWindow() gives nothing.
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // No developer tools and no source view from the context menu, which
    // otherwise stays as the engine builds it.
    action(InspectElement)->setVisible(false);
    action(ViewSource)->setVisible(false);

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

bool RobotWebPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    const LoggerManager logger;
    const QString scheme = url.scheme();
    bool accept = true;
    if (scheme == u"javascript" || scheme == u"file") {
        logger.warning(u"Blocked unsafe URL scheme: "_s + scheme);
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

} // namespace

void RobotWebPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    Q_EMIT pageDialogOpened();
    PageDialog::alert(QWebEngineView::forPage(this), originText(securityOrigin), msg);
    Q_EMIT pageDialogClosed();
}

bool RobotWebPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    Q_EMIT pageDialogOpened();
    const bool accepted = PageDialog::confirm(QWebEngineView::forPage(this), originText(securityOrigin), msg);
    Q_EMIT pageDialogClosed();
    return accepted;
}

bool RobotWebPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                    QString *result)
{
    Q_EMIT pageDialogOpened();
    const bool accepted = PageDialog::prompt(QWebEngineView::forPage(this), originText(securityOrigin), msg, defaultValue, result);
    Q_EMIT pageDialogClosed();
    return accepted;
}
