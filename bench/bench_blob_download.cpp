// A 64 MiB blob that a robot page offers, saved through the client's blob
// path, against the engine saving the same blob itself, in the same run.
//
// Run by hand (not part of CTest), with a display:
//
//     cmake --build build --target bench_blob_download
//     QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a ./build/bench/bench_blob_download --rounds 3 --mib 64 [--breakdown]
//
// The simulated robot's page "/dl/big" builds the blob when it loads (not
// timed) and offers it through a link with a download attribute, clicked by
// a script. Each round, alternately:
//  - engine: a plain QWebEngineView with a profile of its own; the engine's
//    download request is accepted into a folder and saved by Chromium;
//  - client: the connection page; the page scripts read the blob, hand it
//    as Base64 through the bridge, and FileUtils decodes and writes it.
// Time runs from the click to the complete file on disk (size checked, and
// the bytes compared after the clock stops). Memory: the peak, sampled
// every 20 ms, of the resident memory of this process and its engine
// processes, minus the same just before the click. Prints every round, the
// medians, and the ratios client / engine (goals: time <= 2, memory growth
// <= 4x the blob).

#include "download_pages.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/page_script_host.h"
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
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    qint64 ms = -1;
    qint64 peakGrowthKiB = 0;
    bool bytesEqual = false;
};

// Runs the event loop until `done()` holds or `timeoutMs` pass, sampling
// memory every 20 ms; gives the peak total (own + helpers) in KiB.
qint64 runUntil(const std::function<bool()> &done, int timeoutMs)
{
    qint64 peak = 0;
    Bench::waitUntil(
        [&] {
            const Memory m = sampleMemory();
            peak = std::max(peak, m.ownKiB + m.helpersKiB);
            return done();
        },
        timeoutMs, 20);
    return peak;
}

qint64 totalKiB()
{
    const Memory m = sampleMemory();
    return m.ownKiB + m.helpersKiB;
}

void settle()
{
    Bench::runFor(1500);
}

