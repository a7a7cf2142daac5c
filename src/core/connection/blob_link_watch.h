#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>

// The blob: links that the page scripts left to the web engine, matched
// with the downloads the engine reports, so that a link the engine never
// reports is still saved, by the blob reader script.
//
// The scripts report each blob: link with a download attribute whose click
// went ahead (see the page scripts): its address, its download name, whether
// its document is a frame sandboxed without "allow-downloads", and how many
// such links that document left to the engine within the last second. The
// report and the engine's download of the same address may arrive in either
// order; each waits `waitMs` for the other. A link still unmatched then:
//  - from a sandboxed document: the engine's rule, kept (whoever made the
//    frame denied it downloads; it may hold content of another host),
//    logged as a warning, and refusedBySandbox() tells the page, so
//    that the user learns why nothing was saved;
//  - otherwise logged, and readerNeeded() asks for the blob reader.
// (The engine's other rule, ten downloads a second per frame, is met by the
// scripts: a document's links beyond it are read in the document itself.)
//
// Runs on the GUI thread. At most `capacity` links and as many engine
// downloads wait at a time (the oldest go first). After close() nothing is
// matched and no signal is emitted.
class BlobLinkWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype capacity = 256;

    // One link the scripts left to the engine.
    struct Link
    {
        QString address;
        QString name;
        bool sandboxed = false;
        int recentLinks = 1;  // links its document left within a second, this one included
    };

    explicit BlobLinkWatch(int waitMs, QObject *parent = nullptr);

    void linkLeftToEngine(const Link &link);
    // The engine reported a download of `address` (any scheme).
    void engineDownloadStarting(const QString &address);
    // Whether a link of `address` was reported and is still waiting for the
    // engine's download.
    bool isWaitingFor(const QString &address) const;

    void close();

Q_SIGNALS:
    // The engine reported no download for this link: read it in the page.
    void readerNeeded(const QString &address, const QString &name);
    // The engine refused this link's download: its frame is sandboxed
    // without "allow-downloads".
    void refusedBySandbox(const QString &address);

private:
    struct Waiting
    {
        quint64 id = 0;
        Link link;
    };
    struct Reported
    {
        QString address;
        QDeadlineTimer until;
    };

    void expire(quint64 id);
    void forgetOldDownloads();

    const int m_waitMs;
    bool m_open = true;
    quint64 m_nextId = 1;
    QList<Waiting> m_links;
    QList<Reported> m_downloads;  // engine downloads no report has claimed yet
};
