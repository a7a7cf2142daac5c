// Start-up without robots: the program's start-up sequence, as in
// src/app/main.cpp (toolkit, logging, saved language, theme, root window,
// start-up screen, home screen), with discovery on no interface, so that it
// runs anywhere without namespaces and sends nothing. Run by hand, never by
// ctest, under a display:
//
//   cmake --build build --target bench_start
//   QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s "-screen 0 1920x1080x24"
//       ./build/bench/bench_start --runs 7 [--maps] [--compare] [--dialog-ms 500]
//
// Each run is a process of its own (this program started again with
// --child). Reported per run and as medians:
// - process start to the start-up screen's first paint, and to the home
//   screen's first paint minus the start-up screen's 2 seconds (goal
//   <= 300 ms);
// - resident memory when the home screen is first shown, and after
//   --idle-seconds more on the home screen, before any robot page (goal
//   <= 100 MB);
// - the first robot page (a simulated robot interface served in-process on
//   loopback), opened as a user opens it: a robot chosen, its confirmation
//   dialog read for --dialog-ms, Confirm pressed; resident memory while the
//   dialog is open, the time from Confirm to the page's load stop, and
//   resident memory (this process only) once it has loaded.
// With --maps, the first run also lists the largest mappings by resident
// size when the home screen is shown and after the page has loaded
// (/proc/self/smaps, grouped by file).
// With --compare, the runs alternate between the program's start (the
// OpenGL context the web pages share made once a robot is chosen,
// SharedGlContext) and the start with that context made at start, as Qt
// WebEngine does by default: the reference for memory and for the first
// robot page (goal: first page open <= 1.05x the reference's).

#include "core/device/network_interfaces.h"
#include "core/logger/logger_manager.h"
#include "core/settings/preferences.h"
#include "gui/main_window.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/webview/shared_gl_context.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/pages/webview/webview_pages.h"
#include "gui/splash.h"
#include "gui/theme.h"
#include "gui/widgets/page_stack.h"
#include "platform/platform.h"
#include "gui/support/shown_page.h"
#include "support/bench_report.h"
#include "support/start_timing.h"
#include "support/test_main.h"
#include "support/web_view_timing.h"
#include "web_interface.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QMap>
#include <QProcess>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Resident KiB by mapped file ("[anon]" for anonymous memory, "[heap]" ...).
QMap<QString, qint64> residentByMapping()
{
    QMap<QString, qint64> result;
    QFile smaps(u"/proc/self/smaps"_s);
    if (!smaps.open(QIODevice::ReadOnly))
        return result;
    QString current;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.at(0) >= 'A' && line.at(0) <= 'Z' && line.contains(':') && !line.contains('-')) {
            if (line.startsWith("Rss:"))
                result[current] += line.mid(4).trimmed().split(' ').value(0).toLongLong();
            continue;
        }
        // A mapping's header: address perms offset device inode [path].
        const QList<QByteArray> fields = line.simplified().split(' ');
        current = fields.size() >= 6 ? QString::fromUtf8(fields.mid(5).join(' ')) : u"[anon]"_s;
    }
    return result;
}

void printMappings(const QString &when, int count)
{
    const QMap<QString, qint64> byMapping = residentByMapping();
    std::vector<std::pair<qint64, QString>> sorted;
    qint64 total = 0;
    for (auto it = byMapping.cbegin(); it != byMapping.cend(); ++it) {
        sorted.emplace_back(it.value(), it.key());
        total += it.value();
    }
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    Bench::say(u"  largest mappings by resident size %1 (of %2 MB):"_s.arg(when).arg(double(total) / 1024.0, 0, 'f', 1));
    for (int i = 0; i < count && i < int(sorted.size()); ++i)
        Bench::say(u"    %1 MB  %2"_s.arg(double(sorted[i].first) / 1024.0, 6, 'f', 1).arg(sorted[i].second));
}

