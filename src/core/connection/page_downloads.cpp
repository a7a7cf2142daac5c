#include "core/connection/page_downloads.h"

#include "core/clock.h"
#include "core/connection/blob_link_watch.h"
#include "core/connection/page_scripts.h"
#include "core/connection/page_text.h"
#include "core/download/download_exception.h"
#include "core/download/download_target.h"
#include "core/download/engine_file.h"
#include "core/download/file_utils.h"
#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/logger/secret_filter.h"
#include "core/when_finished.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// The text form of an argument a page script passed.
QString argText(const QVariantList &args, int index)
{
    return index < args.size() ? args.at(index).toString() : QString();
}

// Longest blob: address and download name a link report may carry.
constexpr qsizetype maxBlobAddressLength = 8 * 1024;
constexpr qsizetype maxLinkNameLength = 4 * 1024;
// Names of cancelled blob reader runs kept until their answer comes.
constexpr qsizetype maxCancelledReaders = 16;

// The error bar of a failed download: what failed and why, in the language
// shown when it is raised.
PageMessage failedBar(const DownloadFailure &failure)
{
    return {S::current().fileDownloadFailed(failure.describe()), PageMessage::Kind::error, 2000, {}};
}

PageMessage cancelledBar()
{
    return failedBar({DownloadFailure::Reason::cancelled, QString()});
}

// What a download is called for the user: its name, or the last part of
// its address (never a whole data: address).
QString shownName(const QString &url, const QString &filename)
{
    if (!filename.isEmpty())
        return filename;
    if (url.startsWith(u"data:"_s, Qt::CaseInsensitive))
        return u"data:"_s;
    const QString path = QUrl(url).path();
    const QString last = path.mid(path.lastIndexOf(u'/') + 1);
    return last.isEmpty() ? url : last;
}
} // namespace

PageDownloads::PageDownloads(const ConnectionTimings &timings, QObject *parent)
    : QObject(parent)
    , m_timings(timings)
    , m_blobLinks(new BlobLinkWatch(timings.engineDownloadWaitMs, this))
    , m_queue(new DownloadQueue(this))
{
    connect(m_blobLinks, &BlobLinkWatch::readerNeeded, this, &PageDownloads::readBlob);
    connect(m_blobLinks, &BlobLinkWatch::refusedBySandbox, this,
            [this] { notify({S::current().downloadSandboxRefused(), PageMessage::Kind::error, 4000, {}}); });
    connect(m_queue, &DownloadQueue::changed, this, [this] { Q_EMIT waitingChanged(m_queue->waitingCount()); });
    refreshBaseFolder();
}

void PageDownloads::close()
{
    m_open = false;
    m_blobLinks->close();
    // Those still waiting go with the page; those running end as they do.
    const QList<int> ids = m_queue->ids();
    int dropped = 0;
    for (const int id : ids) {
        if (!m_queue->isRunning(id) && m_queue->cancel(id))
            ++dropped;
    }
    if (dropped > 0)
        LoggerManager().info(u"页面已离开，丢弃排队等待的下载: "_s + QString::number(dropped));
    m_queue->close();
}

void PageDownloads::refreshBaseFolder()
{
    whenFinished(this, FileUtils::getDefaultDestinationDirectory(), [this](const QString &folder) {
        m_baseFolder = folder;
    });
}

void PageDownloads::notify(const PageMessage &message) const
{
    if (m_notifier)
        m_notifier(message);
}

void PageDownloads::setDownloading(bool downloading)
{
    m_downloading = downloading;
}

void PageDownloads::settleDownload()
{
    const QPointer<PageDownloads> self(this);
    QTimer::singleShot(m_timings.downloadSettleMs, this, [self] {
        if (self && self->m_open && self->m_queue->isEmpty())
            self->setDownloading(false);
    });
}

void PageDownloads::settleNow()
{
    if (m_queue->isEmpty())
        setDownloading(false);
}

void PageDownloads::cancel(int id)
{
    if (!m_queue->ids().contains(id))
        return;
    const QString name = m_queue->nameOf(id);
    LoggerManager().warning(u"用户取消了下载: "_s + PageText::cut(name, PageText::maxShortText));
    if (m_queue->isRunning(id))
        m_cancelled.insert(id);
    if (m_queue->cancel(id)) {
        // It was waiting: it never starts.
        notify(cancelledBar());
        settleNow();
    }
}

