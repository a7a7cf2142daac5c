#pragma once

#include "core/download/download_failure.h"

#include <QObject>
#include <QPointer>
#include <QWebEngineDownloadRequest>

class PageDownloads;
class QWebEngineProfile;

// Answers the download requests of the shared browser profile that belong
// to one connection page, inside the signal, as Qt 6.4 requires: a request
// that nobody accepted or cancelled when the handler returns is cancelled,
// and the folder and file name can only be set before accept().
//
// A request is this page's when PageDownloads::isOwnEngineDownload() says so
// (by the origins of the page's documents and the links its scripts
// reported). The request's page() is never called: Qt 6.4 dereferences a
// null pointer there for a request that has no page (QTBUG-119763). Requests
// of other pages, requests another page has answered already and saves of
// whole pages are left alone.
//
// The page's downloads decide (PageDownloads::downloadStarting): a download
// the engine saves itself is pointed at its temporary file and accepted, and
// its request then reports its bytes and its end to the EngineSave that
// follows it, also after the page has left; anything else is cancelled (the
// client fetches it). A request whose download has ended is deleted.
class EngineDownloadRequests : public QObject
{
    Q_OBJECT

public:
    EngineDownloadRequests(QWebEngineProfile *profile, PageDownloads *downloads, QObject *parent);

    // The page has left: no further request is answered.
    void stop();

    // Why the engine stopped a download (an interruption), `words` being
    // the engine's own description of it.
    static DownloadFailure failureOf(QWebEngineDownloadRequest::DownloadInterruptReason reason,
                                     const QString &words);

private:
    void answer(QWebEngineDownloadRequest *request);

    QPointer<QWebEngineProfile> m_profile;
    QPointer<PageDownloads> m_downloads;
};
