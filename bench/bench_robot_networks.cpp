// Robot networks under load: the program's home screen (its wiring, table,
// search and discovery service as the program has them: system interfaces,
// 2-second probes and age-out, UDP 5688) in the client's namespace of
// scripts/netns.sh --router, with 16 robot networks of 256 addresses behind
// the router and 1,000 robots answering among them, beside robots on the
// client's own link that broadcast discovery finds. Run by hand, never by
// ctest, as root and under a display; bench/bench_robot_networks.sh does
// both:
//
//   bench/bench_robot_networks.sh [build-dir] [seconds] [rounds]
//
// Each round measures the same screen twice, for `seconds` each: first with
// no robot network (broadcast discovery alone, the reference), then with
// the 16 networks stored as the dialog stores them. Reported per phase:
// - the client's CPU time per second of wall time (all its threads, less
//   the benchmark's own sampling thread), and the difference the networks
//   make, as a share of one core;
// - the longest single event delivery on the GUI thread (a stall of the
//   window), its wall-clock time and the thread's own CPU time in it;
// - UDP datagrams the client's namespace sent per second (the kernel's
//   count, sampled every 5 ms by a thread of its own): on average, and at
//   the peak over 10 ms, 100 ms and 1 s, beside the rate the period needs
//   (the networks' addresses spread over 1.8 s, plus the broadcasts);
// - whether every robot stayed listed (none aged out or added again).

#include "core/device/device_manager.h"
#include "core/device/robot_network_store.h"
#include "core/generated/l10n.h"
#include "gui/app_frame.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/program_wiring.h"
#include "gui/theme.h"
#include "support/bench_robots.h"
#include "support/netns_run.h"
#include "support/timed_application.h"
#include "support/test_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>


using namespace Qt::StringLiterals;

namespace {

using Bench::processCpuSeconds;
using Bench::say;
using Bench::threadCpuMsecs;

// UDP datagrams sent from this network namespace so far (/proc/net/snmp).
qint64 udpDatagramsSent()
{
    QFile snmp(u"/proc/net/snmp"_s);
    if (!snmp.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = snmp.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines.at(i).startsWith("Udp: ") || !lines.at(i + 1).startsWith("Udp: "))
            continue;
        const QList<QByteArray> names = lines.at(i).simplified().split(' ');
        const QList<QByteArray> values = lines.at(i + 1).simplified().split(' ');
        const qsizetype column = names.indexOf("OutDatagrams");
        return column < 0 ? -1 : values.value(column).toLongLong();
    }
    return -1;
}

// Samples udpDatagramsSent() every 5 ms until stopped; its own CPU time is
// kept apart, so that it can be taken out of the client's.
class DatagramSampler : public QThread
{
public:
    struct Sample
    {
        qint64 msecs;
        qint64 sent;
    };

    void run() override
    {
        QElapsedTimer clock;
        clock.start();
        while (!stopping) {
            const qint64 sent = udpDatagramsSent();
            {
                QMutexLocker lock(&mutex);
                samples.push_back({clock.elapsed(), sent});
            }
            ownCpuMsecs = threadCpuMsecs();
            QThread::usleep(5000);
        }
    }

    // The samples since `fromMsecs` (the sampler's clock).
    std::vector<Sample> since(qint64 fromMsecs)
    {
        QMutexLocker lock(&mutex);
        std::vector<Sample> result;
        for (const Sample &sample : samples) {
            if (sample.msecs >= fromMsecs)
                result.push_back(sample);
        }
        return result;
    }
    qint64 nowMsecs() const { return started.elapsed(); }

    std::atomic<bool> stopping{false};
    std::atomic<double> ownCpuMsecs{0};
    QElapsedTimer started;

private:
    QMutex mutex;
    std::vector<Sample> samples;
};

// The most datagrams sent within any `window` milliseconds, per second.
double peakRate(const std::vector<DatagramSampler::Sample> &samples, qint64 window)
{
    double peak = 0;
    size_t begin = 0;
    for (size_t end = 0; end < samples.size(); ++end) {
        while (samples[end].msecs - samples[begin].msecs > window)
            ++begin;
        const qint64 span = samples[end].msecs - samples[begin].msecs;
        if (span >= window * 9 / 10)
            peak = std::max(peak, double(samples[end].sent - samples[begin].sent) * 1000.0 / double(span));
    }
    return peak;
}