void PageDownloads::cancelAll()
{
    const QList<int> ids = m_queue->ids();
    // The waiting ones first, so that none starts as a running one ends.
    for (auto id = ids.crbegin(); id != ids.crend(); ++id)
        cancel(*id);
}

void PageDownloads::downloadFile(const QVariantList &args)
{
    if (!m_open || args.isEmpty())
        return;
    const QString address = argText(args, 0);
    const QString name = args.size() > 1 ? argText(args, 1) : FileUtils::defaultFileName();
    LoggerManager().info(u"收到 JS 下载请求: "_s + filterAddress(address) + u", 文件名: "_s + name);
    if (QUrl(address).scheme() == u"blob")
        readBlob(address, name);
    else
        download(DownloadPath::page, address, name);
}

void PageDownloads::blobToBase64Handler(const QVariantList &args)
{
    if (!m_open || args.size() < 3)
        return;
    const QString name = argText(args, 2);
    if (m_cancelledReaders.removeOne(name)) {
        LoggerManager().info(u"下载已被用户取消，忽略页面交来的内容: "_s + PageText::cut(name, PageText::maxShortText));
        return;
    }
    LoggerManager().info(u"收到 blob base64 数据，MIME: "_s + argText(args, 1) + u", 文件名: "_s + name);
    // The answer of a blob reader run goes on in its place.
    const auto reader = std::find_if(m_readers.begin(), m_readers.end(),
                                     [&name](const Reader &r) { return r.name == name; });
    int readerId = 0;
    if (reader != m_readers.end()) {
        readerId = reader->id;
        delete reader->display.data();
        m_readers.erase(reader);
    }
    download(DownloadPath::base64, argText(args, 0), name, readerId);
}

void PageDownloads::blobDownloadFailed(const QVariantList &args)
{
    if (!m_open || args.isEmpty())
        return;
    LoggerManager().warning(u"Blob 下载失败: "_s + argText(args, 0));
    notify({S::current().downloadNotSupported(), PageMessage::Kind::error, 2000, {}});
    // The oldest reader run is the one that failed: the page answers them in
    // order.
    if (!m_readers.isEmpty())
        endReader(m_readers.constFirst().id);
    settleNow();
}

void PageDownloads::callLost(const QString &handler)
{
    if (!m_open || (handler != u"downloadFile" && handler != u"blobToBase64Handler"))
        return;
    notify(failedBar({DownloadFailure::Reason::pageReaderFailed, QString()}));
}

void PageDownloads::blobLinkLeftToEngine(const QVariantList &args)
{
    if (!m_open || args.size() < 4)
        return;
    BlobLinkWatch::Link link;
    link.address = argText(args, 0);
    link.name = argText(args, 1);
    link.sandboxed = args.at(2).toBool();
    link.recentLinks = qMax(1, args.at(3).toInt());
    if (!link.address.startsWith(u"blob:"_s) || link.address.size() > maxBlobAddressLength
        || link.name.size() > maxLinkNameLength)
        return;
    m_blobLinks->linkLeftToEngine(link);
}

void PageDownloads::documentLoading(const QUrl &address)
{
    m_origins.add(address);
}

bool PageDownloads::isOwnEngineDownload(const QUrl &address) const
{
    if (!m_open)
        return false;
    return address.scheme() == u"data" || m_origins.contains(address)
           || m_blobLinks->isWaitingFor(address.toString());
}

std::optional<EngineSave> PageDownloads::downloadStarting(quint32 id, const QUrl &address,
                                                         const QString &suggestedName)
{
    if (!m_open)
        return std::nullopt;
    const QString text = address.toString();
    LoggerManager().info(u"检测到下载请求: "_s + filterAddress(text) + u", 建议文件名: "_s + suggestedName);
    const QString scheme = address.scheme();
    if (scheme == u"blob") {
        m_blobLinks->engineDownloadStarting(text);
        return saveByEngine(id, text, suggestedName.isEmpty() ? FileUtils::defaultFileName() : suggestedName);
    }
    if (scheme == u"data") {
        // The name comes from the content's type.
        download(DownloadPath::page, text, QString());
    } else {
        download(DownloadPath::page, text, suggestedName);
    }
    return std::nullopt;
}

