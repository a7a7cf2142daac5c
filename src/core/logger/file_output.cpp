#include "core/logger/file_output.h"

#include "core/clock.h"
#include "core/logger/log_formatter.h"

#include <QFile>

#include <cstdio>
#include <utility>

FileOutput::FileOutput(std::function<QString()> directoryResolver)
    : m_resolveDirectory(std::move(directoryResolver))
{
}

FileOutput::~FileOutput() = default;

EntryQueue::Reader FileOutput::reader()
{
    return {maxPendingBytes,
            [this](const EntryQueue::Batch &batch, const EntryQueue::Dropped &dropped) {
                writeBatch(batch, dropped.entries);
            },
            true, std::nullopt};
}

void FileOutput::writeBatch(const EntryQueue::Batch &batch, std::uint64_t dropped)
{
    const auto write = [this](const char *data, std::size_t size) { return append(data, size); };
    // A batch starts with a mark; each mark settles the file for the entries
    // up to the next one.
    for (std::size_t i = 0; i < batch.marks.size(); ++i) {
        const EntryQueue::Mark &mark = batch.marks[i];
        const bool last = i + 1 == batch.marks.size();
        const std::uint64_t entries = (last ? batch.entries : batch.marks[i + 1].entriesBefore) - mark.entriesBefore;
        // With the previous day's file still open after a failed switch, the
        // entries go there rather than nowhere; writing counts as resumed
        // only in the file that was asked for.
        const bool opened = ensureOpen(mark.day, mark.reopen);
        const bool written = m_file && (!opened || entries == 0 || writeResumeNotice())
                             && batch.forEachPiece(mark.at, last ? batch.end() : batch.marks[i + 1].at, write);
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
