#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QFile;

// Local calendar day of an entry, "yyyyMMdd": names the day's file.
using LogDay = std::array<char, 8>;

// Appends log entries to the day's file on a background thread.
//
// output() only queues the entry and returns; the writer appends entries in
// call order, flushes after each batch (so a crash loses at most the entries
// of the last few milliseconds) and keeps the day's file open, reopening only
// when an entry of a later day arrives. The file is
// <directory>/<yyyyMMdd>.log, opened for appending, UTF-8, line feeds.
//
// Thread-safe; callers never wait for the disk. Should the disk stall, the
// queue takes up to maxPendingBytes and further entries are dropped (counted
// on standard error once the writer catches up) rather than blocking.
class FileOutput
{
public:
    // directoryResolver resolves (and creates) the log directory; it runs
    // on the writer thread whenever a day's file must be opened.
    explicit FileOutput(std::function<QString()> directoryResolver);
    ~FileOutput();  // writes what is queued, then stops the thread

    FileOutput(const FileOutput &) = delete;
    FileOutput &operator=(const FileOutput &) = delete;

    // Opens the file of `day` in the background even if nothing is logged,
    // closing a file opened before.
    void init(const LogDay &day);
    void output(QByteArray entry, const LogDay &day);
    // Blocks until every entry handed over before the call is written.
    void flush();

    static constexpr qsizetype maxPendingBytes = 64 * 1024 * 1024;

private:
    struct Item
    {
        QByteArray text;  // empty for an init request
        LogDay day;
        bool reopen = false;
    };

    void enqueue(Item item);
    void run();
    void writeBatch(std::vector<Item> &batch);
    bool ensureOpen(const LogDay &day, bool reopen);

    std::function<QString()> m_resolveDirectory;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::vector<Item> m_queue;
    qsizetype m_pendingBytes = 0;
    std::uint64_t m_submitted = 0;
    std::uint64_t m_done = 0;
    std::uint64_t m_dropped = 0;
    int m_flushWaiters = 0;
    bool m_writerIdle = false;  // asleep on an empty queue: the next entry wakes it
    bool m_stopping = false;

    // Writer thread only.
    std::unique_ptr<QFile> m_file;
    LogDay m_openDay{};
    bool m_hasOpenDay = false;

    std::thread m_thread;
};
