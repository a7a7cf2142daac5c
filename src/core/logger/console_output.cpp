#include "core/logger/console_output.h"

#include "core/clock.h"
#include "core/logger/log_formatter.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <source_location>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace {
std::uint64_t lineFeeds(const char *data, std::size_t size)
{
    return std::uint64_t(std::count(data, data + size, '\n'));
}
} // namespace

// The echo's end of the queue: runs on the echo's thread only.
class ConsoleOutput::Sink
{
public:
    explicit Sink(int descriptor)
        : m_descriptor(descriptor)
    {
    }

    void writeBatch(const EntryQueue::Batch &batch, const EntryQueue::Dropped &dropped)
    {
        bool failed = false;
        batch.forEachPiece({}, batch.end(), [&](const char *data, std::size_t size) {
            const std::size_t written = failed ? 0 : writeAll(data, size);
            if (written < size) {
                failed = true;
                m_lost += lineFeeds(data + written, size - written);
            }
            return true;
        });
        // Dropped entries came after all of this batch: the gap is here.
        m_lost += dropped.lines;
        if (!failed && m_lost > 0)
            writeResumeNotice();
    }

private:
    // The bytes written: all of them unless the output fails.
    std::size_t writeAll(const char *data, std::size_t size)
    {
        std::size_t done = 0;
        while (done < size) {
#ifdef _WIN32
            const int n = ::_write(m_descriptor, data + done, unsigned(std::min<std::size_t>(size - done, 1 << 30)));
#else
            const ssize_t n = ::write(m_descriptor, data + done, size - done);
#endif
            if (n > 0) {
                done += std::size_t(n);
                continue;
            }
#ifndef _WIN32
            if (n < 0 && errno == EINTR)
                continue;
            // Someone made the output non-blocking: wait here, on this
            // thread, until it takes bytes again.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd ready{m_descriptor, POLLOUT, 0};
                if (::poll(&ready, 1, -1) >= 0)
                    continue;
            }
#endif
            break;
        }
        if (done > 0)
            m_atLineStart = data[done - 1] == '\n';
        return done;
    }

    void writeResumeNotice(std::source_location caller = std::source_location::current())
    {
        std::string entry;
        LogFormatter::format(entry, LogLevel::warning,
                             QStringLiteral("标准输出恢复写入，未输出的行数: %1").arg(m_lost),
                             localTimeFields(Clock::nowMsecs()), std::source_location::current(), caller);
        // A line cut short by a failed write is ended first.
        if (!m_atLineStart)
            entry.insert(entry.begin(), '\n');
        if (writeAll(entry.data(), entry.size()) == entry.size())
            m_lost = 0;
    }

    const int m_descriptor;
    std::uint64_t m_lost = 0;  // lines not shown since the last notice
    bool m_atLineStart = true;
};

ConsoleOutput::ConsoleOutput(int descriptor)
    : m_sink(std::make_shared<Sink>(descriptor))
{
}

ConsoleOutput::~ConsoleOutput() = default;

EntryQueue::Reader ConsoleOutput::reader() const
{
    return {maxPendingBytes,
            [sink = m_sink](const EntryQueue::Batch &batch, const EntryQueue::Dropped &dropped) {
                sink->writeBatch(batch, dropped);
            },
            false, patience};
}
