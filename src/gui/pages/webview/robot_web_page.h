#pragma once

#include "core/connection/page_console_log.h"
#include "core/connection/repeated_warning.h"

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

class PageDialogs;
class QWebEngineLoadingInfo;
class QWebEngineProfile;

// The web page of a connection: the robot's web interface with this
// program's rules for navigation, console output and windows.
//
// Rules:
//  - URL policy (every navigation, main frame and frames): only http, https,
//    data and blob addresses and about:blank are followed; any other is
//    refused with a warning naming the scheme (at most a few a second in
//    full, the rest counted) and nothing is launched. The
//    engine itself refuses schemes it does not know (mailto:, ms-settings:,
//    ...) without asking the policy; their aborted load is logged with the
//    same warning and reported as nothing. Every other navigation is
//    logged with its address; an address whose path ends
//    (case-sensitively) in ".brontavi_data", ".brontavi_image", ".path" or
//    ".traj" is refused and reported by robotDataFileRequested() so that it
//    is saved instead, while the page stays where it is.
//  - Console: messages of level warning and error are logged, with
//    password, token and secret values and
//    authorization credentials replaced by "[FILTERED]", cut and
//    rate-limited (PageConsoleLog); other levels are dropped.
//  - No new windows (window.open() and target="_blank" open nothing; see
//    PagePermissions), no developer tools, no source view, no reading of
//    the clipboard.
//
// Load reports: the engine's loading signals are turned into the events the
// connection page acts on. A navigation refused by the URL policy produces
// none of them; any other cancelled navigation (net::ERR_ABORTED, e.g. one
// that became a download) is pageLoadCancelled(), never a failure. A page
// the server answered with an HTTP error status (404, 500, ...) has loaded
// and is shown: pageHttpErrorLoaded(), never a failure.
//
// Page dialogs (alert, confirm, prompt, the leave-page confirmation, the
// file chooser) are shown over the view by the PageDialogs set with
// setDialogs(); pageDialogOpened() and pageDialogClosed() bracket each one
// shown, since the renderer answers nothing while it waits for the user.
// Without PageDialogs every dialog is answered at once as cancelled.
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

    // Where the page's dialogs are shown (they live as long as the view).
    void setDialogs(PageDialogs *dialogs);

    // Replaces secret values (passwords, tokens, secrets, authorization
    // credentials) by "[FILTERED]"; see filterSecrets() in secret_filter.h.
    static QString filterSecrets(const QString &text);
    // Whether the policy saves the address as a robot data file.
    static bool isRobotDataFile(const QUrl &url);
    // Whether the policy lets a page or frame navigate to the address's
    // scheme: http, https, data, blob, and about:blank.
    static bool isNavigable(const QUrl &url);
    // The longest scheme a warning names.
    static constexpr qsizetype maxSchemeLength = 64;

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
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;

private:
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    void warnBlockedScheme(const QUrl &url);

    PageConsoleLog m_console;
    QPointer<PageDialogs> m_dialogs;
    RepeatedWarning m_schemeWarnings;
    bool m_loading = false;
    // The main-frame navigation the URL policy refused last: the engine still
    // reports its start and its end (net::ERR_ABORTED), which are swallowed.
    QUrl m_refusedUrl;
    bool m_inRefusedNavigation = false;
};