struct Phase
{
    QString name;
    double cpuPercent = 0;        // of one core
    double longestEventMsecs = 0;
    double longestEventCpuMsecs = 0;
    double meanRate = 0;          // datagrams per second
    double peak10 = 0, peak100 = 0, peak1000 = 0;
    bool correct = false;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::setUpTemporaryHome();
    int exitCode = 0;
    {
        Bench::TimedApplication app(argc, argv);
        QCommandLineParser parser;
        const QCommandLineOption robotsOption(u"robots"_s, u"robots answering in the networks"_s, u"n"_s, u"1000"_s);
        const QCommandLineOption secondsOption(u"seconds"_s, u"measuring time per phase"_s, u"s"_s, u"30"_s);
        const QCommandLineOption roundsOption(u"rounds"_s, u"reference and networks, this many times"_s, u"n"_s,
                                              u"2"_s);
        parser.addOptions({robotsOption, secondsOption, roundsOption});
        parser.addHelpOption();
        parser.process(app);
        const int robots = parser.value(robotsOption).toInt();
        const int seconds = parser.value(secondsOption).toInt();
        const int rounds = parser.value(roundsOption).toInt();

        const QStringList routed = Bench::robotAddresses(robots, u"bench_robot_networks"_s);
        const QStringList link = NetnsRun::linkRobotAddresses();
        if (routed.isEmpty() || NetnsRun::routerNamespace().isEmpty())
            return 2;
        // The networks: every /24 that holds robot addresses of the run.
        QStringList networks;
        for (const QString &address : NetnsRun::robotAddresses()) {
            const QString network = address.section(u'.', 0, 2) + u".0/24"_s;
            if (!networks.contains(network))
                networks.append(network);
        }
        QProcess sim;
        if (!Bench::startRobots(sim, QStringLiteral(KESTROVA_ROBOT_SIM_PATH), link + routed,
                                {u"--name"_s, u"Robot {n}"_s, u"--version"_s, u"7.6.0"_s, u"--status"_s,
                                 u"connectable"_s}))
            return 1;

        S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s});
        Theme::apply(app);
        AppFrame frame;
        frame.resize(1280, 800);
        ProgramWiring wiring(frame.pageStack(), ProgramCollaborators{});
        HomeScreen *home = wiring.showHomeScreen();
        frame.show();
        RobotTableModel *model = home->tableModel();
        DeviceManager *discovery = home->deviceManager();
        int inserted = 0, removed = 0;
        QObject::connect(discovery, &DeviceManager::changed, &app, [&](const DeviceListChange &change) {
            inserted += change.kind == DeviceListChange::Kind::inserted;
            removed += change.kind == DeviceListChange::Kind::removed;
        });

        DatagramSampler sampler;
        sampler.started.start();
        sampler.start();

        // Runs the event loop for `msecs`, or until `done` holds (asked every
        // 50 ms). An event loop of its own, not processEvents() with a
        // deadline: that one never sleeps and would spin a core.
        const auto waitFor = [](const std::function<bool()> &done, int msecs) {
            if (done())
                return true;
            QEventLoop loop;
            QTimer check;
            QObject::connect(&check, &QTimer::timeout, &loop, [&] {
                if (done())
                    loop.quit();
            });
            check.start(50);
            QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
            loop.exec();
            return done();
        };
        const auto pause = [&waitFor](int msecs) { waitFor([] { return false; }, msecs); };

        const auto measure = [&](const QString &name, int expectedRows, double neededRate) {
            Phase phase;
            phase.name = name;
            inserted = removed = 0;
            app.clearTimes();
            const qint64 from = sampler.nowMsecs();
            const double samplerCpuStart = sampler.ownCpuMsecs;
            const double cpuStart = processCpuSeconds();
            QElapsedTimer wall;
            wall.start();
            int fewest = model->rowCount();
            app.measuring = true;
            waitFor(
                [&] {
                    fewest = std::min(fewest, model->rowCount());
                    return false;
                },
                seconds * 1000);
            app.measuring = false;
            const double elapsed = double(wall.nsecsElapsed()) / 1e9;
            const double cpuMsecs = (processCpuSeconds() - cpuStart) * 1000.0 - (sampler.ownCpuMsecs - samplerCpuStart);
            phase.cpuPercent = cpuMsecs / 10.0 / elapsed;
            phase.longestEventMsecs = app.slowestMsecs;
            phase.longestEventCpuMsecs = app.slowestCpuMsecs;
            const std::vector<DatagramSampler::Sample> samples = sampler.since(from);
            if (samples.size() >= 2)
                phase.meanRate = double(samples.back().sent - samples.front().sent) * 1000.0
                                 / double(samples.back().msecs - samples.front().msecs);
            phase.peak10 = peakRate(samples, 10);
            phase.peak100 = peakRate(samples, 100);
            phase.peak1000 = peakRate(samples, 1000);
            phase.correct = fewest == expectedRows && model->rowCount() == expectedRows && inserted == 0
                            && removed == 0;
            say(u"%1: CPU %2 % of a core | longest GUI event %3 ms (its own CPU %4 ms) | datagrams/s: mean %5, "
                "peak over 1 s %6, 100 ms %7, 10 ms %8 (the period needs %9) | %10 rows throughout: %11"_s
                    .arg(name)
                    .arg(phase.cpuPercent, 0, 'f', 2)
                    .arg(phase.longestEventMsecs, 0, 'f', 2)
                    .arg(phase.longestEventCpuMsecs, 0, 'f', 2)
                    .arg(phase.meanRate, 0, 'f', 0)
                    .arg(phase.peak1000, 0, 'f', 0)
                    .arg(phase.peak100, 0, 'f', 0)
                    .arg(phase.peak10, 0, 'f', 0)
                    .arg(neededRate, 0, 'f', 0)
                    .arg(expectedRows)
                    .arg(phase.correct ? u"yes"_s : u"NO (fewest %1, added %2, aged out %3)"_s.arg(fewest)
                                                        .arg(inserted)
                                                        .arg(removed)));
            return phase;
        };

        // The broadcasts: one per address of the client's interfaces, each 2 s.
        const double broadcastRate = double(NetnsRun::clientAddresses().size()) / 2.0;
        int addresses = 0;
        for (const QString &network : networks)
            addresses += std::get<RobotNetwork>(RobotNetworks::parse(network)).probedCount();
        const double networkRate = double(addresses) / 1.8;
        say(u"bench_robot_networks: %1 robots in %2 networks (%3 addresses) behind the router, %4 on the "
            "client's link; %5 s per phase, %6 rounds"_s.arg(robots)
                .arg(networks.size())
                .arg(addresses)
                .arg(link.size())
                .arg(seconds)
                .arg(rounds));

        std::vector<double> referenceCpu, networksCpu, stalls, peaks;
        bool allCorrect = true;
        for (int round = 1; round <= rounds && exitCode == 0; ++round) {
            // Reference: no network; those listed before have aged out.
            while (!wiring.robotNetworks().networks().isEmpty())
                wiring.robotNetworks().remove(0);
            if (!waitFor([&] { return model->rowCount() == link.size(); }, 30000)) {
                say(u"the robots on the link were not all listed: %1 rows"_s.arg(model->rowCount()));
                exitCode = 1;
                break;
            }
            pause(3000);
            const Phase reference = measure(u"round %1, reference (broadcast only)"_s.arg(round), int(link.size()),
                                            broadcastRate);

            QElapsedTimer sinceStored;
            sinceStored.start();
            for (const QString &network : networks)
                wiring.robotNetworks().add(network);
            const int all = int(link.size() + routed.size());
            if (!waitFor([&] { return model->rowCount() == all; }, 30000)) {
                say(u"not every robot was listed: %1 of %2 rows"_s.arg(model->rowCount()).arg(all));
                exitCode = 1;
                break;
            }
            say(u"round %1: all %2 robots listed %3 s after the networks were stored"_s.arg(round).arg(all).arg(
                double(sinceStored.elapsed()) / 1000.0, 0, 'f', 1));
            pause(3000);
            const Phase withNetworks = measure(u"round %1, with the robot networks"_s.arg(round), all,
                                               broadcastRate + networkRate);
            say(u"round %1: the networks cost %2 % of a core on top of broadcast discovery"_s.arg(round).arg(
                withNetworks.cpuPercent - reference.cpuPercent, 0, 'f', 2));
            referenceCpu.push_back(reference.cpuPercent);
            networksCpu.push_back(withNetworks.cpuPercent);
            stalls.push_back(withNetworks.longestEventMsecs);
            peaks.push_back(withNetworks.peak100);
            allCorrect = allCorrect && reference.correct && withNetworks.correct;
        }
        if (exitCode == 0) {
            say(u"medians over %1 rounds: reference %2 %, with networks %3 %, difference %4 % of a core "
                "(goal < 3); longest GUI event %5 ms (goal < 16); peak datagrams/s over 100 ms %6 against %7 "
                "needed; listing %8"_s.arg(rounds)
                    .arg(median(referenceCpu), 0, 'f', 2)
                    .arg(median(networksCpu), 0, 'f', 2)
                    .arg(median(networksCpu) - median(referenceCpu), 0, 'f', 2)
                    .arg(median(stalls), 0, 'f', 2)
                    .arg(median(peaks), 0, 'f', 0)
                    .arg(broadcastRate + networkRate, 0, 'f', 0)
                    .arg(allCorrect ? u"CORRECT"_s : u"WRONG"_s));
            exitCode = allCorrect ? 0 : 1;
        }
        sampler.stopping = true;
        sampler.wait();
        sim.kill();
        sim.waitForFinished();
    }
    TestSupport::tearDownTemporaryHome();
    return exitCode;
}
