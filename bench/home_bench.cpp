// The home screen under load: the real start-up sequence of the program
// (toolkit, logging, saved language, theme, root window, start-up screen,
// home screen with its own discovery service on the system's interfaces),
// with N simulated robots answering every probe. Run by hand, never by
// ctest, as root, inside the namespaces of scripts/netns.sh and under a
// display; bench/home_bench.sh does both:
//
//   bench/home_bench.sh [build-dir] [seconds]
//   # or by hand:
//   scripts/netns.sh --networks 20 --robots-per-network 250 --
//     xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/home_bench --robots 5000 --seconds 30
//   (one command line)
//
// Reported:
// - start-up: process start to the start-up screen's first paint, and to the
//   home screen's first paint minus the start-up screen's 2 seconds;
// - resident memory when the home screen is first shown, and with every
//   robot in the table (no web view exists in either);
// - while all robots answer (and the table is sorted by a header click every
//   5 seconds, as a user would): GUI-thread stalls, as the lateness of a
//   4 ms heartbeat timer and as the duration of single event deliveries
//   (p99, maximum), the client's CPU share of one core, and sort times.

#include "core/device/device_manager.h"
#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/settings/preferences.h"
#include "gui/cobots.h"
#include "gui/pages/home/header_cell.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/splash.h"
#include "gui/theme.h"
#include "gui/widgets/page_stack.h"
#include "platform/platform.h"
#include "support/bench_robots.h"
#include "support/test_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <time.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Bench::processCpuSeconds;
using Bench::say;

// Milliseconds since this process started (the kernel counts in clock ticks).
double msecsSinceProcessStart()
{
    QFile stat(u"/proc/self/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Field 22, counted after the command name in parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startSeconds = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - startSeconds) * 1000.0;
}

double residentMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    const size_t k = std::min(values.size() - 1, size_t(p * double(values.size())));
    std::nth_element(values.begin(), values.begin() + qsizetype(k), values.end());
    return values[k];
}

// Times every event delivered straight from the event loop (nested
// deliveries count towards the outer one).
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!measuring || depth > 0)
            return QApplication::notify(receiver, event);
        ++depth;
        QElapsedTimer timer;
        timer.start();
        const QEvent::Type type = event->type();
        const QString receiverClass = QString::fromLatin1(receiver->metaObject()->className());
        const bool result = QApplication::notify(receiver, event);
        const double msecs = double(timer.nsecsElapsed()) / 1e6;
        eventMsecs.push_back(msecs);
        if (msecs > slowestMsecs) {
            slowestMsecs = msecs;
            slowest = u"%1 to %2"_s.arg(int(type)).arg(receiverClass);
        }
        --depth;
        return result;
    }

    bool measuring = false;
    std::vector<double> eventMsecs;
    double slowestMsecs = 0;
    QString slowest;  // event type and receiver of the slowest delivery

private:
    int depth = 0;
};

// Runs `then` once, when `widget` has been painted for the first time.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *widget, std::function<void()> then)
        : QObject(widget)
        , m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            auto *widget = static_cast<QWidget *>(watched);
            widget->removeEventFilter(this);
            // After the paint itself.
            QTimer::singleShot(0, this, [then = std::move(m_then)] { then(); });
            m_then = nullptr;
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

