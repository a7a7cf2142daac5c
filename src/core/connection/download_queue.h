#pragma once

#include "core/connection/repeated_warning.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The downloads one connection page has started, in that order: at most
// maxRunning run at once and the rest wait in order; at most maxWaiting
// wait, holding at most maxWaitingCharacters of content (data: addresses,
// Base64 content) between them; a download beyond that is refused. A
// download that cannot wait (one the engine saves, answered at once) runs
// beyond the bound and takes a place all the same. Each bound is logged when
// it acts.
//
// A download is told to start through its start function; it tells its end
// through finished(), which lets the next waiting one start. cancel() drops
// a waiting one or runs a running one's cancel function (the download then
// ends as usual, through finished()).
//
// Lives on the GUI thread. After close() nothing more starts.
class DownloadQueue : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxRunning = 3;
    static constexpr int maxWaiting = 32;
    static constexpr qsizetype maxWaitingCharacters = qsizetype(64) << 20;

    using Start = std::function<void(int id)>;

    explicit DownloadQueue(QObject *parent = nullptr);

    // A download called `name` (for the user) holding `characters` of
    // content until it starts: started now when fewer than maxRunning run,
    // else waiting. Its id (> 0); 0 when it is refused (logged).
    int add(const QString &name, qsizetype characters, Start start);
    // A download that runs from now on, whatever runs already.
    int addRunning(const QString &name);
    // How a running download is cancelled.
    void setCancel(int id, std::function<void()> cancel);
    // A running download has ended.
    void finished(int id);
    // True when `id` was waiting (it is dropped, and never starts); a
    // running one is asked to cancel (false).
    bool cancel(int id);
    void cancelAll();
    void close();

    bool isEmpty() const { return m_entries.isEmpty(); }
    int runningCount() const;
    int waitingCount() const;
    bool isRunning(int id) const;
    QString nameOf(int id) const;
    // Every download, running ones first, then those waiting, in order.
    QList<int> ids() const;

Q_SIGNALS:
    // Something above changed.
    void changed();

private:
    struct Entry
    {
        int id = 0;
        QString name;
        bool running = false;
        qsizetype characters = 0;
        Start start;
        std::function<void()> cancel;
    };

    void startWaiting();
    qsizetype waitingCharacters() const;

    QList<Entry> m_entries;
    int m_nextId = 1;
    bool m_open = true;
    RepeatedWarning m_refusals;
};
