#pragma once

#include "core/logger/failure_report.h"

#include <QString>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <string_view>
#include <thread>
#include <vector>

class QFile;

// Local calendar day of an entry, "yyyyMMdd": names the day's file.
using LogDay = std::array<char, 8>;

// Appends log entries to the day's file on a background thread.
//
// output() copies the entry into the queue and returns; the writer appends
// entries in call order, each batch handed to the system at once (so a crash
// loses at most the entries of the last few milliseconds), and keeps the
// day's file open,
// reopening only when an entry of a later day arrives. The file is
// <directory>/<yyyyMMdd>.log, opened for appending, UTF-8, line feeds.
//
// Thread-safe; callers never wait for the disk. The queue is made of 1 MiB
// chunks that the writer hands back for reuse, so a steady stream of entries
// allocates nothing, and a new chunk has its memory touched when it is made,
// not entry by entry. Should the disk stall, the queue takes up to
// maxPendingBytes and further entries are dropped rather than blocking.
//
// A file that cannot be opened or written (a missing folder, a full disk) is
// reported once on standard error with its path and the reason; the entries
// of that moment are lost, and the writer tries again with the next entries.
// Once writing works again, a warning entry in the file (and a line on
// standard error) says how many entries were not written, whether the
// failure or the queue's bound lost them. An entry that a failure cut short
// is ended by a line feed before anything else is appended.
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
    void output(std::string_view entry, const LogDay &day);
    // Blocks until every entry handed over before the call is written.
    void flush();

    static constexpr std::size_t maxPendingBytes = 64 * 1024 * 1024;
    static constexpr std::size_t chunkBytes = 1024 * 1024;
    static constexpr std::size_t spareChunks = 4;

private:
    struct Chunk
    {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        std::size_t size = 0;
    };
    // From this position of the queue on, entries belong to `day`.
    struct DayMark
    {
        std::size_t chunk;
        std::size_t offset;
        LogDay day;
        bool reopen;
        std::uint64_t loggedBefore;  // entries of the batch before the mark
    };
    struct Batch
    {
        std::vector<Chunk> chunks;
        std::vector<DayMark> marks;
        std::uint64_t entries = 0;  // handed over, openings included
        std::uint64_t logged = 0;   // log entries
        std::size_t bytes = 0;
    };

    void enqueue(std::string_view entry, const LogDay &day, bool reopen);
    Chunk &chunkWithRoom(std::size_t bytes);
    void run();
    // `dropped`: entries refused by the queue's bound since the last batch.
    void writeBatch(const Batch &batch, std::uint64_t dropped);
    bool ensureOpen(const LogDay &day, bool reopen);
    bool append(const char *data, std::size_t size);
    // Tells in the file that entries were lost, before the next ones.
    bool writeResumeNotice(std::source_location caller = std::source_location::current());

    std::function<QString()> m_resolveDirectory;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    Batch m_queue;
    std::vector<Chunk> m_spare;
    LogDay m_queuedDay{};
    bool m_hasQueuedDay = false;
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
    QString m_path;                 // the file open, or the one last tried
    std::uint64_t m_unwritten = 0;  // lost since the file was last written
    FailureReport m_failure;

    std::thread m_thread;
};
