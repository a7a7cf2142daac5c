#include "core/logger/file_output.h"

#include "core/clock.h"
#include "core/logger/log_formatter.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {
// Writing one byte per page makes the system back the whole chunk now,
// rather than fault in a page every few entries later.
void touchPages(char *data, std::size_t size)
{
    constexpr std::size_t page = 4096;
    for (std::size_t i = 0; i < size; i += page)
        data[i] = 0;
}
} // namespace

FileOutput::FileOutput(std::function<QString()> directoryResolver)
    : m_resolveDirectory(std::move(directoryResolver))
{
    m_thread = std::thread([this] { run(); });
}

FileOutput::~FileOutput()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void FileOutput::init(const LogDay &day)
{
    enqueue(std::string_view(), day, true);
}

void FileOutput::output(std::string_view entry, const LogDay &day)
{
    enqueue(entry, day, false);
}

FileOutput::Chunk &FileOutput::chunkWithRoom(std::size_t bytes)
{
    if (!m_queue.chunks.empty()) {
        Chunk &last = m_queue.chunks.back();
        if (last.capacity - last.size >= bytes)
            return last;
    }
    if (bytes <= chunkBytes && !m_spare.empty()) {
        m_queue.chunks.push_back(std::move(m_spare.back()));
        m_spare.pop_back();
    } else {
        Chunk chunk;
        chunk.capacity = std::max(bytes, chunkBytes);
        chunk.data.reset(new char[chunk.capacity]);
        touchPages(chunk.data.get(), chunk.capacity);
        m_queue.chunks.push_back(std::move(chunk));
    }
    return m_queue.chunks.back();
}

void FileOutput::enqueue(std::string_view entry, const LogDay &day, bool reopen)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (!reopen && m_queue.bytes + entry.size() > maxPendingBytes) {
            ++m_dropped;
            return;
        }
        Chunk &chunk = chunkWithRoom(entry.size());
        if (reopen || !m_hasQueuedDay || day != m_queuedDay) {
            m_queue.marks.push_back({m_queue.chunks.size() - 1, chunk.size, day, reopen, m_queue.logged});
            m_queuedDay = day;
            m_hasQueuedDay = true;
        }
        if (!entry.empty())
            std::memcpy(chunk.data.get() + chunk.size, entry.data(), entry.size());
        chunk.size += entry.size();
        m_queue.bytes += entry.size();
        ++m_queue.entries;
        if (!entry.empty())
            ++m_queue.logged;
        ++m_submitted;
        // Only a writer asleep on an empty queue needs a wake-up; while it is
        // busy or gathering a batch it finds the entry by itself.
        wake = std::exchange(m_writerIdle, false);
    }
    if (wake)
        m_wake.notify_one();
}

void FileOutput::flush()
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_submitted;
    ++m_flushWaiters;
    m_writerIdle = false;
    m_wake.notify_one();
    m_written.wait(lock, [&] { return m_done >= target; });
    --m_flushWaiters;
}

void FileOutput::run()
{
    // How long the writer lets a burst gather before it takes the next batch:
    // entries reach the disk within a few milliseconds, and a busy program
    // does not wake the writer once per entry.
    constexpr auto gatherWindow = std::chrono::milliseconds(2);

    Batch batch;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_queue.entries == 0 && !m_stopping) {
            m_writerIdle = true;
            m_wake.wait(lock, [&] { return m_stopping || m_queue.entries > 0; });
            m_writerIdle = false;
        }
        if (m_queue.entries == 0 && m_stopping)
            break;
        std::swap(batch, m_queue);
        // The next entry starts a new mark of its own day.
        m_hasQueuedDay = false;
        const std::uint64_t dropped = std::exchange(m_dropped, 0);
        lock.unlock();

        writeBatch(batch, dropped);

        lock.lock();
        m_done += batch.entries;
        // Written chunks go back for reuse; a few are kept, the rest freed.
        for (Chunk &chunk : batch.chunks) {
            if (chunk.capacity == chunkBytes && m_spare.size() < spareChunks) {
                chunk.size = 0;
                m_spare.push_back(std::move(chunk));
            }
        }
        batch.chunks.clear();
        batch.marks.clear();
        batch.entries = 0;
        batch.logged = 0;
        batch.bytes = 0;
        m_written.notify_all();
        m_wake.wait_for(lock, gatherWindow, [&] { return m_stopping || m_flushWaiters > 0; });
    }
}

