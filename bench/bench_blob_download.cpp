// Blobs that a robot page offers through a link it clicks from a script,
// saved by the connection page, against a bare web view whose engine saves
// the same blob, alternately in the same run.
//
// Run by hand (not part of CTest), with a display:
//
//     cmake --build build --target bench_blob_download
//     export QTWEBENGINE_DISABLE_SANDBOX=1
//     xvfb-run -a -s "-screen 0 1920x1080x24" ./build/bench/bench_blob_download --rounds 3 --mib 64,1024
//
// The simulated robot's page "/dl/big" builds the blob when it loads (not
// timed) and offers it through a link with a download attribute, clicked by
// a script. Each round, for each size, alternately:
//  - engine: a plain QWebEngineView with a disk-based profile of its own
//    (as the connection pages have); its download request is accepted into
//    a folder and the engine saves the file;
//  - client: the connection page; its scripts leave the link to the engine,
//    the page answers the engine's request with a temporary file in the
//    downloads folder and renames it into place once complete.
// Time runs from the click to the complete file under its final name (size
// checked; the bytes are compared after the clock stops); before each click
// the disk is synced, so that no run pays for the writes of the one before. Memory: the peak,
// sampled every 20 ms, of the resident memory of this process and of the
// engine's processes (renderer, GPU and utility helpers), minus the same
// just before the click. The page's longest stall: the longest gap between
// the page's animation frames from the click until the file is complete,
// measured in the page. Also printed: the longest gap of this process's
// event loop (the GUI thread) over the same span.
//
// Prints every run, then per size the medians and the client / engine time
// ratio. Goals: time ratio <= 1.2, peak growth <= 64 MiB whatever the size,
// the page's longest stall <= 100 ms.

#include "core/presence/connection_presence.h"
#include "download_pages.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/widgets/page_stack.h"
#include "support/engine_memory.h"
#include "support/test_main.h"
#include "support/web_view_timing.h"
#include "web_interface.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    qint64 ms = -1;
    qint64 peakGrowthKiB = 0;
    double pageStallMs = -1;
    qint64 guiGapMs = 0;
    bool bytesEqual = false;
};

qint64 totalKiB()
{
    const Memory m = sampleMemory();
    return m.ownKiB + m.helpersKiB;
}

// Runs the event loop until `done()` holds or `timeoutMs` pass, sampling
// memory every 20 ms; gives the peak total (own + helpers) in KiB, and the
// event loop's longest gap in `longestGapMs`.
qint64 runUntil(const std::function<bool()> &done, int timeoutMs, qint64 *longestGapMs = nullptr)
{
    qint64 peak = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(2);
    Bench::waitUntil(
        [&] {
            const Memory m = sampleMemory();
            peak = std::max(peak, m.ownKiB + m.helpersKiB);
            return done();
        },
        timeoutMs, 20);
    if (longestGapMs)
        *longestGapMs = std::max(longest, clock.elapsed() - last);
    return peak;
}

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool answered = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        answered = true;
    });
    Bench::waitUntil([&] { return answered; }, 30000);
    return result;
}

// The file's bytes, compared in pieces against the blob's pattern.
bool fileIs(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != size)
        return false;
    constexpr qint64 piece = 64 << 20;
    for (qint64 at = 0; at < size; at += piece) {
        const qint64 n = std::min(piece, size - at);
        // The pattern repeats every 256 bytes: a piece at a multiple of 256
        // is the pattern's start.
        if (file.read(n) != DownloadPages::patternBytes(n))
            return false;
    }
    return true;
}

// Clicks the page's blob link and waits for `path` to hold the whole blob.
Run measure(QWebEnginePage *page, const QString &name, const QString &path, qint64 size,
            const std::function<bool()> &complete)
{
    Run run;
    // The engine settles after the page's load (the blob's bytes move from
    // the renderer to the browser's blob storage and the page's array is
    // collected: four seconds a GiB), and the disk has written what the runs
    // before left in the page cache.
#ifdef Q_OS_UNIX
    ::sync();
#endif
    Bench::runFor(1500 + int(size * 4000 / (qint64(1) << 30)));
    evaluate(page, u"watchFrames(); true"_s);
    const qint64 before = totalKiB();
    QElapsedTimer timer;
    timer.start();
    page->runJavaScript(u"window.offerTopBlob('%1')"_s.arg(name));
    const qint64 peak = runUntil([&] { return complete() && QFileInfo(path).size() == size; }, 600000, &run.guiGapMs);
    run.ms = QFileInfo(path).size() == size ? timer.elapsed() : -1;
    run.peakGrowthKiB = peak - before;
    run.pageStallMs = evaluate(page, u"stopWatchingFrames()"_s).toDouble();
    run.bytesEqual = fileIs(path, size);
    return run;
}

