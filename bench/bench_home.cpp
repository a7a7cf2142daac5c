// The home screen under load: the real start-up sequence of the program
// (toolkit, logging, saved language, theme, root window, start-up screen,
// home screen with its own discovery service on the system's interfaces),
// with N simulated robots answering every probe. Run by hand, never by
// ctest, as root, inside the namespaces of scripts/netns.sh and under a
// display; bench/bench_home.sh does both:
//
//   bench/bench_home.sh [build-dir] [seconds]
//   # or by hand:
//   scripts/netns.sh --networks 20 --robots-per-network 250 --
//     xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_home --robots 5000 --seconds 30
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
//   (p99, maximum), the client's CPU share of one core, and sort times;
// - a search typed into the field above the table, key by key: each key's
//   filtering of the full table with its repaint, and Escape's;
// - the reference, measured before the robots start: the CPU share of the
//   same heartbeat and clicks on the home screen with no robot answering.

#include "core/device/device_manager.h"
#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/settings/preferences.h"
#include "gui/main_window.h"
#include "gui/pages/home/header_cell.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/home/robot_filter_model.h"
#include "gui/pages/home/robot_search_field.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/pages/webview/shared_gl_context.h"
#include "gui/splash.h"
#include "gui/theme.h"
#include "gui/widgets/page_stack.h"
#include "platform/platform.h"
#include "support/bench_robots.h"
#include "support/start_timing.h"
#include "support/timed_application.h"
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
#include <functional>
#include <vector>

#include <time.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Bench::FirstPaint;
using Bench::msecsSinceProcessStart;
using Bench::processCpuSeconds;
using Bench::residentMegabytes;
using Bench::say;

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    const size_t k = std::min(values.size() - 1, size_t(p * double(values.size())));
    std::nth_element(values.begin(), values.begin() + qsizetype(k), values.end());
    return values[k];
}


} // namespace