void FileOutput::writeBatch(const Batch &batch, std::uint64_t dropped)
{
    // Bytes from (fromChunk, fromOffset) up to (toChunk, toOffset).
    auto writeRange = [&](std::size_t fromChunk, std::size_t fromOffset, std::size_t toChunk, std::size_t toOffset) {
        for (std::size_t c = fromChunk; c <= toChunk; ++c) {
            const std::size_t begin = c == fromChunk ? fromOffset : 0;
            const std::size_t end = c == toChunk ? toOffset : batch.chunks[c].size;
            if (end > begin && !append(batch.chunks[c].data.get() + begin, end - begin))
                return false;
        }
        return true;
    };
    // A batch starts with a mark; each mark settles the file for the entries
    // up to the next one.
    for (std::size_t i = 0; i < batch.marks.size(); ++i) {
        const DayMark &mark = batch.marks[i];
        const bool last = i + 1 == batch.marks.size();
        const std::uint64_t entries = (last ? batch.logged : batch.marks[i + 1].loggedBefore) - mark.loggedBefore;
        // With the previous day's file still open after a failed switch, the
        // entries go there rather than nowhere; writing counts as resumed
        // only in the file that was asked for.
        const bool opened = ensureOpen(mark.day, mark.reopen);
        const bool written = m_file && (!opened || entries == 0 || writeResumeNotice())
                             && writeRange(mark.chunk, mark.offset,
                                           last ? batch.chunks.size() - 1 : batch.marks[i + 1].chunk,
                                           last ? batch.chunks.back().size : batch.marks[i + 1].offset);
        if (!written)
            m_unwritten += entries;
    }
    // Entries were dropped only once the queue was full, after all of this
    // batch had been queued: the gap is here.
    m_unwritten += dropped;
    if (dropped > 0 && m_file)
        writeResumeNotice();
}

bool FileOutput::append(const char *data, std::size_t size)
{
    // A write cut short is followed up, so that the system names the reason
    // (a short write carries none).
    qint64 done = 0;
    while (done < qint64(size)) {
        const qint64 written = m_file->write(data + done, qint64(size) - done);
        if (written <= 0)
            break;
        done += written;
    }
    if (done == qint64(size))
        return true;
    m_failure.failed(QStringLiteral("cannot write the log file %1: %2").arg(m_file->fileName(), m_file->errorString()));
    // Opened again for the next entries: the folder may be back, or room
    // made on the disk, by then.
    m_file.reset();
    m_hasOpenDay = false;
    return false;
}

bool FileOutput::writeResumeNotice(std::source_location caller)
{
    const bool failed = m_failure.isFailing();
    if (!failed && m_unwritten == 0)
        return true;
    const std::uint64_t lost = m_unwritten;
    std::string entry;
    LogFormatter::format(entry, LogLevel::warning,
                         QStringLiteral("日志文件恢复写入，未写入的条目数: %1").arg(lost),
                         localTimeFields(Clock::nowMsecs()), std::source_location::current(), caller);
    if (!append(entry.data(), entry.size()))
        return false;
    m_failure.recovered();
    m_unwritten = 0;
    std::fprintf(stderr, "kestrova: writing the log file %s again; %llu entries were not written\n",
                 qPrintable(m_path), static_cast<unsigned long long>(lost));
    std::fflush(stderr);
    return true;
}

bool FileOutput::ensureOpen(const LogDay &day, bool reopen)
{
    if (!reopen && m_hasOpenDay && day == m_openDay)
        return true;
    const QString directory = m_resolveDirectory ? m_resolveDirectory() : QString();
    if (directory.isEmpty())
        return false;
    m_path = directory + QLatin1Char('/') + QString::fromLatin1(day.data(), int(day.size())) + QStringLiteral(".log");
    // Unbuffered: every write reaches the system at once, and its result is
    // known right there.
    auto file = std::make_unique<QFile>(m_path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_failure.failed(QStringLiteral("cannot open the log file %1: %2").arg(m_path, file->errorString()));
        return false;
    }
    m_file = std::move(file);
    m_openDay = day;
    m_hasOpenDay = true;
    // An entry cut short (by a full disk, or a run that crashed) is ended,
    // so that the next one starts on a line of its own.
    if (const qint64 size = m_file->size(); size > 0) {
        QFile reader(m_path);
        char lastByte = '\n';
        if (reader.open(QIODevice::ReadOnly) && reader.seek(size - 1) && reader.read(&lastByte, 1) == 1
            && lastByte != '\n')
            return append("\n", 1);
    }
    return true;
}
