#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <optional>

class QTimer;

// Durations of the connection page's timers; tests shorten them.
struct ConnectionTimings
{
    int loadTimeoutMs = 10000;       // load watchdog
    int errorWindowMs = 2000;        // further load errors ignored
    int downloadSettleMs = 500;      // `_isDownloading` stays set after a download
    int rendererPingMs = 5000;       // renderer watchdog: ping interval
    int rendererDeadlineMs = 15000;  // renderer watchdog: no answer for this long
    int progressDelayMs = 1000;      // a download shows its progress after this long
};

// A message bar the page asks for. `type` is "info", "success", "warning",
// "error" or "plain" (the default look without an icon). `folderFile`, when
// set, is a saved file whose folder the bar offers to show.
struct PageMessage
{
    QString text;
    QString type;
    int durationMs = 2000;
    QString folderFile;
};

// The rules of one connection page, without widgets: the state of the page
// and every decision about it, fed by the web page's reports and the user's
// requests, answered by signals the page acts on. Everything runs on the
// thread the object lives on (the GUI thread).
//
// Loading: loadStarted() shows the overlay (isPageLoaded() false, progress
// 0) and starts the load watchdog; when it fires while the page is open and
// nothing has loaded, it logs "WebView 加载超时，尝试刷新页面" and asks for a
// reload (a reload is a new start with a new watchdog). loadStopped() hides
// the overlay, cancels the watchdog, asks for the frame injector and leaves
// on the interface's port-error pages ("/subPortError", "/reqPortError").
// A page answered with an HTTP error status is a page that has loaded:
// httpErrorPageLoaded() logs the status and then counts as loadStopped().
// loadCancelled() (a navigation that became a download or was stopped) puts
// back what the start changed. While a page's own dialog (alert, confirm,
// prompt) is open, the load watchdog is held and runs again afresh when the
// dialog closes.
//
// Load errors (loadFailed): logged; the alarm stream's failures and a
// connection abort during a download are ignored; otherwise one error is
// handled per 2-second window, by kind (LoadErrorKind): leave with a plain
// bar, leave with the time-out warning, or only log.
//
// Leaving: requestLeave() closes the page at once while the application is
// active (closeRequested()), otherwise on its next activation; the message,
// if any, is shown at once as a "warning" bar. This is the entry point for
// every way out: the title bar, the robot's refusal on the presence channel,
// port-error pages and load errors.
//
// Downloads: the script handlers (handleScriptCall) "consoleLog",
// "downloadFile", "blobToBase64Handler" and "blobDownloadFailed", the
// engine's download start, and the URL policy's robot data files. Files are
// saved through FileUtils; `_isDownloading` is set while a download runs and
// cleared 500 ms after the end while the page is open. Outcomes are shown
// through the notifier even after the page has closed (bars belong to the
// application). No failure closes the page. Blob addresses the engine
// reports are read by the blob reader script run through the script runner.
//
// After close() no timer changes the state and no signal is emitted.
class ConnectionPageRules : public QObject
{
    Q_OBJECT

public:
    // Shows a message bar; may be called after this object is gone.
    using Notifier = std::function<void(const PageMessage &message)>;
    // Runs a script in the page's top window; calls `done` once it has been
    // evaluated, with an empty text, or with the failure's text.
    using ScriptRunner = std::function<void(const QString &script, std::function<void(const QString &error)> done)>;

    explicit ConnectionPageRules(const ConnectionTimings &timings = ConnectionTimings(), QObject *parent = nullptr);

    void setNotifier(Notifier notifier) { m_notifier = std::move(notifier); }
    void setScriptRunner(ScriptRunner runner) { m_runScript = std::move(runner); }

    // The page's state.
    bool isOpen() const { return m_open; }
    bool isPageLoaded() const { return _isPageLoaded; }
    double loadingProgress() const { return _loadingProgress; }
    bool isHandlingError() const { return _isHandlingError; }
    bool isDownloading() const { return _isDownloading; }
    bool isAppActive() const { return _isAppActive; }
    bool hasPendingPop() const { return _hasPendingPop; }
    bool isLoadWatchdogRunning() const;
    bool isPageDialogOpen() const { return m_dialogOpen; }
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

    // The application's state changed (resumed, inactive, hidden, ...).
    void appStateChanged(Qt::ApplicationState state);

    // Leaves the page (see above).
    void requestLeave(const std::optional<QString> &message = std::nullopt);

    // The script handlers, by name, in the order they are registered.
    static QStringList handlerNames();
    // A call of a page script through the bridge; unknown names do nothing.
    void handleScriptCall(const QString &handler, const QVariantList &args);
    // The engine reports a download (the engine itself saves nothing).
    void downloadStarting(const QUrl &address, const QString &suggestedName);
    // The URL policy met a robot data file (the navigation was refused).
    void robotDataFileRequested(const QUrl &address);

    // The download paths.
    void _handleFileDownload(const QString &uri, const QString &filename);
    void _downloadBlobUrl(const QString &blobUrl, const QString &filename);

    // The description logged for an HTTP error status, e.g. "404 Not Found".
    static QString httpStatusText(int status);

Q_SIGNALS:
    // The state shown changed: redraw.
    void stateChanged();
    void reloadRequested();
    // Close the page now.
    void closeRequested();
    // Run the frame injector in the top window (without waiting for it).
    void frameInjectorRequested();
    // A download that has run for a while: `received` bytes of `total`
    // (-1 when unknown). `id` tells concurrent downloads apart.
    void downloadProgress(int id, qint64 received, qint64 total);
    // That download has ended (its progress display goes away).
    void downloadEnded(int id);

private:
    enum class DownloadPath { page, robotDataFile, base64 };

    void onLoadTimeout();
    void setDownloading(bool downloading);
    void settleDownload();
    void notify(const PageMessage &message) const;
    void download(DownloadPath path, const QString &url, const QString &filename);
    void consoleLog(const QVariantList &args);
    void downloadFile(const QVariantList &args);
    void blobToBase64Handler(const QVariantList &args);
    void blobDownloadFailed(const QVariantList &args);
    int trackProgress(const QFuture<QString> &future);

    const ConnectionTimings m_timings;
    Notifier m_notifier;
    ScriptRunner m_runScript;
    bool m_open = true;

    bool _isPageLoaded = false;
    double _loadingProgress = 0.0;
    bool _isHandlingError = false;
    QTimer *_loadTimeoutTimer;
    bool _isDownloading = false;
    bool _isAppActive = true;
    bool _hasPendingPop = false;

    // What a load start changed, put back when that navigation is cancelled.
    bool m_loadedBeforeStart = false;
    double m_progressBeforeStart = 0.0;
    // A page dialog holds the load watchdog.
    bool m_dialogOpen = false;
    bool m_watchdogHeld = false;
    int m_nextDownloadId = 1;
};
