#include "core/connection/page_downloads.h"

#include "core/clock.h"
#include "core/connection/blob_link_watch.h"
#include "core/connection/page_scripts.h"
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

// The error bar of a failed download: what failed and why, in the language
// shown when it is raised.
PageMessage failedBar(const DownloadFailure &failure)
{
    return {S::current().fileDownloadFailed(failure.describe()), u"error"_s, 2000, {}};
}
} // namespace

PageDownloads::PageDownloads(const ConnectionTimings &timings, QObject *parent)
    : QObject(parent)
    , m_timings(timings)
    , m_blobLinks(new BlobLinkWatch(timings.engineDownloadWaitMs, this))
{
    connect(m_blobLinks, &BlobLinkWatch::readerNeeded, this, &PageDownloads::_downloadBlobUrl);
    refreshBaseFolder();
}

void PageDownloads::close()
{
    m_open = false;
    m_blobLinks->close();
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
    if (_isDownloading == downloading)
        return;
    _isDownloading = downloading;
    Q_EMIT downloadingChanged(downloading);
}

void PageDownloads::settleDownload()
{
    const QPointer<PageDownloads> self(this);
    QTimer::singleShot(m_timings.downloadSettleMs, this, [self] {
        if (self && self->m_open)
            self->setDownloading(false);
    });
}

void PageDownloads::downloadFile(const QVariantList &args)
{
    if (!m_open || args.isEmpty())
        return;
    const QString address = argText(args, 0);
    const QString name = args.size() > 1 ? argText(args, 1) : FileUtils::defaultFileName();
    LoggerManager().info(u"收到 JS 下载请求: "_s + filterAddress(address) + u", 文件名: "_s + name);
    if (QUrl(address).scheme() == u"blob")
        _downloadBlobUrl(address, name);
    else
        _handleFileDownload(address, name);
}

void PageDownloads::blobToBase64Handler(const QVariantList &args)
{
    if (!m_open || args.size() < 3)
        return;
    const QString name = argText(args, 2);
    LoggerManager().info(u"收到 blob base64 数据，MIME: "_s + argText(args, 1) + u", 文件名: "_s + name);
    download(DownloadPath::base64, argText(args, 0), name);
}

void PageDownloads::blobDownloadFailed(const QVariantList &args)
{
    if (!m_open || args.isEmpty())
        return;
    LoggerManager().warning(u"Blob 下载失败: "_s + argText(args, 0));
    notify({S::current().downloadNotSupported(), u"error"_s, 2000, {}});
    setDownloading(false);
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
        _handleFileDownload(text, QString());
    } else {
        _handleFileDownload(text, suggestedName);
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

    // The bytes the engine has written, shown in the page's strip while the
    // download runs (the strip's display lives as long as `display`).
    auto written = std::make_shared<std::pair<qint64, qint64>>(0, -1);
    auto *display = new QObject(this);
    const int progressId = trackProgress([written] { return *written; }, display);

    EngineSave save;
    save.folder = file.folder();
    save.temporaryName = file.temporaryName();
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
            if (self->m_open)
                self->settleDownload();
            self->refreshBaseFolder();
        };
        if (end == EngineSaveEnd::completed) {
            file.commit().then(QCoreApplication::instance(),
                               [show, file, finish](const std::optional<DownloadFailure> &failure) {
                if (!failure) {
                    show({S::current().fileDownloadComplete(file.path()), u"success"_s, 4000, file.path()});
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
            show(failedBar(cancelled ? DownloadFailure{DownloadFailure::Reason::cancelled, QString()} : failure));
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

void PageDownloads::_handleFileDownload(const QString &uri, const QString &filename)
{
    download(DownloadPath::page, uri, filename);
}

void PageDownloads::download(DownloadPath path, const QString &url, const QString &filename)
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
                      LoggerManager().error(failedPrefix + (path == DownloadPath::base64 ? e.toString() : e.message));
                      show(failedBar(e.failure));
                      ended();
                      end();
                  })
        .onFailed(context,
                  [show, end, ended, otherFailedPrefix](const std::exception &e) {
                      const DownloadFailure failure(DownloadFailure::Reason::other, QString::fromUtf8(e.what()));
                      LoggerManager().error(otherFailedPrefix + failure.text);
                      show(failedBar(failure));
                      ended();
                      end();
                  })
        .onFailed(context, [show, end, ended, otherFailedPrefix] {
            // Abandoned (the application is shutting down) or an unexpected
            // error type.
            LoggerManager().error(otherFailedPrefix + u"unknown error"_s);
            show(failedBar(DownloadFailure()));
            ended();
            end();
        });
}

int PageDownloads::trackProgress(std::function<std::pair<qint64, qint64>()> read, QObject *lifetime)
{
    // Shown once the download has run for the delay, then brought up to
    // date four times a second.
    const int id = m_nextDownloadId++;
    auto *tick = new QTimer(lifetime);
    tick->setInterval(250);
    auto report = [this, id, read = std::move(read)] {
        if (!m_open)
            return;
        const auto [received, total] = read();
        Q_EMIT downloadProgress(id, received, total);
    };
    connect(tick, &QTimer::timeout, this, report);
    QTimer::singleShot(m_timings.progressDelayMs, tick, [tick, report] {
        report();
        tick->start();
    });
    return id;
}

int PageDownloads::trackProgress(const QFuture<QString> &future)
{
    // Read from the future's progress text ("<received>/<total>"): its own
    // progress signals are throttled and can leave the last value
    // unreported.
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
    return trackProgress(
        [watcher]() -> std::pair<qint64, qint64> {
            const QString text = watcher->progressText();
            const qsizetype slash = text.indexOf(u'/');
            if (slash < 0)
                return {0, -1};
            return {text.left(slash).toLongLong(), text.mid(slash + 1).toLongLong()};
        },
        watcher);
}

void PageDownloads::_downloadBlobUrl(const QString &blobUrl, const QString &filename)
{
    setDownloading(true);
    const QString script = PageScripts::blobReader(blobUrl, filename);
    const QPointer<PageDownloads> self(this);
    auto done = [self, blobUrl](const QString &error) {
        if (!self || !self->m_open)
            return;
        if (error.isEmpty()) {
            // Cleared when the page answers through one of the handlers.
            LoggerManager().info(u"已触发 blob URL 读取: "_s + filterAddress(blobUrl));
            return;
        }
        LoggerManager().error(u"执行 blob 下载脚本失败: "_s + error);
        self->notify(failedBar({DownloadFailure::Reason::pageReaderFailed, error}));
        self->setDownloading(false);
    };
    if (!m_runScript) {
        done(u"no web view"_s);
        return;
    }
    m_runScript(script, done);
}
