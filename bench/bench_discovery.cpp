// Discovery under load: N simulated robots answer every probe of the real
// discovery service (system interfaces, 2-second probes and age-out, port
// 5688). Run by hand, never by ctest, as root, inside the namespaces of
// scripts/netns.sh; bench/bench_discovery.sh runs all three sizes:
//
//   bench/bench_discovery.sh [build-dir]
//   # one size:
//   scripts/netns.sh --networks 20 --robots-per-network 250 -- build/bench/bench_discovery --robots 5000 --seconds 30
//
// The client has one address in each /24 network, so each probe tick sends
// one broadcast per network; robot-sim plays the robots, 250 per network.
// Reported: the client's CPU time per second of wall time (all threads), the
// GUI-thread time per reply (from the start of the event that reads it, or
// the previous reply handled in that event, to the listener's notification),
// its median and 99th percentile, the longest single event delivery of the
// GUI thread (a stall of the window), and whether every robot stays listed
// with no robot aged out or added again.

#include "core/device/device_manager.h"
#include "support/bench_robots.h"
#include "support/test_main.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <time.h>

using namespace Qt::StringLiterals;

namespace {

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

using Bench::processCpuSeconds;
using Bench::say;

// Times every event the GUI thread's loop delivers (nested deliveries count
// towards the outer one), split at each reply.
class BenchApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!measuring || depth > 0)
            return QCoreApplication::notify(receiver, event);
        ++depth;
        clock.start();
        lastMark = 0;
        const bool result = QCoreApplication::notify(receiver, event);
        longestEvent = std::max(longestEvent, clock.nsecsElapsed());
        --depth;
        return result;
    }

    // Called by the listener: one reply handled.
    void replyHandled()
    {
        if (!measuring || depth == 0)
            return;
        const qint64 now = clock.nsecsElapsed();
        samples.push_back(now - lastMark);
        lastMark = now;
    }

    bool measuring = false;
    std::vector<qint64> samples;  // nanoseconds per reply
    qint64 longestEvent = 0;      // nanoseconds

private:
    int depth = 0;
    QElapsedTimer clock;
    qint64 lastMark = 0;
};

double percentile(std::vector<qint64> &values, double p)
{
    if (values.empty())
        return 0;
    const size_t k = std::min(values.size() - 1, size_t(p * double(values.size())));
    std::nth_element(values.begin(), values.begin() + qsizetype(k), values.end());
    return double(values[k]) / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Logs go to a private temporary home, not the user's log folder.
    TestSupport::setUpTemporaryHome();
    int exitCode = 0;
    {
        BenchApplication app(argc, argv);
        QCommandLineParser parser;
        const QCommandLineOption robotsOption(u"robots"_s, u"number of robots"_s, u"n"_s, u"1000"_s);
        const QCommandLineOption secondsOption(u"seconds"_s, u"measuring time"_s, u"s"_s, u"30"_s);
        const QCommandLineOption delayOption(u"reply-delay"_s, u"robot-sim's random reply delay"_s, u"ms"_s, u"0"_s);
        parser.addOptions({robotsOption, secondsOption, delayOption});
        parser.addHelpOption();
        parser.process(app);
        const int robots = parser.value(robotsOption).toInt();
        const int seconds = parser.value(secondsOption).toInt();

        const QStringList used = Bench::robotAddresses(robots, u"bench_discovery"_s);
        if (used.isEmpty())
            return 2;
        const QSet<QString> expected(used.cbegin(), used.cend());

        QProcess sim;
        if (!Bench::startRobots(sim, QStringLiteral(KESTROVA_ROBOT_SIM_PATH), used,
                                {u"--name"_s, u"Robot {n}"_s, u"--version"_s, u"7.6.0"_s, u"--status"_s,
                                 u"connectable"_s, u"--reply-delay"_s, parser.value(delayOption)}))
            return 1;

        DeviceManager manager;
        int inserted = 0, removed = 0, replaced = 0, replies = 0;
        qsizetype smallest = std::numeric_limits<qsizetype>::max();
        QObject::connect(&manager, &DeviceManager::changed, &app, [&](const DeviceListChange &change) {
            app.replyHandled();
            switch (change.kind) {
            case DeviceListChange::Kind::inserted:
                ++inserted;
                ++replies;
                break;
            case DeviceListChange::Kind::removed:
                ++removed;
                break;
            case DeviceListChange::Kind::replaced:
                ++replaced;
                ++replies;
                break;
            case DeviceListChange::Kind::unchanged:
                ++replies;
                break;
            case DeviceListChange::Kind::reordered:
            case DeviceListChange::Kind::reset:
                break;
            }
            if (app.measuring)
                smallest = std::min(smallest, manager.devices().size());
        });

        QElapsedTimer wall;
        wall.start();
        manager.startDiscovery();
        // Warm-up: every robot listed (the first probe leaves 2 s after the start).
        while (manager.devices().size() < robots && wall.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        const double listedAfter = double(wall.elapsed()) / 1000.0;
        const qsizetype listedAtWarmUp = manager.devices().size();

        inserted = removed = replaced = replies = 0;
        app.measuring = true;
        const double cpuStart = processCpuSeconds();
        const double guiStart = threadCpuSeconds();
        QElapsedTimer window;
        window.start();
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
        app.exec();
        app.measuring = false;
        const double elapsed = double(window.nsecsElapsed()) / 1e9;
        const double cpu = processCpuSeconds() - cpuStart;
        const double gui = threadCpuSeconds() - guiStart;

        QSet<QString> listed;
        for (const RobotDevice &device : manager.devices())
            listed.insert(device.ip());
        manager.stopDiscovery();
        sim.kill();
        sim.waitForFinished();

        const bool correct = listedAtWarmUp == robots && listed == expected && removed == 0 && inserted == 0
                             && replaced == 0 && smallest == robots;
        std::vector<qint64> samples = app.samples;
        const double median = percentile(samples, 0.5);
        const double p99 = percentile(samples, 0.99);
        say(u"robots %1 | all listed after %2 s | measured %3 s | replies %4 (%5/s, expected %6/s)"_s.arg(robots)
                .arg(listedAfter, 0, 'f', 1)
                .arg(elapsed, 0, 'f', 1)
                .arg(replies)
                .arg(double(replies) / elapsed, 0, 'f', 0)
                .arg(double(robots) / 2.0, 0, 'f', 0));
        say(u"  client CPU %1 ms/s (%2 % of one core); GUI thread CPU %3 ms/s"_s.arg(cpu * 1000 / elapsed, 0, 'f', 1)
                .arg(cpu * 100 / elapsed, 0, 'f', 2)
                .arg(gui * 1000 / elapsed, 0, 'f', 1));
        say(u"  GUI-thread time per reply: median %1 us, p99 %2 us (%3 samples); longest event %4 ms"_s
                .arg(median, 0, 'f', 2)
                .arg(p99, 0, 'f', 2)
                .arg(samples.size())
                .arg(double(app.longestEvent) / 1e6, 0, 'f', 2));
        say(u"  listing: %1 of %2 listed at the end, fewest during the run %3, aged out %4, added again %5, "
            "changed %6 -> %7"_s.arg(listed.size())
                .arg(robots)
                .arg(smallest == std::numeric_limits<qsizetype>::max() ? -1 : smallest)
                .arg(removed)
                .arg(inserted)
                .arg(replaced)
                .arg(correct ? u"CORRECT"_s : u"WRONG"_s));
        exitCode = correct ? 0 : 1;
    }
    TestSupport::tearDownTemporaryHome();
    return exitCode;
}
