// Cost of a logging call on the calling thread, and what reaches the file,
// beside spdlog's asynchronous logger doing the same work in the same run.
//
//   cmake --build build --target bench_logger && build/bench/bench_logger
//   (figures on standard error; spdlog's figures need libspdlog-dev at
//   configure time, see scripts/setup.sh)
//
// Runs in a temporary home. Standard output, where both loggers echo every
// entry, is a pipe that a thread of this process reads and discards, as a
// terminal or a program's launcher would.
//   1. 1,000,000 info calls, each timed: median, p99, max. They are made in
//      bursts of 100,000 with a pause for the writers in between, as a busy
//      program would log, rather than one flood beyond the writer's pace.
//      spdlog's bursts alternate with ours.
//   2. Entries per second reaching the file: 1,000,000 calls in bursts of
//      100,000, each burst until its last entry is in the file (ours:
//      LoggerManager::flush; spdlog: its flush, which runs after the burst
//      on its worker, has reached the file). Alternating as above.
//   3. Standard output a pipe that nobody reads for the first 10 seconds:
//      200,000 calls, timed as in 1; then how many entries reached the file,
//      and what the echo said once the pipe was read again. spdlog is not
//      run here: its worker would block on the pipe and, once its queue is
//      full, so would every call.
//   4. A stalled log device: the day's file is a FIFO nobody reads yet, so
//      the writer blocks opening it; the call cost must stay flat.
//
// spdlog's entry is made to look like ours: the same message (already
// UTF-8), two frame lines, the time with milliseconds, the mark; its
// asynchronous logger has one worker thread, a queue of 131,072 messages
// (more than a burst, so no call waits for room), a file sink and a
// standard-output sink.

#include "core/clock.h"
#include "core/logger/logger_manager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef KESTROVA_BENCH_SPDLOG
#include <spdlog/spdlog.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <condition_variable>
#include <mutex>
#endif

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kBurst = 100000;
constexpr int kBursts = 10;

struct Summary
{
    double median;
    double p90;
    double p99;
    double p999;
    double max;
};

Summary summarize(std::vector<std::uint32_t> ns)
{
    std::sort(ns.begin(), ns.end());
    const auto at = [&](double q) { return ns[std::min(ns.size() - 1, std::size_t(q * ns.size()))] / 1000.0; };
    return {at(0.5), at(0.9), at(0.99), at(0.999), ns.back() / 1000.0};
}

void report(const char *what, const Summary &s)
{
    std::fprintf(stderr, "%s: median %.2f us, p90 %.2f us, p99 %.2f us, p99.9 %.2f us, max %.1f us\n", what, s.median,
                 s.p90, s.p99, s.p999, s.max);
}

template <typename Call>
void timedCalls(int count, std::vector<std::uint32_t> &ns, Call &&call)
{
    for (int i = 0; i < count; ++i) {
        const auto start = SteadyClock::now();
        call();
        ns.push_back(std::uint32_t(std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start).count()));
    }
}

double secondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// Points standard output at a new pipe. A reader thread drains it into
// `text` (or only counts the bytes), from `readAfter` on.
class StdoutPipe
{
public:
    StdoutPipe(bool keepText, std::chrono::milliseconds readAfter = {})
    {
        int ends[2];
        if (::pipe(ends) != 0)
            std::abort();
        std::fflush(stdout);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        m_readEnd = ends[0];
        m_reader = std::thread([this, keepText, readAfter] {
            const auto start = SteadyClock::now();
            while (!m_stop && SteadyClock::now() - start < readAfter)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            char buffer[1 << 16];
            for (ssize_t n; (n = ::read(m_readEnd, buffer, sizeof buffer)) > 0;) {
                if (keepText)
                    m_text.append(buffer, n);
                m_bytes += std::uint64_t(n);
            }
        });
    }
    ~StdoutPipe() { finish(); }
    // The reader starts at once, if it has not yet.
    void readNow() { m_stop = true; }
    // Points standard output at /dev/null, so the reader sees the pipe's
    // end; what was read.
    const QByteArray &finish()
    {
        if (m_readEnd >= 0) {
            m_stop = true;
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
            m_reader.join();
            ::close(m_readEnd);
            m_readEnd = -1;
        }
        return m_text;
    }

private:
    int m_readEnd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_bytes{0};
    QByteArray m_text;
    std::thread m_reader;
};

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

