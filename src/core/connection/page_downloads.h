#pragma once

#include "core/connection/connection_timings.h"
#include "core/connection/download_queue.h"
#include "core/connection/engine_save.h"
#include "core/connection/page_message.h"
#include "core/connection/page_origins.h"
#include "core/download/download_failure.h"
#include "core/download/download_progress.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class BlobLinkWatch;

// The downloads of one connection page, without widgets: every way a robot's
// interface offers a file, each saved through FileUtils, with its outcome
// shown as a message bar and its progress reported.
//
// The ways in, each a public request: the page scripts' handlers
// "downloadFile" (an address and a name; `blob:` addresses are read by the
// blob reader script), "blobToBase64Handler" (Base64 content, its type and
// name) and "blobDownloadFailed" (the blob reader gave up); the engine's own
// download start (downloadStarting); and the URL policy's robot data files
// (robotDataFileRequested). Anything a page passes is checked here.
//
// Blob links with a download attribute are saved by the engine itself, at
// its own speed, with nothing of the blob passing through the page's script
// or the bridge: the scripts let their click go ahead and report the link
// ("blobLinkLeftToEngine"); the engine's download start for a `blob:`
// address is answered with a temporary file in the target folder
// (EngineSave, EngineFile), which takes the final name once complete. A
// link the engine reports no download for is read by the blob reader script
// after all (BlobLinkWatch), unless the engine's own rules refused it.
//
// The browser profile is shared by the connection pages: isOwnEngineDownload()
// tells this page's engine downloads by the origins of its documents
// (PageOrigins) and the links its scripts reported.
//
// Order and limits: at most DownloadQueue::maxRunning downloads run at
// once; the rest wait in the order the page offered them, and a page that
// offers more than the queue holds is told so (DownloadQueue). Every
// download can be cancelled (cancel()): a waiting one is dropped, an HTTP
// transfer or a decoding is stopped, the engine is asked to stop its save,
// and the blob reader's answer is ignored when it comes. An HTTP download
// waits for the robot's answer without limit (shown as waiting for the
// robot) and ends after ConnectionTimings::downloadSilenceMs without a byte
// from it once it has answered; the blob reader's answer is waited for as
// long.
//
// isDownloading() is true while a download runs or waits, and for
// ConnectionTimings::downloadSettleMs after the last one's end while the
// page is open (it clears at once after a blob reader's failure); the
// page's load rules ask it.
//
// Failure: a failure's bar says what failed and why in the language shown
// (DownloadFailure::describe()); no failure closes the page.
//
// Threads and lifetime: everything runs on the thread the object lives on
// (the GUI thread); files are written by FileUtils' workers. Outcomes are
// shown through the notifier even after the page has closed (bars belong to
// the application). After close() no timer changes the state and no signal
// is emitted; what still waits goes with the page, downloads under way
// still finish and show their outcome.
class PageDownloads : public QObject
{
    Q_OBJECT

public:
    // Runs a script in the page's top window; calls `done` once it has been
    // evaluated, with an empty text, or with the failure's text.
    using ScriptRunner = std::function<void(const QString &script, std::function<void(const QString &error)> done)>;

    explicit PageDownloads(const ConnectionTimings &timings = ConnectionTimings(), QObject *parent = nullptr);

    void setNotifier(PageNotifier notifier) { m_notifier = std::move(notifier); }
    void setScriptRunner(ScriptRunner runner) { m_runScript = std::move(runner); }

    bool isDownloading() const { return m_downloading; }
    // The downloads running and waiting.
    const DownloadQueue &queue() const { return *m_queue; }
    // Cancels download `id` (as the progress signals name it), or all.
    void cancel(int id);
    void cancelAll();
    bool isOpen() const { return m_open; }
    // The page has left.
    void close();

    // The script handlers of downloads; arguments as the page passed them
    // (anything missing or of another type is refused quietly).
    void downloadFile(const QVariantList &args);
    void blobToBase64Handler(const QVariantList &args);
    void blobDownloadFailed(const QVariantList &args);
    // A call of the page to `handler` was lost on its way (a sliced call
    // that broke the rules): for a download handler the user is told that
    // the page could not hand the file over.
    void callLost(const QString &handler);
    // The scripts' report of a blob: link whose click they left to the engine
    // (address, download name, whether its frame is sandboxed without
    // "allow-downloads", how many such links its document left within a
    // second); anything malformed is refused quietly.
    void blobLinkLeftToEngine(const QVariantList &args);

