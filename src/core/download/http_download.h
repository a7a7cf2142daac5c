#pragma once

#include "core/download/download_promise.h"
#include "core/download/download_target.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One HTTP(S) download: a plain GET whose body streams into a DownloadTarget
// while it arrives, so memory stays small whatever the size. Status 200 is
// required; the file is committed when the whole body has arrived, and an
// error at any point leaves no file under the final name. No credentials
// are sent: an address's user name and password are dropped, and a request
// for a password (401, 407) ends the download (passwordRequested). A
// redirect is followed only to an address of the same scheme without
// credentials (else redirectRefused).
//
// A robot may take its time before it answers (it prepares a backup): there
// is no limit before the answer's first byte. From then on, `silenceMs` of
// silence (no byte at all) ends the download as failed
// (DownloadFailure::Reason::robotSilent). The download reports its progress
// once the answer has come ("0/<total>" at first), none before. Cancelling
// the promise's future ends the transfer at once, and nothing is saved.
//
// Lives on the network thread (DownloadWorker) and deletes itself when done.
class HttpDownload : public QObject
{
    Q_OBJECT

public:
    // `filename` may be empty: the address's last path segment is used.
    HttpDownload(QNetworkAccessManager *network, const QString &url, const QString &filename,
                 const DownloadPromise &promise, int silenceMs, QObject *parent);
    ~HttpDownload() override;

    void start();

    // The bytes the network layer may hold for one transfer before it stops
    // reading from the socket. Each time this much has been handed over, the
    // network thread waits for this one to take it: a few megabytes keep
    // those round trips rare while memory stays small.
    static constexpr qint64 readBufferSize = 4 << 20;
    // The body is gathered into blocks of this size and each full block is
    // written at once (what is left, at the end), whatever pieces the
    // network hands over; a write that fails still gives the system's
    // reason. Measured on Linux 6.18 with ext4 (bench_downloads prints it):
    // writes of 1 MiB and more cost the kernel two to six times what 32 KiB
    // writes cost per byte, 64 KiB writes sometimes as much, 32 KiB writes
    // never; larger blocks made downloads slower there.
    static constexpr qint64 writeBlockSize = 32 * 1024;
    // Silence after the answer's first byte after which a transfer is given
    // up, unless the caller says otherwise.
    static constexpr int defaultSilenceMs = 10 * 60 * 1000;

private:
    void onRedirected(const QUrl &target);
    void onReadyRead();
    void onFinished();
    // The answer's head has come: progress from now on, and the silence
    // counts.
    void onAnswered();
    void onSilence();
    // On the first bytes or at the end: checks the status and opens the target.
    bool acceptResponse();
    // Reads what has arrived into the block, writing each full block.
    bool writeAvailable();
    // Writes what the block holds.
    bool writeBlock();
    void fail(const DownloadFailure &failure);
    // The transfer's own error, in the network's words.
    void failOnNetwork();
    void end();

    QNetworkAccessManager *m_network;
    QString m_url;
    QString m_filename;
    DownloadPromise m_promise;
    QNetworkReply *m_reply = nullptr;
    QTimer *m_silence;
    int m_silenceMs;
    bool m_answered = false;
    QUrl m_address;  // the address asked last, redirects included
    std::optional<DownloadTarget> m_target;
    bool m_ended = false;
    qint64 m_received = 0;  // body bytes received so far
    std::unique_ptr<char[]> m_block;  // writeBlockSize bytes, once the body starts
    qint64 m_blockUsed = 0;
};
