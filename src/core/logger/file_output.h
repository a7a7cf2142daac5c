#pragma once

#include "core/logger/entry_queue.h"
#include "core/logger/failure_report.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <source_location>
#include <string_view>

class QFile;

// Appends log entries to the day's file: the file's reader of the
// logger's EntryQueue, on that reader's thread.
//
// Each batch is handed to the system at once (so a crash loses at most the
// entries of the last few milliseconds), in call order; the day's file
// stays open, reopened only when an entry of a later day arrives. The file
// is <directory>/<yyyyMMdd>.log, opened for appending, UTF-8, line feeds.
// Should the disk stall, the queue keeps up to maxPendingBytes for the file
// and further entries are dropped rather than blocking anyone.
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
    // on the reader's thread whenever a day's file must be opened.
    explicit FileOutput(std::function<QString()> directoryResolver);
    ~FileOutput();

    FileOutput(const FileOutput &) = delete;
    FileOutput &operator=(const FileOutput &) = delete;

    // The queue's reader that writes through this object, which must
    // outlive the queue.
    EntryQueue::Reader reader();

    static constexpr std::size_t maxPendingBytes = 64 * 1024 * 1024;

private:
    // `dropped`: entries refused by the queue's bound since the last batch.
    void writeBatch(const EntryQueue::Batch &batch, std::uint64_t dropped);
    bool ensureOpen(const LogDay &day, bool reopen);
    bool append(const char *data, std::size_t size);
    // Tells in the file that entries were lost, before the next ones.
    bool writeResumeNotice(std::source_location caller = std::source_location::current());

    std::function<QString()> m_resolveDirectory;

    // The reader's thread only.
    std::unique_ptr<QFile> m_file;
    LogDay m_openDay{};
    bool m_hasOpenDay = false;
    QString m_path;                 // the file open, or the one last tried
    std::uint64_t m_unwritten = 0;  // lost since the file was last written
    FailureReport m_failure;
};