void print(const char *who, const Run &run)
{
    std::printf("  %-6s %7lld ms, peak +%5lld MiB, page stall %6.1f ms, GUI thread gap %4lld ms, bytes %s\n", who,
                static_cast<long long>(run.ms), static_cast<long long>(run.peakGrowthKiB / 1024), run.pageStallMs,
                static_cast<long long>(run.guiGapMs), run.bytesEqual ? "equal" : "DIFFER");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::setUpTemporaryHome();
    int result = 0;
    {
        QApplication app(argc, argv);
        QCommandLineParser parser;
        parser.addOption({u"rounds"_s, u"Rounds per size."_s, u"n"_s, u"3"_s});
        parser.addOption({u"mib"_s, u"Blob sizes in MiB, separated by commas."_s, u"list"_s, u"64,1024"_s});
        parser.addHelpOption();
        parser.process(app);
        const int rounds = parser.value(u"rounds"_s).toInt();
        QList<qint64> sizes;
        for (const QString &mib : parser.value(u"mib"_s).split(u',', Qt::SkipEmptyParts))
            sizes << mib.toLongLong() * 1024 * 1024;

        WebInterface robot;
        QString error;
        if (!robot.listen(QHostAddress::LocalHost, 0, 0, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QDir().mkpath(QDir::homePath() + u"/Downloads"_s);
        const QString clientFile = QDir::homePath() + u"/Downloads/BrontaviDownload/client.bin"_s;
        const QString engineDir = QDir::homePath() + u"/engine"_s;

        AppFrame frame;
        frame.resize(1024, 700);
        frame.show();
        frame.pageStack()->push(new Page);

        // The reference: a bare view whose engine saves the blob.
        const auto engine = [&](qint64 size) -> Run {
            QFile::remove(engineDir + u"/engine.bin"_s);
            QWebEngineProfile profile(u"bench-reference"_s);
            profile.setPersistentStoragePath(QDir::homePath() + u"/bench-reference"_s);
            QWebEngineView view;
            auto *page = new QWebEnginePage(&profile, &view);
            view.setPage(page);
            view.resize(1024, 660);
            view.show();
            bool loaded = false;
            QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
            bool finished = false;
            QObject::connect(&profile, &QWebEngineProfile::downloadRequested,
                             [&](QWebEngineDownloadRequest *download) {
                                 download->setDownloadDirectory(engineDir);
                                 download->setDownloadFileName(u"engine.bin"_s);
                                 QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged,
                                                  [&finished, download] { finished = download->isFinished(); });
                                 download->accept();
                             });
            page->load(QUrl(u"http://127.0.0.1:%1/dl/big?size=%2"_s.arg(robot.port()).arg(size)));
            Bench::waitUntil([&] { return loaded; }, 120000);
            const Run run = measure(page, u"engine.bin"_s, engineDir + u"/engine.bin"_s, size,
                                    [&] { return finished; });
            view.setPage(nullptr);
            delete page;
            QFile::remove(engineDir + u"/engine.bin"_s);
            return run;
        };

        // The connection page.
        const auto client = [&](qint64 size) -> Run {
            QFile::remove(clientFile);
            const QString url = u"http://127.0.0.1:%1/dl/big?size=%2"_s.arg(robot.port()).arg(size);
            auto *page = new WebViewPage(url, u"7.6.0"_s, WebViewPage::Timings(),
                                         ConnectionPresence::start(MqttManager::factory(), url));
            frame.pageStack()->removeWhenAsked(page);
            frame.pageStack()->push(page);
            Bench::waitUntil([&] { return page->isPageLoaded(); }, 120000);
            // Complete once the file has its final name (the page renames it
            // when the engine has finished).
            const Run run = measure(page->webPage(), u"client.bin"_s, clientFile, size, [] { return true; });
            Bench::waitUntil([&] { return !page->isDownloading(); }, 10000);
            frame.pageStack()->pop();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QFile::remove(clientFile);
            return run;
        };

        struct Summary
        {
            qint64 size;
            QList<qint64> engineMs, clientMs, engineKiB, clientKiB;
            QList<double> engineStall, clientStall;
        };
        QList<Summary> summaries;
        for (const qint64 size : sizes) {
            Summary summary{size, {}, {}, {}, {}, {}, {}};
            std::printf("blob: %lld MiB\n", static_cast<long long>(size / (1024 * 1024)));
            for (int round = 0; round < rounds; ++round) {
                std::printf(" round %d\n", round + 1);
                const Run e = engine(size);
                print("engine", e);
                Bench::runFor(2000);
                const Run c = client(size);
                print("client", c);
                Bench::runFor(2000);
                summary.engineMs << e.ms;
                summary.clientMs << c.ms;
                summary.engineKiB << e.peakGrowthKiB;
                summary.clientKiB << c.peakGrowthKiB;
                summary.engineStall << e.pageStallMs;
                summary.clientStall << c.pageStallMs;
                if (!e.bytesEqual || !c.bytesEqual || e.ms < 0 || c.ms < 0)
                    result = 1;
            }
            summaries << summary;
        }
        for (const Summary &s : summaries) {
            const qint64 em = Bench::median(s.engineMs), cm = Bench::median(s.clientMs);
            std::printf("%lld MiB, medians: engine %lld ms, client %lld ms, time ratio %.2f (goal <= 1.2); "
                        "peak growth engine +%lld MiB, client +%lld MiB (goal <= 64); "
                        "page stall engine %.1f ms, client %.1f ms (goal <= 100)\n",
                        static_cast<long long>(s.size / (1024 * 1024)), static_cast<long long>(em),
                        static_cast<long long>(cm), em > 0 ? double(cm) / double(em) : -1.0,
                        static_cast<long long>(Bench::median(s.engineKiB) / 1024),
                        static_cast<long long>(Bench::median(s.clientKiB) / 1024), Bench::median(s.engineStall),
                        Bench::median(s.clientStall));
        }
    }
    TestSupport::tearDownTemporaryHome();
    return result;
}