int main(int argc, char *argv[])
{
    // Logs and preferences in a private temporary home.
    TestSupport::setUpTemporaryHome();
    int exitCode = 0;
    {
        // The program's start-up sequence, as in src/app/main.cpp.
        SharedGlContext::deferCreation();
        Bench::TimedApplication app(argc, argv);
        LoggerManager().reopenDayFile();
        const std::optional<AppLocale> savedLocale = MainWindow::loadSavedLocale();
        Platform::instance().requestLandscapeOrientation();
        Theme::apply(app);

        QCommandLineParser parser;
        const QCommandLineOption robotsOption(u"robots"_s, u"number of robots"_s, u"n"_s, u"5000"_s);
        const QCommandLineOption secondsOption(u"seconds"_s, u"measuring time"_s, u"s"_s, u"30"_s);
        const QCommandLineOption referenceOption(u"reference-seconds"_s, u"reference time, no robot answering"_s,
                                                 u"s"_s, u"10"_s);
        parser.addOptions({robotsOption, secondsOption, referenceOption});
        parser.addHelpOption();
        parser.process(app);
        const int robots = parser.value(robotsOption).toInt();
        const int seconds = parser.value(secondsOption).toInt();
        const int referenceSeconds = parser.value(referenceOption).toInt();
        const QStringList addresses = Bench::robotAddresses(robots, u"bench_home"_s);
        if (addresses.isEmpty())
            return 2;

        double splashShownAt = -1, homeShownAt = -1, rssAtHome = -1;
        MainWindow root(savedLocale, ProgramCollaborators());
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

        // The reference: the same heartbeat and header clicks while no robot
        // answers, for what the benchmark itself costs.
        const auto runFor = [&](int msecs) {
            beat.start();
            heartbeat.start();
            sorter.start();
            QTimer::singleShot(msecs, &app, &QCoreApplication::quit);
            app.exec();
            heartbeat.stop();
            sorter.stop();
        };
        QElapsedTimer idleWindow;
        idleWindow.start();
        const double idleCpuStart = processCpuSeconds();
        runFor(referenceSeconds * 1000);
        const double idleCpu = (processCpuSeconds() - idleCpuStart) / (double(idleWindow.nsecsElapsed()) / 1e9);
        lateness.clear();
        sortMsecs.clear();
        click = 0;

        QProcess sim;
        if (!Bench::startRobots(sim, QStringLiteral(KESTROVA_ROBOT_SIM_PATH), addresses,
                                {u"--name"_s, u"Robot {n}"_s, u"--version"_s, u"7.6.0"_s, u"--status"_s,
                                 u"connectable"_s}))
            return 1;

        RobotTableModel *model = home->tableModel();
        QElapsedTimer wall;
        wall.start();
        app.measuring = true;
        while (model->rowCount() < robots && wall.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        app.measuring = false;
        const double listedAfter = double(wall.elapsed()) / 1000.0;
        const int listed = model->rowCount();
        const double fillP99 = percentile(app.eventMsecs, 0.99);
        const double fillCpuP99 = percentile(app.eventCpuMsecs, 0.99);
        const double fillLongest =
            app.eventMsecs.empty() ? 0 : *std::max_element(app.eventMsecs.begin(), app.eventMsecs.end());
        app.clearTimes();

        app.measuring = true;
        const double cpuStart = processCpuSeconds();
        QElapsedTimer window;
        window.start();
        runFor(seconds * 1000);
        app.measuring = false;
        const double elapsed = double(window.nsecsElapsed()) / 1e9;
        const double cpu = processCpuSeconds() - cpuStart;
        const double rssFull = residentMegabytes();
        const int listedAtEnd = model->rowCount();

        // A user looking for one robot by typing in the search field, a key
        // every 150 ms, with the robots still answering: each key's filtering
        // of the full table with its repaint; then Escape shows all again.
        std::vector<double> keyMsecs;
        const QString typed = u"robot %1"_s.arg(robots * 6 / 7);
        const auto timed = [&](const std::function<void()> &press) {
            QTest::qWait(150);
            QElapsedTimer timer;
            timer.start();
            press();
            home->repaint();
            const double msecs = double(timer.nsecsElapsed()) / 1e6;
            keyMsecs.push_back(msecs);
            return msecs;
        };
        home->searchField()->setFocus();
        for (const QChar c : typed)
            timed([&] { QTest::keyClick(home->searchField(), c.toLatin1()); });
        const int found = home->filterModel()->rowCount();
        const double escapeMsecs = timed([&] { QTest::keyClick(home->searchField(), Qt::Key_Escape); });
        const int afterEscape = home->filterModel()->rowCount();
        sim.kill();
        sim.waitForFinished();

        say(u"bench_home: %1 robots, measured %2 s"_s.arg(robots).arg(elapsed, 0, 'f', 1));
        say(u"  start-up: start-up screen painted %1 ms after process start; home screen painted %2 ms after"
            " process start, %3 ms without the start-up screen's %4 ms"_s.arg(splashShownAt, 0, 'f', 0)
                .arg(homeShownAt, 0, 'f', 0)
                .arg(homeShownAt - SplashScreen::displayMsecs, 0, 'f', 0)
                .arg(SplashScreen::displayMsecs));
        say(u"  resident memory: %1 MB when the home screen was shown, %2 MB with %3 rows"_s.arg(rssAtHome, 0, 'f', 1)
                .arg(rssFull, 0, 'f', 1)
                .arg(listedAtEnd));
        say(u"  table: %1 of %2 robots listed %3 s after the robots started (meanwhile single event delivery"
            " p99 %4 ms, max %5 ms; CPU time in one event p99 %6 ms), %7 at the end"_s.arg(listed)
                .arg(robots)
                .arg(listedAfter, 0, 'f', 1)
                .arg(fillP99, 0, 'f', 3)
                .arg(fillLongest, 0, 'f', 2)
                .arg(fillCpuP99, 0, 'f', 3)
                .arg(listedAtEnd));
        say(u"  GUI-thread stalls: heartbeat lateness p99 %1 ms, max %2 ms (%3 beats); single event delivery"
            " p99 %4 ms, max %5 ms (%6 events; slowest: event type %7); the GUI thread's CPU time in one event:"
            " p99 %8 ms"_s.arg(percentile(lateness, 0.99), 0, 'f', 2)
                .arg(lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end()), 0, 'f', 2)
                .arg(lateness.size())
                .arg(percentile(app.eventMsecs, 0.99), 0, 'f', 3)
                .arg(app.eventMsecs.empty() ? 0 : *std::max_element(app.eventMsecs.begin(), app.eventMsecs.end()),
                     0, 'f', 2)
                .arg(app.eventMsecs.size())
                .arg(app.slowest)
                .arg(percentile(app.eventCpuMsecs, 0.99), 0, 'f', 3));
        say(u"  client CPU: %1 % of one core; with no robot answering (the same heartbeat and clicks, %2 s"
            " before): %3 %"_s.arg(cpu * 100 / elapsed, 0, 'f', 2)
                .arg(referenceSeconds)
                .arg(idleCpu * 100, 0, 'f', 2));
        say(u"  sort of the full table by a header click, with repaint: median %1 ms, max %2 ms (%3 sorts)"_s
                .arg(percentile(sortMsecs, 0.5), 0, 'f', 2)
                .arg(sortMsecs.empty() ? 0 : *std::max_element(sortMsecs.begin(), sortMsecs.end()), 0, 'f', 2)
                .arg(sortMsecs.size()));
        say(u"  search of the full table as a user types \"%1\", each key with its repaint: median %2 ms, max %3 ms"
            " (%4 keys); %5 rows left; Escape back to %6 rows: %7 ms"_s.arg(typed)
                .arg(percentile(keyMsecs, 0.5), 0, 'f', 2)
                .arg(keyMsecs.empty() ? 0 : *std::max_element(keyMsecs.begin(), keyMsecs.end()), 0, 'f', 2)
                .arg(keyMsecs.size())
                .arg(found)
                .arg(afterEscape)
                .arg(escapeMsecs, 0, 'f', 2));
        exitCode = listed == robots && listedAtEnd == robots && found == 1 && afterEscape == listedAtEnd ? 0 : 1;
        Preferences::instance().waitForWrites();
        LoggerManager().flush();
    }
    TestSupport::tearDownTemporaryHome();
    return exitCode;
}