#ifdef KESTROVA_BENCH_SPDLOG
// The last sink of the logger: tells when a flush has passed the sinks
// before it (the file's among them).
class FlushSignal : public spdlog::sinks::base_sink<std::mutex>
{
public:
    void waitForFlushes(int count)
    {
        std::unique_lock lock(m_flushMutex);
        m_flushed.wait(lock, [&] { return m_flushes >= count; });
    }

protected:
    void sink_it_(const spdlog::details::log_msg &) override {}
    void flush_() override
    {
        {
            std::lock_guard lock(m_flushMutex);
            ++m_flushes;
        }
        m_flushed.notify_all();
    }

private:
    std::mutex m_flushMutex;
    std::condition_variable m_flushed;
    int m_flushes = 0;
};

class SpdlogReference
{
public:
    explicit SpdlogReference(const QString &path)
    {
        m_pool = std::make_shared<spdlog::details::thread_pool>(131072, 1);
        m_signal = std::make_shared<FlushSignal>();
        const std::vector<spdlog::sink_ptr> sinks{
            std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.toStdString()),
            std::make_shared<spdlog::sinks::stdout_sink_mt>(), m_signal};
        m_logger = std::make_shared<spdlog::async_logger>("bench", sinks.begin(), sinks.end(), m_pool,
                                                          spdlog::async_overflow_policy::block);
        m_logger->set_pattern("#0   spdlog::logger::log (spdlog/logger.h:0)\n#1   %! (%g:%#)\n"
                              "%Y-%m-%d %H:%M:%S.%e\n\xF0\x9F\x92\xA1 %v");
        m_logger->set_level(spdlog::level::info);
    }
    ~SpdlogReference()
    {
        m_logger.reset();
        m_pool.reset();
    }

    void info(const std::string &message) { SPDLOG_LOGGER_CALL(m_logger, spdlog::level::info, "{}", message); }
    // Until every message logged so far is in the file.
    void flush()
    {
        m_logger->flush();
        m_signal->waitForFlushes(++m_flushes);
    }