int child(int argc, char *argv[], bool contextAtStart)
{
    if (!contextAtStart)
        SharedGlContext::deferCreation();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"Kestrova"_s);
    QCoreApplication::setApplicationName(u"Kestrova"_s);
    QApplication::setWindowIcon(QIcon(u":/assets/icons/hicolor/256x256/apps/kestrova.png"_s));
    LoggerManager().reopenDayFile();
    const std::optional<AppLocale> savedLocale = MainWindow::loadSavedLocale();
    Platform::instance().requestLandscapeOrientation();
    Theme::apply(app);

    QCommandLineParser parser;
    const QCommandLineOption childOption(u"child"_s);
    const QCommandLineOption mapsOption(u"maps"_s);
    const QCommandLineOption contextAtStartOption(u"context-at-start"_s);
    const QCommandLineOption idleOption(u"idle-seconds"_s, u"time on the home screen"_s, u"s"_s, u"3"_s);
    const QCommandLineOption dialogOption(u"dialog-ms"_s, u"time the dialog is read"_s, u"ms"_s, u"500"_s);
    parser.addOptions({childOption, mapsOption, contextAtStartOption, idleOption, dialogOption});
    parser.process(app);
    const bool maps = parser.isSet(mapsOption);

    ProgramCollaborators collaborators;
    collaborators.discovery.interfaces = &NetworkInterfaces::none;
    collaborators.connectionPages = webViewPages();
    double splashShownAt = -1, homeShownAt = -1, rssAtHome = -1;
    MainWindow root(savedLocale, collaborators);
    root.resize(1280, 800);
    new Bench::FirstPaint(root.pageStack()->top(), [&] { splashShownAt = Bench::msecsSinceProcessStart(); });
    HomeScreen *home = nullptr;
    QObject::connect(root.pageStack(), &PageStack::topChanged, &app, [&](Page *page) {
        if (home || !(home = qobject_cast<HomeScreen *>(page)))
            return;
        new Bench::FirstPaint(home, [&] {
            homeShownAt = Bench::msecsSinceProcessStart();
            rssAtHome = Bench::residentMegabytes();
        });
    });
    root.show();
    if (!Bench::waitUntil([&] { return homeShownAt >= 0; }, 60000))
        return 1;
    if (maps)
        printMappings(u"when the home screen is shown"_s, 25);

    // What the home screen holds once it has been up a while (work deferred
    // past the first paint included), before any robot page.
    Bench::runFor(parser.value(idleOption).toInt() * 1000);
    const double rssIdle = Bench::residentMegabytes();

    // The first robot page, as a user opens it: the robot chosen, its
    // confirmation read, Confirm.
    WebInterface robot;
    if (!robot.listen(QHostAddress::LocalHost, 0, 0))
        return 1;
    Q_EMIT home->connectRequested(
        RobotDevice(u"Bench"_s, u"127.0.0.1:%1"_s.arg(robot.port()), u"7.6.0"_s, RobotStatus::connectable));
    auto *dialog = home->findChild<RoundedDialog *>(u"connectDialog"_s);
    QPushButton *confirm = dialog ? dialog->findChild<QPushButton *>(u"confirmButton"_s) : nullptr;
    if (!confirm)
        return 1;
    Bench::runFor(parser.value(dialogOption).toInt());
    const double rssDialog = Bench::residentMegabytes();
    QElapsedTimer pageTimer;
    pageTimer.start();
    confirm->click();
    auto *page = qobject_cast<WebViewPage *>(shownPage(root.pageStack()));
    if (!page || !Bench::waitUntil([page] { return page->isPageLoaded(); }, 60000))
        return 1;
    const double pageMs = double(pageTimer.nsecsElapsed()) / 1e6;
    Bench::runFor(500);
    const double rssPage = Bench::residentMegabytes();
    if (maps)
        printMappings(u"with the first robot page loaded"_s, 25);
    page->leave();

    std::printf("result %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", splashShownAt,
                homeShownAt - SplashScreen::displayMsecs, rssAtHome, rssIdle, pageMs, rssPage, rssDialog);
    std::fflush(stdout);
    Preferences::instance().waitForWrites();
    LoggerManager().flush();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--child") == 0) {
            bool contextAtStart = false;
            for (int j = 1; j < argc; ++j)
                contextAtStart = contextAtStart || qstrcmp(argv[j], "--context-at-start") == 0;
            TestSupport::setUpTemporaryHome();
            const int result = child(argc, argv, contextAtStart);
            TestSupport::tearDownTemporaryHome();
            return result;
        }
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runsOption(u"runs"_s, u"runs, each a process of its own"_s, u"n"_s, u"7"_s);
    const QCommandLineOption mapsOption(u"maps"_s, u"list the largest mappings (first run)"_s);
    const QCommandLineOption idleOption(u"idle-seconds"_s, u"time on the home screen"_s, u"s"_s, u"3"_s);
    const QCommandLineOption compareOption(u"compare"_s, u"alternate with the shared context made at start"_s);
    const QCommandLineOption dialogOption(u"dialog-ms"_s, u"time the confirmation is read"_s, u"ms"_s, u"500"_s);
    parser.addOptions({runsOption, mapsOption, idleOption, compareOption, dialogOption});
    parser.addHelpOption();
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const bool compare = parser.isSet(compareOption);

    struct Figures
    {
        QList<double> splash, home, rssHome, rssIdle, page, rssPage, rssDialog;
    };
    Figures program, reference;
    for (int run = 0; run < runs * (compare ? 2 : 1); ++run) {
        const bool atStart = compare && run % 2 == 1;
        Figures &figures = atStart ? reference : program;
        QList<double> &splash = figures.splash, &home = figures.home, &rssHome = figures.rssHome,
                      &rssIdle = figures.rssIdle, &page = figures.page, &rssPage = figures.rssPage;
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{u"--child"_s, u"--idle-seconds"_s, parser.value(idleOption), u"--dialog-ms"_s,
                              parser.value(dialogOption)};
        if (run == 0 && parser.isSet(mapsOption))
            arguments << u"--maps"_s;
        if (atStart)
            arguments << u"--context-at-start"_s;
        process.start(QCoreApplication::applicationFilePath(), arguments);
        if (!process.waitForFinished(180000) || process.exitCode() != 0) {
            std::fprintf(stderr, "bench_start: run %d failed\n", run + 1);
            return 1;
        }
        QList<double> values;
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            if (line.startsWith("result ")) {
                for (const QByteArray &field : line.mid(7).split(' '))
                    values.append(field.toDouble());
            }
        }
        if (values.size() != 7) {
            std::fprintf(stderr, "bench_start: run %d gave no figures\n", run + 1);
            return 1;
        }
        splash.append(values[0]);
        home.append(values[1]);
        rssHome.append(values[2]);
        rssIdle.append(values[3]);
        page.append(values[4]);
        rssPage.append(values[5]);
        figures.rssDialog.append(values[6]);
        Bench::say(u"run %1%9: start-up screen painted %2 ms after process start; home screen %3 ms (without the "
                   "start-up screen's 2 s); resident %4 MB at the home screen, %5 MB after %6 s there, %10 MB "
                   "with the confirmation open; first robot page loaded in %7 ms, then %8 MB"_s.arg(run + 1)
                       .arg(values[0], 0, 'f', 0)
                       .arg(values[1], 0, 'f', 0)
                       .arg(values[2], 0, 'f', 1)
                       .arg(values[3], 0, 'f', 1)
                       .arg(parser.value(idleOption))
                       .arg(values[4], 0, 'f', 0)
                       .arg(values[5], 0, 'f', 1)
                       .arg(atStart ? u" (shared context made at start)"_s : QString())
                       .arg(values[6], 0, 'f', 1));
    }
    const auto summary = [](const Figures &f) {
        return u"start-up screen %1 ms; home screen %2 ms; resident %3 MB at the home screen, %4 MB after a "
               "while there, %7 MB with the confirmation open; first robot page %5 ms, then %6 MB"_s
            .arg(Bench::median(f.splash), 0, 'f', 0)
            .arg(Bench::median(f.home), 0, 'f', 0)
            .arg(Bench::median(f.rssHome), 0, 'f', 1)
            .arg(Bench::median(f.rssIdle), 0, 'f', 1)
            .arg(Bench::median(f.page), 0, 'f', 0)
            .arg(Bench::median(f.rssPage), 0, 'f', 1)
            .arg(Bench::median(f.rssDialog), 0, 'f', 1);
    };
    if (compare) {
        Bench::say(u"medians of %1 runs each; the program: %2"_s.arg(runs).arg(summary(program)));
        Bench::say(u"  reference, the shared context made at start: %1"_s.arg(summary(reference)));
        Bench::say(u"  first robot page, program / reference: %1 (goal <= 1.05); resident before it: %2 MB less"_s
                       .arg(Bench::median(program.page) / Bench::median(reference.page), 0, 'f', 3)
                       .arg(Bench::median(reference.rssIdle) - Bench::median(program.rssIdle), 0, 'f', 1));
        return 0;
    }
    Bench::say(u"medians of %1 runs: %2 (goals: home screen <= 300 ms, <= 100 MB before the first robot page)"_s
                   .arg(runs)
                   .arg(summary(program)));
    return 0;
}