    // A document of the page loads from `address` (the URL policy let it).
    void documentLoading(const QUrl &address);
    // Whether the engine's download of `address` is this page's: it comes
    // from an origin of the page's documents or is a blob link its scripts
    // reported. A data: address has no origin and carries its content: any
    // open page takes it.
    bool isOwnEngineDownload(const QUrl &address) const;

    // The engine reports a download of this page; `id` is the engine's. The
    // answer is decided at once. For a `blob:` address the engine saves the
    // file itself, and the answer says where and follows the download to its
    // end; nothing when no folder can be found (the failure is shown). Any
    // other address is fetched or decoded by the client, and the answer is
    // nothing: the engine saves nothing.
    std::optional<EngineSave> downloadStarting(quint32 id, const QUrl &address, const QString &suggestedName);
    // The URL policy met a robot data file (the navigation was refused).
    void robotDataFileRequested(const QUrl &address);

Q_SIGNALS:
    // A download that has run for a while: `received` bytes of `total`
    // (-1 when unknown). `id` tells concurrent downloads apart.
    void downloadProgress(int id, qint64 received, qint64 total);
    // The same report, with the download's name and whether the robot has
    // not answered yet; emitted just before downloadProgress().
    void downloadShown(int id, const QString &name, bool waitingForRobot);
    // How many downloads wait for their turn.
    void waitingChanged(int waiting);
    // That download has ended (its progress display goes away).
    void downloadEnded(int id);

private:
    enum class DownloadPath { page, robotDataFile, base64 };

    // What the progress display reads of a running download.
    struct Progress
    {
        qint64 received = 0;
        qint64 total = -1;
        bool waitingForRobot = false;
    };
    // A blob reader run that waits for the page's answer.
    struct Reader
    {
        int id = 0;
        QString name;
        QPointer<QObject> display;  // its progress and its time limit
    };

    void setDownloading(bool downloading);
    // Clears isDownloading() once nothing runs or waits: after the settle
    // time, or at once.
    void settleDownload();
    void settleNow();
    void notify(const PageMessage &message) const;
    // Queues a download (or runs it in the place of `reader`, the blob
    // reader run whose answer it is).
    void download(DownloadPath path, const QString &url, const QString &filename, int reader = 0);
    void runDownload(int id, DownloadPath path, const QString &url, const QString &filename);
    // Queues a blob reader run for `blobUrl`, saved as `filename` once the
    // page answers.
    void readBlob(const QString &blobUrl, const QString &filename);
    void runReader(int id, const QString &blobUrl, const QString &filename);
    // Ends reader `id` (its answer came, failed or was cancelled).
    void endReader(int id);
    std::optional<EngineSave> saveByEngine(quint32 id, const QString &address, const QString &name);
    // Shows download `id`'s progress, read from `read`, from
    // progressDelayMs on; stops when `lifetime` is destroyed.
    void trackProgress(int id, std::function<Progress()> read, QObject *lifetime);
    void trackProgress(int id, const QFuture<QString> &future, const std::shared_ptr<const DownloadProgress> &progress,
                       bool fromRobot);
    void refreshBaseFolder();

    const ConnectionTimings m_timings;
    PageNotifier m_notifier;
    ScriptRunner m_runScript;
    PageOrigins m_origins;
    BlobLinkWatch *m_blobLinks;
    DownloadQueue *m_queue;
    QList<Reader> m_readers;
    // Names of reader runs the user cancelled whose answer has not come.
    QStringList m_cancelledReaders;
    // Downloads the user cancelled, until they end.
    QSet<int> m_cancelled;
    // The downloads folder, looked up off the GUI thread ahead of the
    // engine's download starts, which must be answered at once.
    std::optional<QString> m_baseFolder;
    bool m_open = true;
    bool m_downloading = false;
};
