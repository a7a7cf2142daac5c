#pragma once

#include "core/connection/connection_timings.h"
#include "core/connection/page_message.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class PageDownloads;

class QTimer;

// The rules of one connection page, without widgets: the state of the page
// and every decision about it, fed by the web page's reports and the user's
// requests, answered by signals the page acts on. Everything runs on the
// thread the object lives on (the GUI thread); every decision is logged.
//
// Loading: loadStarted() shows the overlay (isPageLoaded() false, progress
// 0) and starts the load watchdog; when it fires while the page is open and
// nothing has loaded, it asks for a reload (a reload is a new start with a
// new watchdog). loadStopped() hides the overlay, cancels the watchdog,
// asks for the frame injector and leaves on the interface's port-error
// pages ("/subPortError", "/reqPortError"). A page answered with an HTTP
// error status is a page that has loaded: httpErrorPageLoaded() counts as
// loadStopped(). loadCancelled() (a navigation that became a download or
// was stopped) puts back what the start changed. While a page's own dialog
// (alert, confirm, prompt) is open, the load watchdog is held and runs
// again afresh when the dialog closes.
//
// Load errors (loadFailed): the alarm stream's failures and a connection
// abort while the page's downloads run (PageDownloads) are ignored;
// otherwise one error is handled per error window, by kind (LoadErrorKind):
// leave with a plain bar, leave with the time-out warning, or only log. A
// robot server that drops the request (reset, closed, empty or invalid
// answer) gets one more try: the page stays under its overlay and the load
// watchdog reloads it; when that load fails this way as well (before any
// page has loaded), the page leaves as for an unreachable robot.
//
// A renderer that crashed (rendererCrashed(), never the watchdog's own end
// of a hung renderer) is reloaded; a second crash within the crash window
// leaves with the warning `pageCrashedError`.
//
// Leaving: requestLeave() closes the page at once while the application is
// active (closeRequested()), otherwise on its next activation; the message,
// if any, is a "warning" bar, shown at once when the page closes at once,
// and when the application is active again otherwise (a bar shown while the
// window is minimized or hidden would go unseen). This is the entry point
// for every way out: the title bar, the robot's refusal on the presence
// channel, port-error pages, load errors and renderer crashes. "Active" is
// what the page's window tells (WindowLifecycle): shown on the desktop,
// with or without the focus.
//
// After close() no timer changes the state and no signal is emitted.
class ConnectionPageRules : public QObject
{
    Q_OBJECT

public:
    explicit ConnectionPageRules(const ConnectionTimings &timings = ConnectionTimings(), QObject *parent = nullptr);

    void setNotifier(PageNotifier notifier) { m_notifier = std::move(notifier); }
    // The page's downloads, asked whether one runs (see loadFailed).
    void setDownloads(const PageDownloads *downloads);

    // The page's state.
    bool isPageLoaded() const { return m_pageLoaded; }
    double loadingProgress() const { return m_loadingProgress; }
    bool isHandlingError() const { return m_handlingError; }
    bool isAppActive() const { return m_appActive; }
    bool hasPendingPop() const { return m_pendingPop; }
    // The messages a deferred leave shows once the application is active.
    const QList<PageMessage> &pendingMessages() const { return m_pendingMessages; }
    bool isLoadWatchdogRunning() const;
    const ConnectionTimings &timings() const { return m_timings; }

    // The page has left: timers stop, nothing changes any more.
    void close();

    // Reports of the web page.
    void loadStarted(const QUrl &address);
    void loadProgress(int percent);
    void loadStopped(const QUrl &address);
    void httpErrorPageLoaded(const QUrl &address, int status);
    void loadCancelled(const QUrl &address);
    void loadFailed(const QUrl &address, int netError, const QString &description);
    void pageDialogOpened();
    void pageDialogClosed();
    // The renderer of the page at `address` ended without being asked to
    // (`reason`: how, e.g. "crashed, exit code 11").
    void rendererCrashed(const QUrl &address, const QString &reason);

    // The application's state changed (resumed, inactive, hidden, ...).
    void appStateChanged(Qt::ApplicationState state);

    // Leaves the page (see above).
    void requestLeave(const std::optional<QString> &message = std::nullopt);

    // The description logged for an HTTP error status, e.g. "404 Not Found".
    static QString httpStatusText(int status);

Q_SIGNALS:
    // The state shown changed: redraw.
    void stateChanged();
    void reloadRequested();
    // Leave the page now (the page does so once none of its dialogs is
    // open).
    void closeRequested();
    // Run the frame injector in the top window (without waiting for it).
    void frameInjectorRequested();

private:
    void onLoadTimeout();
    // Closes the page now or on the next activation; `message` is shown
    // when it closes.
    void leave(const std::optional<PageMessage> &message);
    void notify(const PageMessage &message) const;
    bool isDownloading() const;

    const ConnectionTimings m_timings;
    PageNotifier m_notifier;
    QPointer<const PageDownloads> m_downloads;
    bool m_open = true;

    bool m_pageLoaded = false;
    double m_loadingProgress = 0.0;
    bool m_handlingError = false;
    QTimer *m_loadWatchdog;
    bool m_appActive = true;
    bool m_pendingPop = false;

    // What a load start changed, put back when that navigation is cancelled.
    bool m_loadedBeforeStart = false;
    double m_progressBeforeStart = 0.0;
    // A page dialog holds the load watchdog.
    bool m_dialogOpen = false;
    bool m_watchdogHeld = false;
    // The robot's server dropped the last request; no page loaded since.
    bool m_serverDroppedLoad = false;
    // Shown when a deferred leave closes the page.
    QList<PageMessage> m_pendingMessages;
    // Since the last renderer crash (invalid: none yet).
    QElapsedTimer m_sinceRendererCrash;
};
