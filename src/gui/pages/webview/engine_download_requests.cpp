#include "gui/pages/webview/engine_download_requests.h"

#include "core/connection/page_downloads.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

EngineDownloadRequests::EngineDownloadRequests(QWebEngineProfile *profile, PageDownloads *downloads,
                                               QObject *parent)
    : QObject(parent)
    , m_profile(profile)
    , m_downloads(downloads)
{
    // Direct: the answer must be given before the signal returns.
    connect(profile, &QWebEngineProfile::downloadRequested, this, &EngineDownloadRequests::answer,
            Qt::DirectConnection);
}

void EngineDownloadRequests::stop()
{
    if (m_profile)
        m_profile->disconnect(this);
}

void EngineDownloadRequests::answer(QWebEngineDownloadRequest *request)
{
    using Request = QWebEngineDownloadRequest;
    if (!m_downloads || request->state() != Request::DownloadRequested || request->isSavePageDownload())
        return;
    const QUrl address = request->url();
    if (!m_downloads->isOwnEngineDownload(address))
        return;
    const std::optional<EngineSave> save =
        m_downloads->downloadStarting(request->id(), address, request->suggestedFileName());
    if (!save) {
        request->cancel();
        return;
    }
    request->setDownloadDirectory(save->folder);
    request->setDownloadFileName(save->temporaryName);
    // Cancelled from the page's strip: the request then ends as cancelled.
    *save->cancel = [guarded = QPointer<Request>(request)] {
        if (guarded && guarded->state() == Request::DownloadInProgress)
            guarded->cancel();
    };

    // Connected to the request itself: the download goes on, and ends, after
    // the page has gone.
    const auto progress = save->progress;
    const auto reportBytes = [request, progress] { progress(request->receivedBytes(), request->totalBytes()); };
    connect(request, &Request::receivedBytesChanged, request, reportBytes);
    connect(request, &Request::totalBytesChanged, request, reportBytes);
    // What the engine knows already (it reads a blob before it reports the
    // download) is not announced again.
    reportBytes();
    const auto ended = save->ended;
    connect(request, &Request::stateChanged, request, [request, ended](Request::DownloadState state) {
        switch (state) {
        case Request::DownloadCompleted:
            ended(EngineSaveEnd::completed, DownloadFailure());
            break;
        case Request::DownloadCancelled:
            ended(EngineSaveEnd::cancelled, DownloadFailure());
            break;
        case Request::DownloadInterrupted:
            ended(EngineSaveEnd::failed, failureOf(request->interruptReason(), request->interruptReasonString()));
            // Not resumed: the engine drops what it wrote.
            request->cancel();
            break;
        default:
            return;
        }
        request->deleteLater();
    });
    request->accept();
}

DownloadFailure EngineDownloadRequests::failureOf(QWebEngineDownloadRequest::DownloadInterruptReason reason,
                                                  const QString &words)
{
    using Request = QWebEngineDownloadRequest;
    using Reason = DownloadFailure::Reason;
    switch (reason) {
    case Request::FileNoSpace:
        return {Reason::diskFull, words};
    case Request::FileAccessDenied:
        return {Reason::noPermission, words};
    case Request::FileFailed:
    case Request::FileNameTooLong:
    case Request::FileTooLarge:
    case Request::FileTransientError:
    case Request::FileTooShort:
        return {Reason::writeOther, words, words};
    case Request::NetworkTimeout:
        return {Reason::noAnswer, words};
    case Request::NetworkDisconnected:
        return {Reason::connectionClosed, words};
    case Request::NetworkFailed:
    case Request::NetworkServerDown:
    case Request::NetworkInvalidRequest:
    case Request::ServerFailed:
    case Request::ServerBadContent:
    case Request::ServerUnauthorized:
    case Request::ServerCertProblem:
    case Request::ServerForbidden:
    case Request::ServerUnreachable:
        return {Reason::networkOther, words, words};
    case Request::UserCanceled:
        return {Reason::cancelled, words};
    default:
        return {Reason::engineOther, words, words};
    }
}
