#include "core/logger/file_output.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <utility>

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
    enqueue(Item{QByteArray(), day, true});
}

void FileOutput::output(QByteArray entry, const LogDay &day)
{
    enqueue(Item{std::move(entry), day, false});
}

void FileOutput::enqueue(Item item)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_pendingBytes + item.text.size() > maxPendingBytes) {
            ++m_dropped;
            return;
        }
        m_pendingBytes += item.text.size();
        m_queue.push_back(std::move(item));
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

    std::vector<Item> batch;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_queue.empty() && !m_stopping) {
            m_writerIdle = true;
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            m_writerIdle = false;
        }
        if (m_queue.empty() && m_stopping)
            break;
        batch.swap(m_queue);
        const std::uint64_t dropped = std::exchange(m_dropped, 0);
        lock.unlock();

        writeBatch(batch);
        std::fflush(stdout);
        if (dropped > 0)
            std::fprintf(stderr, "kestrova: %llu log entries were not written: the log file could not keep up\n",
                         static_cast<unsigned long long>(dropped));
        qsizetype bytes = 0;
        for (const Item &item : batch)
            bytes += item.text.size();
        const std::size_t count = batch.size();
        batch.clear();

        lock.lock();
        m_pendingBytes -= bytes;
        m_done += count;
        m_written.notify_all();
        m_wake.wait_for(lock, gatherWindow, [&] { return m_stopping || m_flushWaiters > 0; });
    }
}

void FileOutput::writeBatch(std::vector<Item> &batch)
{
    // Consecutive entries of one day go out in one write.
    QByteArray pending;
    auto writePending = [&] {
        if (!pending.isEmpty() && m_file)
            m_file->write(pending);
        pending.clear();
    };
    for (Item &item : batch) {
        const bool switching = item.reopen || !m_hasOpenDay || item.day != m_openDay;
        if (switching) {
            writePending();
            ensureOpen(item.day, item.reopen);
        }
        // Without any open file the entry is lost; with the previous day's
        // file still open after a failed switch, the entry goes there.
        if (m_file && !item.text.isEmpty()) {
            if (pending.isEmpty())
                pending = std::move(item.text);
            else
                pending += item.text;
        }
    }
    writePending();
    if (m_file)
        m_file->flush();
}

bool FileOutput::ensureOpen(const LogDay &day, bool reopen)
{
    if (!reopen && m_hasOpenDay && day == m_openDay)
        return true;
    const QString directory = m_resolveDirectory ? m_resolveDirectory() : QString();
    if (directory.isEmpty())
        return false;
    const QString path = directory + QLatin1Char('/') + QString::fromLatin1(day.data(), int(day.size()))
                         + QStringLiteral(".log");
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    m_file = std::move(file);
    m_openDay = day;
    m_hasOpenDay = true;
    return true;
}