bool fileIs(const QString &path, const QByteArray &expected)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == expected;
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::setUpTemporaryHome();
    int result = 0;
    {
        QApplication app(argc, argv);
        QCommandLineParser parser;
        parser.addOption({u"rounds"_s, u"Rounds."_s, u"n"_s, u"3"_s});
        parser.addOption({u"mib"_s, u"Blob size in MiB."_s, u"n"_s, u"64"_s});
        parser.addOption({u"breakdown"_s, u"Also time the page's side alone (reading, message)."_s});
        parser.addHelpOption();
        parser.process(app);
        const int rounds = parser.value(u"rounds"_s).toInt();
        const bool breakdownWanted = parser.isSet(u"breakdown"_s);
        const qint64 size = parser.value(u"mib"_s).toLongLong() * 1024 * 1024;
        const QByteArray expected = DownloadPages::patternBytes(size);

        WebInterface robot;
        QString error;
        if (!robot.listen(QHostAddress::LocalHost, 0, 0, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const QUrl pageUrl(u"http://127.0.0.1:%1/dl/big?size=%2"_s.arg(robot.port()).arg(size));
        QDir().mkpath(QDir::homePath() + u"/Downloads"_s);
        const QString clientFile = QDir::homePath() + u"/Downloads/BrontaviDownload/client.bin"_s;
        const QString engineDir = QDir::homePath() + u"/engine"_s;

        AppFrame frame;
        frame.resize(1024, 700);
        frame.show();
        frame.pageStack()->push(new Page);

        const auto engine = [&]() -> Run {
            Run run;
            QFile::remove(engineDir + u"/engine.bin"_s);
            QWebEngineProfile profile;
            QWebEngineView view;
            auto *page = new QWebEnginePage(&profile, &view);
            view.setPage(page);
            view.resize(800, 600);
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
            page->load(pageUrl);
            runUntil([&] { return loaded; }, 60000);
            settle();
            const qint64 before = totalKiB();
            QElapsedTimer timer;
            timer.start();
            page->runJavaScript(u"window.offerTopBlob('engine.bin')"_s);
            const qint64 peak = runUntil([&] { return finished; }, 120000);
            run.ms = finished ? timer.elapsed() : -1;
            run.peakGrowthKiB = peak - before;
            run.bytesEqual = fileIs(engineDir + u"/engine.bin"_s, expected);
            view.setPage(nullptr);
            delete page;
            return run;
        };

        const auto client = [&]() -> Run {
            Run run;
            QFile::remove(clientFile);
            auto *page = new WebViewPage(pageUrl.toString(), u"7.6.0"_s);
            frame.pageStack()->push(page);
            runUntil([&] { return page->isPageLoaded(); }, 60000);
            settle();
            // What the page's side costs on its own: reading the blob as a
            // data URL, and turning that into the channel's JSON message.
            if (breakdownWanted) {
            page->webPage()->runJavaScript(uR"(
              window.breakdown = null;
              (() => {
                const start = performance.now();
                fetch(window.blobUrl).then((r) => r.blob()).then((blob) => {
                  const reader = new FileReader();
                  reader.onload = () => {
                    const read = performance.now();
                    const content = String(reader.result).substring(String(reader.result).indexOf(',') + 1);
                    const json = JSON.stringify({ type: 6, object: 'kestrovaHost', method: 'call',
                                                  args: ['blobToBase64Handler', [content, blob.type, 'x']] });
                    window.breakdown = [read - start, performance.now() - read, json.length];
                  };
                  reader.readAsDataURL(blob);
                });
              })();)"_s);
            QVariantList breakdown;
            runUntil([&] {
                page->webPage()->runJavaScript(u"window.breakdown"_s,
                                               [&](const QVariant &v) { breakdown = v.toList(); });
                return breakdown.size() == 3;
            }, 60000);
            if (breakdown.size() == 3)
                std::printf("  page side: read as data URL %.0f ms, channel message built %.0f ms (%lld characters)\n",
                            breakdown.at(0).toDouble(), breakdown.at(1).toDouble(),
                            static_cast<long long>(breakdown.at(2).toDouble()));
            settle();
            }

            const qint64 before = totalKiB();
            QElapsedTimer timer;
            timer.start();
            page->webPage()->runJavaScript(u"window.offerTopBlob('client.bin')"_s);
            qint64 receivedMs = -1;
            QObject::connect(page->findChild<PageScriptHost *>(), &PageScriptHost::called, page,
                             [&](const QString &handler) {
                                 if (handler == u"blobToBase64Handler")
                                     receivedMs = timer.elapsed();
                             });
            const qint64 peak =
                runUntil([&] { return QFileInfo(clientFile).size() == size; }, 120000);
            std::printf("  client: the host had the content after %lld ms\n", static_cast<long long>(receivedMs));
            run.ms = QFileInfo(clientFile).size() == size ? timer.elapsed() : -1;
            run.peakGrowthKiB = peak - before;
            run.bytesEqual = fileIs(clientFile, expected);
            frame.pageStack()->pop();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return run;
        };

        QList<qint64> engineMs, clientMs, engineKiB, clientKiB;
        std::printf("blob: %lld MiB\n", static_cast<long long>(size / (1024 * 1024)));
        for (int round = 0; round < rounds; ++round) {
            const Run e = engine();
            settle();
            const Run c = client();
            settle();
            std::printf("round %d: engine %lld ms, peak +%lld MiB, bytes %s | client %lld ms, peak +%lld MiB, bytes %s\n",
                        round + 1, static_cast<long long>(e.ms), static_cast<long long>(e.peakGrowthKiB / 1024),
                        e.bytesEqual ? "equal" : "DIFFER", static_cast<long long>(c.ms),
                        static_cast<long long>(c.peakGrowthKiB / 1024), c.bytesEqual ? "equal" : "DIFFER");
            std::fflush(stdout);
            engineMs << e.ms;
            clientMs << c.ms;
            engineKiB << e.peakGrowthKiB;
            clientKiB << c.peakGrowthKiB;
            if (!e.bytesEqual || !c.bytesEqual)
                result = 1;
        }
        const qint64 em = Bench::median(engineMs), cm = Bench::median(clientMs);
        const qint64 ek = Bench::median(engineKiB), ck = Bench::median(clientKiB);
        std::printf("median: engine %lld ms, client %lld ms, time ratio %.2f (goal <= 2)\n",
                    static_cast<long long>(em), static_cast<long long>(cm), em > 0 ? double(cm) / em : -1.0);
        std::printf("median peak growth: engine %lld MiB, client %lld MiB = %.2fx the blob (goal <= 4)\n",
                    static_cast<long long>(ek / 1024), static_cast<long long>(ck / 1024),
                    double(ck) * 1024 / double(size));
    }
    TestSupport::tearDownTemporaryHome();
    return result;
}