std::optional<EngineSave> PageDownloads::saveByEngine(quint32 id, const QString &address, const QString &name)
{
    // Looked up ahead; only a download started before the lookup has
    // answered (the page would have had to offer it within moments of
    // opening) waits for it here.
    if (!m_baseFolder)
        m_baseFolder = DownloadTarget::defaultDestinationDirectory();
    const QPointer<PageDownloads> self(this);
    const PageNotifier notifier = m_notifier;
    auto show = [notifier](const PageMessage &message) {
        if (notifier)
            notifier(message);
    };
    if (m_baseFolder->isEmpty()) {
        const DownloadFailure failure(DownloadFailure::Reason::noFolder,
                                      u"No downloads folder or home folder is known"_s);
        LoggerManager().error(u"浏览器引擎下载失败: "_s + failure.text + u", URL: "_s + filterAddress(address));
        show(failedBar(failure));
        return std::nullopt;
    }
    const EngineFile file(*m_baseFolder, name, QString::number(id) + u'-' + QString::number(Clock::nowMsecs()));
    LoggerManager().info(u"blob URL 由浏览器引擎直接保存，临时文件: "_s + file.temporaryPath());
    setDownloading(true);
    // Answered now, so it runs now: it takes a place all the same.
    const int progressId = m_queue->addRunning(name);

    // The bytes the engine has written, shown in the page's strip while the
    // download runs (the strip's display lives as long as `display`).
    auto written = std::make_shared<std::pair<qint64, qint64>>(0, -1);
    auto *display = new QObject(this);
    trackProgress(progressId, [written] { return Progress{written->first, written->second, false}; }, display);

    EngineSave save;
    save.folder = file.folder();
    save.temporaryName = file.temporaryName();
    // Cancelled through whoever follows the engine's download.
    const std::shared_ptr<std::function<void()>> cancelEngine = save.cancel;
    m_queue->setCancel(progressId, [cancelEngine] {
        if (*cancelEngine)
            (*cancelEngine)();
    });
    save.progress = [written](qint64 received, qint64 total) { *written = {received, total}; };
    auto done = std::make_shared<bool>(false);
    save.ended = [self, show, file, address, progressId, display = QPointer<QObject>(display),
                  done](EngineSaveEnd end, const DownloadFailure &failure) {
        if (*done)
            return;
        *done = true;
        auto finish = [self, progressId, display] {
            delete display.data();
            if (!self)
                return;
            Q_EMIT self->downloadEnded(progressId);
            self->m_cancelled.remove(progressId);
            self->m_queue->finished(progressId);
            if (self->m_open)
                self->settleDownload();
            self->refreshBaseFolder();
        };
        if (end == EngineSaveEnd::completed) {
            file.commit().then(QCoreApplication::instance(),
                               [show, file, finish](const std::optional<DownloadFailure> &failure) {
                if (!failure) {
                    show({S::current().fileDownloadComplete(file.path()), PageMessage::Kind::success, 4000, file.path()});
                } else {
                    LoggerManager().error(u"保存浏览器引擎下载的文件失败: "_s + failure->text);
                    show(failedBar(*failure));
                }
                finish();
            });
            return;
        }
        const bool cancelled = end == EngineSaveEnd::cancelled;
        if (cancelled)
            LoggerManager().warning(u"浏览器引擎下载已取消: "_s + filterAddress(address));
        else
            LoggerManager().error(u"浏览器引擎下载失败: "_s + failure.text + u", URL: "_s + filterAddress(address));
        // The end is told once the partial file is gone: a user who looks
        // at the folder after the bar finds no trace of it.
        file.discard().then(QCoreApplication::instance(), [show, cancelled, failure, finish] {
            show(cancelled ? cancelledBar() : failedBar(failure));
            finish();
        });
    };
    return save;
}

void PageDownloads::robotDataFileRequested(const QUrl &address)
{
    if (!m_open)
        return;
    download(DownloadPath::robotDataFile, address.toString(), QString());
}