int main(int argc, char *argv[])
{
    // Logs and preferences in a private temporary home.
    TestSupport::setUpTemporaryHome();
    int exitCode = 0;
    {
        // The program's start-up sequence, as in src/app/main.cpp.
        BenchApplication app(argc, argv);
        LoggerManager().initLogger().waitForFinished();
        const std::optional<AppLocale> savedLocale = Cobots::_loadSavedLocale();
        Platform::instance().requestLandscapeOrientation();
        Theme::apply(app);

        QCommandLineParser parser;
        const QCommandLineOption robotsOption(u"robots"_s, u"number of robots"_s, u"n"_s, u"5000"_s);
        const QCommandLineOption secondsOption(u"seconds"_s, u"measuring time"_s, u"s"_s, u"30"_s);
        parser.addOptions({robotsOption, secondsOption});
        parser.addHelpOption();
        parser.process(app);
        const int robots = parser.value(robotsOption).toInt();
        const int seconds = parser.value(secondsOption).toInt();
        const QStringList addresses = Bench::robotAddresses(robots, u"home_bench"_s);
        if (addresses.isEmpty())
            return 2;

        double splashShownAt = -1, homeShownAt = -1, rssAtHome = -1;
        Cobots root(savedLocale);
        root.resize(1280, 800);
        new FirstPaint(root.pageStack()->top(), [&] { splashShownAt = msecsSinceProcessStart(); });
        HomeScreen *home = nullptr;
        QObject::connect(root.pageStack(), &PageStack::topChanged, &app, [&](Page *page) {
            if (home || !(home = qobject_cast<HomeScreen *>(page)))
                return;
            new FirstPaint(home, [&] {
                homeShownAt = msecsSinceProcessStart();
                rssAtHome = residentMegabytes();
            });
        });
        root.show();

        // The robots start answering once the home screen is up, so that the
        // start-up figures are those of an empty network.
        while (homeShownAt < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QProcess sim;
        if (!Bench::startRobots(sim, QStringLiteral(KESTROVA_ROBOT_SIM_PATH), addresses,
                                {u"--name"_s, u"Robot {n}"_s, u"--version"_s, u"7.6.0"_s, u"--status"_s,
                                 u"connectable"_s}))
            return 1;

        RobotTableModel *model = home->tableModel();
        QElapsedTimer wall;
        wall.start();
        while (model->rowCount() < robots && wall.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        const double listedAfter = double(wall.elapsed()) / 1000.0;
        const int listed = model->rowCount();

        // The heartbeat: how late a 4 ms timer fires is how long the GUI
        // thread was kept from its events.
        std::vector<double> lateness;
        QElapsedTimer beat;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(4);
        QObject::connect(&heartbeat, &QTimer::timeout, &app, [&] {
            lateness.push_back(std::max(0.0, double(beat.nsecsElapsed()) / 1e6 - 4.0));
            beat.restart();
        });

        // A header click every 5 seconds, cycling through the columns.
        std::vector<double> sortMsecs;
        const QStringList keys{u"name"_s, u"ip"_s, u"status"_s, u"name"_s};
        int click = 0;
        QTimer sorter;
        sorter.setInterval(5000);
        QObject::connect(&sorter, &QTimer::timeout, &app, [&] {
            QElapsedTimer timer;
            timer.start();
            QTest::mouseClick(home->headerCell(keys.at(click++ % keys.size())), Qt::LeftButton);
            home->repaint();
            sortMsecs.push_back(double(timer.nsecsElapsed()) / 1e6);
        });

        app.measuring = true;
        const double cpuStart = processCpuSeconds();
        QElapsedTimer window;
        window.start();
        beat.start();
        heartbeat.start();
        sorter.start();
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
        app.exec();
        app.measuring = false;
        heartbeat.stop();
        sorter.stop();
        const double elapsed = double(window.nsecsElapsed()) / 1e9;
        const double cpu = processCpuSeconds() - cpuStart;
        const double rssFull = residentMegabytes();
        const int listedAtEnd = model->rowCount();
        sim.kill();
        sim.waitForFinished();

        say(u"home_bench: %1 robots, measured %2 s"_s.arg(robots).arg(elapsed, 0, 'f', 1));
        say(u"  start-up: start-up screen painted %1 ms after process start; home screen painted %2 ms after"
            " process start, %3 ms without the start-up screen's %4 ms"_s.arg(splashShownAt, 0, 'f', 0)
                .arg(homeShownAt, 0, 'f', 0)
                .arg(homeShownAt - SplashScreen::displayMsecs, 0, 'f', 0)
                .arg(SplashScreen::displayMsecs));
        say(u"  resident memory: %1 MB when the home screen was shown, %2 MB with %3 rows"_s.arg(rssAtHome, 0, 'f', 1)
                .arg(rssFull, 0, 'f', 1)
                .arg(listedAtEnd));
        say(u"  table: %1 of %2 robots listed %3 s after the robots started, %4 at the end"_s.arg(listed)
                .arg(robots)
                .arg(listedAfter, 0, 'f', 1)
                .arg(listedAtEnd));
        say(u"  GUI-thread stalls: heartbeat lateness p99 %1 ms, max %2 ms (%3 beats); single event delivery"
            " p99 %4 ms, max %5 ms (%6 events; slowest: event type %7)"_s.arg(percentile(lateness, 0.99), 0, 'f', 2)
                .arg(lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end()), 0, 'f', 2)
                .arg(lateness.size())
                .arg(percentile(app.eventMsecs, 0.99), 0, 'f', 3)
                .arg(app.eventMsecs.empty() ? 0 : *std::max_element(app.eventMsecs.begin(), app.eventMsecs.end()),
                     0, 'f', 2)
                .arg(app.eventMsecs.size())
                .arg(app.slowest));
        say(u"  client CPU: %1 % of one core"_s.arg(cpu * 100 / elapsed, 0, 'f', 2));
        say(u"  sort of the full table by a header click, with repaint: median %1 ms, max %2 ms (%3 sorts)"_s
                .arg(percentile(sortMsecs, 0.5), 0, 'f', 2)
                .arg(sortMsecs.empty() ? 0 : *std::max_element(sortMsecs.begin(), sortMsecs.end()), 0, 'f', 2)
                .arg(sortMsecs.size()));
        exitCode = listed == robots && listedAtEnd == robots ? 0 : 1;
        Preferences::instance().waitForWrites();
        LoggerManager().flush();
    }
    TestSupport::tearDownTemporaryHome();
    return exitCode;
}