private:
    std::shared_ptr<spdlog::details::thread_pool> m_pool;
    std::shared_ptr<FlushSignal> m_signal;
    std::shared_ptr<spdlog::async_logger> m_logger;
    int m_flushes = 0;
};
#endif

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home(QDir::tempPath() + u"/kestrova-bench-XXXXXX"_s);
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + u"/data"_s).toUtf8());
    QCoreApplication app(argc, argv);
    // A pipe whose reader has gone must not end the benchmark.
    std::signal(SIGPIPE, SIG_IGN);

    const QString message = u"设备未更新: Robot-17 (10.231.4.17)"_s;
    const LoggerManager logger;
    logger.reopenDayFile();
    const QString logDir = logFolder();
    const QString today = QDate::currentDate().toString(u"yyyyMMdd"_s);
    const QString ourFile = logDir + u'/' + today + u".log"_s;
    const auto ours = [&] { logger.info(message); };
    qint64 entryBytes = 1;  // the size of one entry in the file

    {
        StdoutPipe echo(false);
#ifdef KESTROVA_BENCH_SPDLOG
        const QString spdlogFile = home.path() + u"/spdlog.log"_s;
        SpdlogReference reference(spdlogFile);
        const std::string utf8 = message.toStdString();
        const auto theirs = [&] { reference.info(utf8); };
#endif
        // Warm-up.
        std::vector<std::uint32_t> ignored;
        timedCalls(20000, ignored, ours);
        logger.flush();
#ifdef KESTROVA_BENCH_SPDLOG
        timedCalls(20000, ignored, theirs);
        reference.flush();
#endif

        // 1. Per-call cost.
        std::vector<std::uint32_t> ourCalls, theirCalls;
        for (int burst = 0; burst < kBursts; ++burst) {
            timedCalls(kBurst, ourCalls, ours);
            logger.flush();
#ifdef KESTROVA_BENCH_SPDLOG
            timedCalls(kBurst, theirCalls, theirs);
            reference.flush();
#endif
        }
        report("info() call, 1,000,000 calls, ours", summarize(ourCalls));
#ifdef KESTROVA_BENCH_SPDLOG
        report("info() call, 1,000,000 calls, spdlog async", summarize(theirCalls));
#endif

        // 2. Throughput to the file.
        double ourSeconds = 0, theirSeconds = 0;
        const qint64 ourBefore = fileSize(ourFile);
#ifdef KESTROVA_BENCH_SPDLOG
        const qint64 theirBefore = fileSize(spdlogFile);
#endif
        for (int burst = 0; burst < kBursts; ++burst) {
            auto start = SteadyClock::now();
            for (int i = 0; i < kBurst; ++i)
                ours();
            logger.flush();
            ourSeconds += secondsSince(start);
#ifdef KESTROVA_BENCH_SPDLOG
            start = SteadyClock::now();
            for (int i = 0; i < kBurst; ++i)
                theirs();
            reference.flush();
            theirSeconds += secondsSince(start);
#endif
        }
        const int total = kBurst * kBursts;
        entryBytes = (fileSize(ourFile) - ourBefore) / total;
        std::fprintf(stderr, "to the file, ours: %d entries (%.1f MB) in %.3f s = %.0f entries/s\n", total,
                     (fileSize(ourFile) - ourBefore) / 1e6, ourSeconds, total / ourSeconds);
#ifdef KESTROVA_BENCH_SPDLOG
        std::fprintf(stderr, "to the file, spdlog async: %d entries (%.1f MB) in %.3f s = %.0f entries/s\n", total,
                     (fileSize(spdlogFile) - theirBefore) / 1e6, theirSeconds, total / theirSeconds);
#else
        (void)theirSeconds;
        (void)theirCalls;
        std::fprintf(stderr, "spdlog: not built (libspdlog-dev was missing at configure time)\n");
#endif
    }

    // 3. Nobody reads standard output for 10 s.
    {
        const qint64 before = fileSize(ourFile);
        std::vector<std::uint32_t> calls;
        QByteArray echoed;
        int entries = 0;
        double seconds = 0;
        {
            StdoutPipe unread(true, std::chrono::seconds(10));
            const auto start = SteadyClock::now();
            for (int burst = 0; burst < 2; ++burst) {
                timedCalls(kBurst, calls, ours);
                entries += kBurst;
            }
            seconds = secondsSince(start);
            logger.flush();  // the file; the echo is given up on
            unread.readNow();
            logger.flush();  // now the echo too
            echoed = unread.finish();
        }
        report("info() call, standard output a pipe nobody reads, 200,000 calls", summarize(calls));
        // Each entry is four lines: two stack lines, the time, the message.
        const qint64 written = fileSize(ourFile) - before;
        std::fprintf(stderr, "  the calls took %.3f s; the file received %lld bytes = %.0f entries\n", seconds,
                     static_cast<long long>(written), double(written) / double(entryBytes));
        static const QRegularExpression notice(u"标准输出恢复写入，未输出的行数: (\\d+)\n"_s);
        const QRegularExpressionMatch told = notice.match(QString::fromUtf8(echoed));
        const qint64 shown = echoed.count('\n') - (told.hasMatch() ? 4 : 0);
        std::fprintf(stderr, "  the echo: %lld of %d lines shown, %s\n", static_cast<long long>(shown), entries * 4,
                     told.hasMatch() ? qPrintable(u"then it said "_s + told.captured(1) + u" were not"_s)
                                     : "no word of lines not shown");
    }

    // 4. Stalled device: a future day whose file is a FIFO without a reader.
    StdoutPipe echo(false);
    const QDateTime stalledDay(QDate(2099, 1, 1), QTime(12, 0));
    const QString fifo = logDir + u"/20990101.log"_s;
    mkfifo(QFile::encodeName(fifo).constData(), 0600);
    Clock::setSourceForTesting([ms = stalledDay.toMSecsSinceEpoch()] { return ms; });
    std::vector<std::uint32_t> stalled;
    timedCalls(200000, stalled, ours);
    report("info() call while the file writer is blocked, 200,000 calls", summarize(stalled));

    // Unblock: a reader drains the FIFO until the writer is done.
    std::uint64_t linesRead = 0;
    std::thread reader([&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
        char buffer[1 << 16];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            linesRead += std::uint64_t(std::count(buffer, buffer + n, '\n'));
        ::close(fd);
    });
    logger.flush();
    Clock::setSourceForTesting({});
    logger.reopenDayFile();  // closes the FIFO, so the reader sees its end
    reader.join();
    QFile::remove(fifo);
    std::fprintf(stderr, "after the stall: %llu of %d entries written once the device came back\n",
                 static_cast<unsigned long long>(linesRead / 4), 200000);
    return 0;
}