void PageDownloads::download(DownloadPath path, const QString &url, const QString &filename, int reader)
{
    if (reader != 0) {
        // In the reader's place, which it holds already.
        runDownload(reader, path, url, filename);
        return;
    }
    if (!m_open)
        return;
    // Content that comes with the request waits with it.
    const bool carriesContent = path == DownloadPath::base64 || url.startsWith(u"data:"_s, Qt::CaseInsensitive);
    const QPointer<PageDownloads> self(this);
    const int id = m_queue->add(shownName(url, filename), carriesContent ? url.size() : 0,
                                [self, path, url, filename](int id) {
                                    if (self)
                                        self->runDownload(id, path, url, filename);
                                });
    if (id == 0) {
        notify({S::current().downloadTooMany(), PageMessage::Kind::error, 4000, {}});
        return;
    }
    setDownloading(true);
}

void PageDownloads::runDownload(int id, DownloadPath path, const QString &url, const QString &filename)
{
    setDownloading(true);
    if (path != DownloadPath::base64)
        LoggerManager().info(u"开始下载文件: "_s + filterAddress(url));

    // The outcome is shown even when the page has left meanwhile: the
    // notifier and the texts are copied, the page is only looked at.
    const QPointer<PageDownloads> self(this);
    const PageNotifier notifier = m_notifier;
    auto show = [notifier](const PageMessage &message) {
        if (notifier)
            notifier(message);
    };
    auto end = [self, id] {
        if (!self)
            return;
        Q_EMIT self->downloadEnded(id);
        self->m_cancelled.remove(id);
        self->m_queue->finished(id);
        if (self->m_open)
            self->settleDownload();
    };
    // The log line of a failure, by path.
    const QString failedPrefix = path == DownloadPath::robotDataFile ? u"文件下载失败: "_s
        : path == DownloadPath::page                                 ? u"下载失败: "_s
                                                                     : u"保存 base64 文件失败: "_s;
    const QString otherFailedPrefix =
        path == DownloadPath::page ? u"下载过程中发生错误: "_s : failedPrefix;

    const int silenceMs = m_timings.downloadSilenceMs;
    const auto progress = std::make_shared<DownloadProgress>();
    QFuture<QString> future = path == DownloadPath::base64
        ? FileUtils::downloadFile(url, filename, true, FileUtils::defaultSilenceMs, progress)
        : FileUtils::downloadFile(url, path == DownloadPath::robotDataFile ? QString() : filename, false, silenceMs,
                                  progress);
    m_queue->setCancel(id, [future]() mutable { future.cancel(); });
    const bool fromRobot = path != DownloadPath::base64 && !url.startsWith(u"data:"_s, Qt::CaseInsensitive);
    trackProgress(id, future, progress, fromRobot);

    // Watched from the application, which outlives the page; each outcome
    // once. (The chain of QFuture continuations of Qt 6.4 does not carry a
    // cancellation past an onFailed() step.)
    auto *watcher = new QFutureWatcher<QString>(QCoreApplication::instance());
    connect(watcher, &QFutureWatcherBase::finished, watcher,
            [watcher, self, id, path, url, show, end, failedPrefix, otherFailedPrefix] {
                watcher->deleteLater();
                QFuture<QString> done = watcher->future();
                try {
                    // Rethrows what the download failed with.
                    done.waitForFinished();
                    if (done.resultCount() > 0) {
                        const QString saved = done.result();
                        if (path != DownloadPath::base64)
                            LoggerManager().info(u"文件下载完成，路径: "_s + saved);
                        show({S::current().fileDownloadComplete(saved), PageMessage::Kind::success, 4000, saved});
                    } else if (self && self->m_cancelled.contains(id)) {
                        // Cancelled by the user (an abandoned one, as the
                        // application quits, is not told).
                        if (path == DownloadPath::base64)
                            LoggerManager().warning(u"下载已取消: "_s + shownName(url, QString()));
                        show(cancelledBar());
                    }
                } catch (const DownloadException &e) {
                    LoggerManager().error(failedPrefix + (path == DownloadPath::base64 ? e.toString() : e.message));
                    show(failedBar(e.failure));
                } catch (const std::exception &e) {
                    const DownloadFailure failure(DownloadFailure::Reason::other, QString::fromUtf8(e.what()));
                    LoggerManager().error(otherFailedPrefix + failure.text);
                    show(failedBar(failure));
                } catch (...) {
                    LoggerManager().error(otherFailedPrefix + u"unknown error"_s);
                    show(failedBar(DownloadFailure()));
                }
                end();
            });
    watcher->setFuture(future);
}

