// Cost of a logging call on the calling thread, and what reaches the file.
//
//   build/bench/logger_bench            (figures on standard error)
//
// Runs in a temporary home. Standard output (the entries' echo) goes to
// /dev/null, as it would for a program started without a console.
//   1. 1,000,000 info calls, each timed: median, p99, max. They are made in
//      bursts of 100,000 with a pause for the writer in between, as a busy
//      program would log, rather than one flood beyond the writer's pace.
//   2. Entries per second reaching the file: 1,000,000 calls in bursts of
//      100,000 (each burst within the writer's queue limit), until the last
//      entry is on disk.
//   3. A stalled log device: the day's file is a FIFO nobody reads yet, so
//      the writer blocks opening it; the call cost must stay flat.

#include "core/clock.h"
#include "core/logger/logger_manager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

namespace {

struct Summary
{
    double median;
    double p99;
    double max;
};

Summary summarize(std::vector<std::uint32_t> &ns)
{
    std::sort(ns.begin(), ns.end());
    const auto at = [&](double q) { return ns[std::min(ns.size() - 1, std::size_t(q * ns.size()))] / 1000.0; };
    return {at(0.5), at(0.99), ns.back() / 1000.0};
}

std::vector<std::uint32_t> timedCalls(int count, const QString &message)
{
    std::vector<std::uint32_t> ns(count);
    const LoggerManager logger;
    for (int i = 0; i < count; ++i) {
        const auto start = SteadyClock::now();
        logger.info(message);
        ns[i] = std::uint32_t(std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start).count());
    }
    return ns;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home(QDir::tempPath() + u"/kestrova-bench-XXXXXX"_s);
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + u"/data"_s).toUtf8());
    QCoreApplication app(argc, argv);
    std::freopen("/dev/null", "w", stdout);

    const QString message = u"设备未更新: Robot-17 (10.231.4.17)"_s;
    const LoggerManager logger;
    logger.initLogger().waitForFinished();
    timedCalls(20000, message);  // warm-up
    logger.flush();

    // 1. Per-call cost.
    std::vector<std::uint32_t> calls;
    for (int burst = 0; burst < 10; ++burst) {
        const auto part = timedCalls(100000, message);
        calls.insert(calls.end(), part.begin(), part.end());
        logger.flush();
    }
    Summary s = summarize(calls);
    std::fprintf(stderr, "info() call, 1,000,000 calls: median %.2f us, p99 %.2f us, max %.1f us\n", s.median, s.p99,
                 s.max);
    logger.flush();

    // 2. Throughput to the file.
    const QString logDir = createDirectory();
    const QString today = QDate::currentDate().toString(u"yyyyMMdd"_s);
    const qint64 sizeBefore = QFileInfo(logDir + u'/' + today + u".log"_s).size();
    const auto burstStart = SteadyClock::now();
    for (int burst = 0; burst < 10; ++burst) {
        for (int i = 0; i < 100000; ++i)
            logger.info(message);
        logger.flush();
    }
    const double burstSeconds = std::chrono::duration<double>(SteadyClock::now() - burstStart).count();
    const qint64 written = QFileInfo(logDir + u'/' + today + u".log"_s).size() - sizeBefore;
    std::fprintf(stderr, "to the file: 1,000,000 entries (%.1f MB) in %.3f s = %.0f entries/s\n", written / 1e6,
                 burstSeconds, 1000000 / burstSeconds);

    // 3. Stalled device: a future day whose file is a FIFO without a reader.
    const QDateTime stalledDay(QDate(2099, 1, 1), QTime(12, 0));
    const QString fifo = logDir + u"/20990101.log"_s;
    mkfifo(QFile::encodeName(fifo).constData(), 0600);
    Clock::setSourceForTesting([ms = stalledDay.toMSecsSinceEpoch()] { return ms; });
    auto stalled = timedCalls(200000, message);
    s = summarize(stalled);
    std::fprintf(stderr, "info() call while the writer is blocked, 200,000 calls: median %.2f us, p99 %.2f us, max %.1f us\n",
                 s.median, s.p99, s.max);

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
    logger.initLogger();  // closes the FIFO, so the reader sees its end
    reader.join();
    QFile::remove(fifo);
    // Each entry is four lines: two stack lines, the time, the message.
    std::fprintf(stderr, "after the stall: %llu of %d entries written once the device came back\n",
                 static_cast<unsigned long long>(linesRead / 4), 200000);
    return 0;
}
