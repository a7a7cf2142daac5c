// Time to open the connection page and memory with it open, against a bare
// QWebEngineView loading the same page in the same run.
//
// Run by hand (not part of CTest), from the source folder, with a display:
//
//     cmake --build build --target bench_webview_page
//     QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a ./build/bench/bench_webview_page --rounds 7
//
// The simulated robot's web interface (its start page, with two frames of two
// origins and the alarm stream) is served in-process on loopback. One
// untimed bare view warms the engine up; then, --rounds times, alternately:
//  - bare: a QWebEngineView with the engine's default profile, from load()
//    to loadFinished(true);
//  - page: WebViewPage (its own profile, settings, URL policy, overlay and
//    watchdogs) pushed onto a page stack, from the push to its load stop.
// Prints every time, the medians and their ratio (page / bare; goal <= 1.2).
// After each round's load, with the page open, it samples the resident
// memory of this process and of all its engine helper processes (renderer,
// GPU, utility) and prints the medians (Linux only, from /proc).

#include "core/presence/connection_presence.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/widgets/page_stack.h"
#include "support/test_main.h"
#include "support/engine_memory.h"
#include "support/web_view_timing.h"
#include "web_interface.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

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
        std::fprintf(stderr, "bench_webview_page: %s\n", qPrintable(error));
        return 1;
    }
    const QString url = u"http://127.0.0.1:%1/?lang=en"_s.arg(robot.port());

    AppFrame frame;
    frame.resize(1280, 760);
    frame.show();
    frame.pageStack()->push(new Page);

    const auto bare = [&](Memory *memory) -> qint64 {
        return Bench::bareViewLoadMs(QUrl(url), [memory] {
            if (memory)
                *memory = sampleMemory();
        });
    };
    const auto page = [&](Memory *memory) -> qint64 {
        bool done = false;
        QElapsedTimer timer;
        timer.start();
        auto *connection = new WebViewPage(url, u"7.6.0"_s, WebViewPage::Timings(),
                                           ConnectionPresence::start(MqttManager::factory(), url));
        frame.pageStack()->removeWhenAsked(connection);
        frame.pageStack()->push(connection);
        QObject::connect(connection->webPage(), &RobotWebPage::pageLoadStopped, connection,
                         [&] { done = true; });
        const bool loaded = Bench::waitUntil([&] { return done; });
        const qint64 elapsed = timer.elapsed();
        if (memory)
            *memory = sampleMemory();
        frame.pageStack()->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return loaded ? elapsed : -1;
    };

    std::printf("warm-up (bare view, untimed): %lld ms\n", static_cast<long long>(bare(nullptr)));
    Bench::settle();
    QList<qint64> bareTimes, pageTimes, bareOwn, bareHelpers, pageOwn, pageHelpers;
    for (int i = 0; i < rounds; ++i) {
        Memory bareMemory, pageMemory;
        const qint64 b = bare(&bareMemory);
        Bench::settle();
        const qint64 p = page(&pageMemory);
        Bench::settle();
        if (b < 0 || p < 0) {
            std::fprintf(stderr, "bench_webview_page: a load did not finish within 30 s\n");
            return 1;
        }
        std::printf("round %d: bare %lld ms, page %lld ms; resident bare %lld + %lld KiB, page %lld + %lld KiB\n",
                    i + 1, static_cast<long long>(b), static_cast<long long>(p),
                    static_cast<long long>(bareMemory.ownKiB), static_cast<long long>(bareMemory.helpersKiB),
                    static_cast<long long>(pageMemory.ownKiB), static_cast<long long>(pageMemory.helpersKiB));
        bareTimes << b;
        pageTimes << p;
        bareOwn << bareMemory.ownKiB;
        bareHelpers << bareMemory.helpersKiB;
        pageOwn << pageMemory.ownKiB;
        pageHelpers << pageMemory.helpersKiB;
    }
    const qint64 b = Bench::median(bareTimes), p = Bench::median(pageTimes);
    std::printf("\nopen to load stop, median of %d: bare %lld ms, page %lld ms, ratio %.2f (goal <= 1.2)\n", rounds,
                static_cast<long long>(b), static_cast<long long>(p), b > 0 ? double(p) / double(b) : 0.0);
    std::printf("resident memory with the page open, median: this process %lld MiB, engine helpers %lld MiB "
                "(bare view: %lld MiB, %lld MiB)\n",
                static_cast<long long>(Bench::median(pageOwn) / 1024),
                static_cast<long long>(Bench::median(pageHelpers) / 1024),
                static_cast<long long>(Bench::median(bareOwn) / 1024),
                static_cast<long long>(Bench::median(bareHelpers) / 1024));
    TestSupport::tearDownTemporaryHome();
    return 0;
}
