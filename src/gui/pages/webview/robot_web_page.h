#pragma once

#include "core/connection/page_console_log.h"

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineLoadingInfo;
class QWebEngineProfile;

// The web page of a connection: the robot's web interface with this
// program's rules for navigation, console output and windows.
//
// Rules:
//  - URL policy (every navigation, main frame and frames): "javascript" and
//    "file" addresses are refused with the warning "Blocked unsafe URL
//    scheme: <scheme>"; every other navigation is logged as "即将加载的 URL:
//    <address>"; an address whose path ends (case-sensitively) in
//    ".brontavi_data", ".brontavi_image", ".path" or ".traj" is refused and
//    reported by robotDataFileRequested() so that it is saved instead, while
//    the page stays where it is.
//  - Console: messages of level warning and error are logged as "WebView
//    Console: <text>" with password, token and secret values and
//    authorization credentials replaced by "[FILTERED]", cut and
//    rate-limited (PageConsoleLog); other levels are dropped.
//  - No new windows, no developer tools, no source view.
//
// Load reports: the engine's loading signals are turned into the events the
// connection page acts on. A navigation refused by the URL policy produces
// none of them; any other cancelled navigation (net::ERR_ABORTED, e.g. one
// that became a download) is pageLoadCancelled(), never a failure. A page
// the server answered with an HTTP error status (404, 500, ...) has loaded
// and is shown: pageHttpErrorLoaded(), never a failure.
//
// Page dialogs (alert, confirm, prompt) are shown in the program's own look
// (PageDialog); pageDialogOpened() and pageDialogClosed() bracket each one,
// since the renderer answers nothing while it waits for the user.
class RobotWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit RobotWebPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    // Reloads the page. The engine reports no new load start for a reload
    // while a load is still under way; this reports it then.
    void reloadPage();

    // The URL policy (public so that addresses no page can navigate to, such
    // as "javascript:", can be put to it directly).
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

    void triggerAction(WebAction action, bool checked = false) override;

    // Replaces secret values (passwords, tokens, secrets, authorization
    // credentials) by "[FILTERED]"; see filterSecrets() in secret_filter.h.
    static QString filterSecrets(const QString &text);
    // Whether the policy saves the address as a robot data file.
    static bool isRobotDataFile(const QUrl &url);

Q_SIGNALS:
    void pageLoadStarted(const QUrl &url);
    void pageLoadProgress(int percent);
    void pageLoadStopped(const QUrl &url);
    void pageLoadFailed(const QUrl &url, int netError, const QString &description);
    void pageLoadCancelled(const QUrl &url);
    void pageHttpErrorLoaded(const QUrl &url, int status);
    void pageDialogOpened();
    void pageDialogClosed();
    // A robot data file the page navigated to; the navigation was refused.
    void robotDataFileRequested(const QUrl &url);
    // The URL policy let the top page (`isMainFrame`) or a frame navigate to `url`.
    void documentNavigating(const QUrl &url, bool isMainFrame);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceId) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;

private:
    void onLoadingChanged(const QWebEngineLoadingInfo &info);

    PageConsoleLog m_console;
    bool m_loading = false;
    // The main-frame navigation the URL policy refused last: the engine still
    // reports its start and its end (net::ERR_ABORTED), which are swallowed.
    QUrl m_refusedUrl;
    bool m_inRefusedNavigation = false;
};