void PageDownloads::trackProgress(int id, std::function<Progress()> read, QObject *lifetime)
{
    // Shown once the download has run for the delay, then brought up to
    // date four times a second.
    auto *tick = new QTimer(lifetime);
    tick->setInterval(250);
    auto report = [this, id, read = std::move(read)] {
        // Not once it has ended: a tick already due must not show it again.
        if (!m_open || !m_queue->isRunning(id))
            return;
        const Progress progress = read();
        Q_EMIT downloadShown(id, PageText::cut(m_queue->nameOf(id), PageText::maxShortText), progress.waitingForRobot);
        Q_EMIT downloadProgress(id, progress.received, progress.total);
    };
    connect(tick, &QTimer::timeout, this, report);
    QTimer::singleShot(m_timings.progressDelayMs, tick, [tick, report] {
        report();
        tick->start();
    });
}

void PageDownloads::trackProgress(int id, const QFuture<QString> &future,
                                  const std::shared_ptr<const DownloadProgress> &progress, bool fromRobot)
{
    // Read from the download's own counts (none while the robot has not
    // answered) for as long as its future runs.
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
    trackProgress(
        id,
        [progress, fromRobot]() -> Progress {
            const std::optional<DownloadProgress::Bytes> bytes = progress->bytes();
            if (!bytes)
                return {0, -1, fromRobot};
            return {bytes->received, bytes->total, false};
        },
        watcher);
}

void PageDownloads::readBlob(const QString &blobUrl, const QString &filename)
{
    if (!m_open)
        return;
    const QPointer<PageDownloads> self(this);
    const int id = m_queue->add(filename, 0, [self, blobUrl, filename](int id) {
        if (self)
            self->runReader(id, blobUrl, filename);
    });
    if (id == 0) {
        notify({S::current().downloadTooMany(), PageMessage::Kind::error, 4000, {}});
        return;
    }
    setDownloading(true);
}

void PageDownloads::runReader(int id, const QString &blobUrl, const QString &filename)
{
    setDownloading(true);
    // Shown while the page reads (its answer comes through the bridge).
    auto *display = new QObject(this);
    m_readers.append({id, filename, display});
    trackProgress(id, [] { return Progress{0, -1, false}; }, display);
    m_queue->setCancel(id, [this, id, filename] {
        m_cancelledReaders.append(filename);
        if (m_cancelledReaders.size() > maxCancelledReaders)
            m_cancelledReaders.removeFirst();
        notify(cancelledBar());
        endReader(id);
        settleNow();
    });
    // A page that never answers does not keep its place for ever.
    const QPointer<PageDownloads> self(this);
    QTimer::singleShot(m_timings.downloadSilenceMs, display, [self, id, filename] {
        if (!self)
            return;
        LoggerManager().error(u"页面未在规定时间内交来 blob 内容: "_s + PageText::cut(filename, PageText::maxShortText));
        self->notify(failedBar({DownloadFailure::Reason::pageReaderFailed, QString()}));
        self->endReader(id);
        self->settleNow();
    });

    const QString script = PageScripts::blobReader(blobUrl, filename);
    auto done = [self, id, blobUrl](const QString &error) {
        if (!self || !self->m_open)
            return;
        if (error.isEmpty()) {
            // Ends when the page answers through one of the handlers.
            LoggerManager().info(u"已触发 blob URL 读取: "_s + filterAddress(blobUrl));
            return;
        }
        LoggerManager().error(u"执行 blob 下载脚本失败: "_s + error);
        self->notify(failedBar({DownloadFailure::Reason::pageReaderFailed, error}));
        self->endReader(id);
        self->settleNow();
    };
    if (!m_runScript) {
        done(u"no web view"_s);
        return;
    }
    m_runScript(script, done);
}

void PageDownloads::endReader(int id)
{
    const auto reader = std::find_if(m_readers.begin(), m_readers.end(), [id](const Reader &r) { return r.id == id; });
    if (reader != m_readers.end()) {
        delete reader->display.data();
        m_readers.erase(reader);
    }
    if (!m_queue->isRunning(id))
        return;
    Q_EMIT downloadEnded(id);
    m_cancelled.remove(id);
    m_queue->finished(id);
}
