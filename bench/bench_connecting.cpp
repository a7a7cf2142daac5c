// Connecting, as the program is wired, against a bare QWebEngineView in the
// same run, and the way back to the robot list.
//
// Run by hand (not part of CTest), from the source folder, with a display:
//
//     cmake --build build --target bench_connecting
//     QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a ./build/bench/bench_connecting --rounds 7
//
// The simulated robot's web interface is served in-process on loopback (a
// free port: the robot is chosen with its address and port, which takes the
// same path as a discovered robot's bare address). One untimed bare view
// warms the engine up; then, --rounds times, alternately:
//  - bare: a QWebEngineView with the engine's default profile, from load()
//    to loadFinished(true);
//  - confirm: the confirmation dialog of a robot in the home screen; from
//    the press of Confirm (history, URL, discovery stopped, the connection
//    page pushed) to the connection page's load stop.
// Then the page is closed and the time from the close to the first robot
// back in the table is taken, with discovery probing every 2 seconds (the
// program's period) a robot on loopback.
// Prints every time, the medians, the ratio confirm / bare (goal <= 1.1)
// and the way back against one probe period plus the reply time.

#include "core/settings/preferences.h"
#include "gui/app_frame.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/pages/webview/webview_pages.h"
#include "gui/program_wiring.h"
#include "gui/widgets/page_stack.h"
#include "gui/support/shown_page.h"
#include "support/loopback_robots.h"
#include "support/test_main.h"
#include "support/web_view_timing.h"
#include "web_interface.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    TestSupport::setUpTemporaryHome();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption roundsOption(u"rounds"_s, u"Timed runs of each kind."_s, u"n"_s, u"7"_s);
    parser.addOption(roundsOption);
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());

    WebInterface robot;
    QString error;
    if (!robot.listen(QHostAddress::LocalHost, 0, 0, &error)) {
        std::fprintf(stderr, "bench_connecting: %s\n", qPrintable(error));
        return 1;
    }
    const QString address = u"127.0.0.1:%1"_s.arg(robot.port());
    const QString url = u"http://%1?lang=en"_s.arg(address);

    // A discovered robot on loopback, probed at the program's period.
    LoopbackRobots robots;
    robots.setRobot(u"127.0.0.50"_s, QJsonObject{{u"name"_s, u"Bench"_s}, {u"status"_s, u"connectable"_s}});
    DiscoveryOptions options = robots.discoveryOptions();
    options.probeInterval = std::chrono::milliseconds(2000);
    options.cleanupInterval = std::chrono::milliseconds(2000);
    ProgramCollaborators collaborators;
    collaborators.discovery = options;
    collaborators.connectionPages = webViewPages();

    AppFrame frame;
    frame.resize(1280, 760);
    frame.show();
    ProgramWiring wiring(frame.pageStack(), collaborators);
    HomeScreen *home = wiring.showHomeScreen();

    // From `start` to the first robot in the table; `reply` gets the part
    // of it from the first probe the robot saw to the row (the reply time).
    QList<qint64> replyTimes;
    const auto firstRobotBack = [&](const std::function<void()> &start) -> qint64 {
        const int probesBefore = robots.probeCount();
        qint64 probeSeen = -1;
        QElapsedTimer timer;
        timer.start();
        start();
        const bool back = Bench::waitUntil([&] {
            if (probeSeen < 0 && robots.probeCount() > probesBefore)
                probeSeen = timer.elapsed();
            return home->tableModel()->rowCount() > 0;
        });
        const qint64 elapsed = timer.elapsed();
        if (back && probeSeen >= 0)
            replyTimes << elapsed - probeSeen;
        return back ? elapsed : -1;
    };

    const auto bare = [&] { return Bench::bareViewLoadMs(QUrl(url)); };
    // Confirm to load stop, then the page's close to the first robot back.
    const auto confirm = [&](qint64 *wayBack) -> qint64 {
        Q_EMIT home->connectRequested(RobotDevice(u"Bench"_s, address, u"7.6.0"_s, RobotStatus::connectable));
        RoundedDialog *dialog = home->findChild<RoundedDialog *>(u"connectDialog"_s);
        QPushButton *button = dialog ? dialog->findChild<QPushButton *>(u"confirmButton"_s) : nullptr;
        if (!button)
            return -1;
        bool done = false;
        QElapsedTimer timer;
        timer.start();
        button->click();
        auto *page = qobject_cast<WebViewPage *>(shownPage(frame.pageStack()));
        if (!page)
            return -1;
        QObject::connect(page->webPage(), &RobotWebPage::pageLoadStopped, page, [&] { done = true; });
        const bool loaded = Bench::waitUntil([&] { return done; });
        const qint64 elapsed = timer.elapsed();
        // Let the discovery's last-seen time age out, as a real connection
        // lasts longer than the age limit.
        Bench::settle();
        *wayBack = firstRobotBack([&] { page->leave(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return loaded ? elapsed : -1;
    };

    if (firstRobotBack([] {}) < 0) {
        std::fprintf(stderr, "bench_connecting: the loopback robot was not found\n");
        return 1;
    }
    std::printf("warm-up (bare view, untimed): %lld ms\n", static_cast<long long>(bare()));
    Bench::settle();
    QList<qint64> bareTimes, confirmTimes, backTimes;
    for (int i = 0; i < rounds; ++i) {
        const qint64 b = bare();
        Bench::settle();
        qint64 back = -1;
        const qint64 c = confirm(&back);
        Bench::settle();
        if (b < 0 || c < 0 || back < 0) {
            std::fprintf(stderr, "bench_connecting: round %d did not finish within 30 s\n", i + 1);
            return 1;
        }
        std::printf("round %d: bare %lld ms, confirm %lld ms, first robot back %lld ms\n", i + 1,
                    static_cast<long long>(b), static_cast<long long>(c), static_cast<long long>(back));
        bareTimes << b;
        confirmTimes << c;
        backTimes << back;
    }
    const qint64 b = Bench::median(bareTimes), c = Bench::median(confirmTimes), back = Bench::median(backTimes);
    const qint64 reply = Bench::median(replyTimes);
    const qint64 period = std::chrono::milliseconds(options.probeInterval).count();
    std::printf("\nConfirm to load stop, median of %d: bare %lld ms, confirm %lld ms, ratio %.2f (goal <= 1.1)\n",
                rounds, static_cast<long long>(b), static_cast<long long>(c), b > 0 ? double(c) / double(b) : 0.0);
    std::printf("page close to the first robot back, median: %lld ms; probe period %lld ms + reply time (probe "
                "seen to row, median) %lld ms = %lld ms, ratio %.2f (goal <= 1.0)\n",
                static_cast<long long>(back), static_cast<long long>(period), static_cast<long long>(reply),
                static_cast<long long>(period + reply), double(back) / double(period + reply));
    Preferences::instance().waitForWrites();
    TestSupport::tearDownTemporaryHome();
    return 0;
}
