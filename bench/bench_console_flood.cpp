// A robot page's console output against the GUI thread and the log: one
// console message of 1 MiB, then 10,000 console lines a second for 10 s,
// on the connection page (WebViewPage, its console hook, the log), beside
// the same page sending nothing and a bare web page that drops every
// console message (the engine's own cost of delivering them), in the same
// run; and the secret filter's cost per 100 KB beside the pattern it
// replaced, on the same text.
//
// Run by hand (not part of CTest), from the source folder, with a display;
// the report goes to standard error (the log's echo to standard output):
//
//     cmake --build build --target bench_console_flood
//     export QTWEBENGINE_DISABLE_SANDBOX=1 QT_QUICK_BACKEND=software
//     xvfb-run -a ./build/bench/bench_console_flood --seconds 10 --rate 10000 >/dev/null
//
// The GUI thread's stalls are the longest gaps between the ticks of a
// 1 ms precise timer (wall clock), minus the 1 ms. Qt Quick's software
// renderer keeps Mesa's rasterizer out of those gaps (see tst_blob_downloads).
// The log's growth is the day's file before and after each phase.

#include "core/connection/page_console_log.h"
#include "core/logger/logger_manager.h"
#include "core/logger/secret_filter.h"
#include "core/presence/connection_presence.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/widgets/page_stack.h"
#include "support/bench_report.h"
#include "support/test_main.h"
#include "support/web_view_timing.h"
#include "web_interface.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Ticks of a 1 ms precise timer: how long the GUI thread was held between
// two of them.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_gaps.append(double(now - m_last) / 1e6 - 1.0);
            m_last = now;
        });
    }
    void start()
    {
        m_gaps.clear();
        m_last = -1;
        m_clock.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longest() const { return m_gaps.isEmpty() ? 0 : *std::max_element(m_gaps.cbegin(), m_gaps.cend()); }
    double percentile(double p) const
    {
        if (m_gaps.isEmpty())
            return 0;
        QList<double> sorted = m_gaps;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(std::min<qsizetype>(sorted.size() - 1, qsizetype(p * double(sorted.size()))));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    QList<double> m_gaps;
};

qint64 logBytes()
{
    LoggerManager().flush();
    return QFileInfo(logFolder() + u'/' + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".log"_s).size();
}

// A web page that drops its console messages: what the engine costs alone.
class SilentPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    Bench::waitUntil([&] { return done; }, 60000);
    return result;
}

struct Phase
{
    double longest = 0;
    double p99 = 0;
    qint64 logGrowth = 0;
    qint64 wallMs = 0;
};

// Runs `script` in `page`, waits until `doneScript` is true, measuring the
// GUI thread and the log meanwhile; then `tailMs` more (what the page sent
// last is still on its way).
Phase measure(QWebEnginePage *page, const QString &script, const QString &doneScript, int tailMs)
{
    StallMeter meter;
    const qint64 before = logBytes();
    QElapsedTimer wall;
    wall.start();
    meter.start();
    page->runJavaScript(script);
    Bench::waitUntil([&] { return doneScript.isEmpty() || evaluate(page, doneScript).toBool(); }, 120000, 200);
    Bench::runFor(tailMs);
    meter.stop();
    Phase phase;
    phase.wallMs = wall.elapsed();
    phase.longest = meter.longest();
    phase.p99 = meter.percentile(0.99);
    phase.logGrowth = logBytes() - before;
    return phase;
}

// Milliseconds for `filter` on `text`, the best of `rounds`.
double filterMs(const std::function<QString(const QString &)> &filter, const QString &text, int rounds)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QString out = filter(text);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        if (out.isEmpty() && !text.isEmpty())
            std::abort();
    }
    return best;
}

// The search the filter made before it read each run once: a key name as a
// regular expression with nested repetition, tried at every position of a
// text that holds none (the first of its searches, nothing replaced).
QString previousPattern(const QString &text)
{
    static const QRegularExpression key(uR"((["']?)[\w.-]*(?:password|passwd|secret|token)[\w.-]*\1\s*([:=])\s*)"_s,
                                        QRegularExpression::CaseInsensitiveOption);
    return key.match(text).hasMatch() ? text + u'!' : text;
}

void line(const char *format, auto... values)
{
    std::fprintf(stderr, format, values...);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::setUpTemporaryHome();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption secondsOption(u"seconds"_s, u"Length of the flood."_s, u"s"_s, u"10"_s);
    const QCommandLineOption rateOption(u"rate"_s, u"Console lines a second."_s, u"n"_s, u"10000"_s);
    parser.addOption(secondsOption);
    parser.addOption(rateOption);
    parser.process(app);
    const int seconds = std::max(1, parser.value(secondsOption).toInt());
    const int rate = std::max(1, parser.value(rateOption).toInt());
    const int lines = seconds * rate;

    // --- the filter alone -----------------------------------------------------
    line("secret filter on a run of word characters ('x' + N x 'a' + '='), best of 3:\n");
    for (const int n : {16000, 64000}) {
        const QString text = u"x"_s + QString(n, u'a') + u"="_s;
        const double now = filterMs(&filterSecrets, text, 3);
        const double before = filterMs(&previousPattern, text, 1);
        line("  %6d characters: filter %.3f ms (%.3f ms per 100 KB), the previous pattern alone %.1f ms, "
             "ratio %.0f\n",
             n, now, now * 100000 / n, before, before / now);
    }
    const QString mebibyte = u"x"_s + QString(1 << 20, u'a') + u"="_s;
    const double whole = filterMs(&filterSecrets, mebibyte, 3);
    line("  1 MiB whole: filter %.2f ms (%.3f ms per 100 KB); the page's text is cut to %lld characters first\n",
         whole, whole * 100000 / mebibyte.size(), static_cast<long long>(PageConsoleLog::maxTextLength));
    {
        PageConsoleLog site;
        QElapsedTimer timer;
        timer.start();
        site.log(mebibyte);
        line("  one 1 MiB console message through the log site (cut, filter, log call): %.3f ms\n",
             double(timer.nsecsElapsed()) / 1e6);
    }

    // --- on the connection page ---------------------------------------------
    WebInterface robot;
    QString error;
    if (!robot.listen(QHostAddress::LocalHost, 0, 0, &error)) {
        line("bench_console_flood: %s\n", qPrintable(error));
        return 1;
    }
    const QString url = u"http://127.0.0.1:%1/hostile/console-flood"_s.arg(robot.port());
    AppFrame frame;
    frame.resize(1280, 760);
    frame.show();
    frame.pageStack()->push(new Page);

    auto *connection = new WebViewPage(url, u"7.6.0"_s, WebViewPage::Timings(),
                                       ConnectionPresence::start(MqttManager::factory(), url));
    frame.pageStack()->removeWhenAsked(connection);
    frame.pageStack()->push(connection);
    bool loaded = false;
    QObject::connect(connection->webPage(), &RobotWebPage::pageLoadStopped, connection, [&] { loaded = true; });
    if (!Bench::waitUntil([&] { return loaded; })) {
        line("bench_console_flood: the page did not load\n");
        return 1;
    }
    Bench::settle();

    QWebEngineView bareView;
    auto *bare = new SilentPage(&bareView);
    bareView.setPage(bare);
    bareView.resize(1280, 704);
    bareView.show();
    bool bareLoaded = false;
    QObject::connect(bare, &QWebEnginePage::loadFinished, bare, [&](bool ok) { bareLoaded = ok; });
    bare->load(QUrl(url));
    Bench::waitUntil([&] { return bareLoaded; });
    Bench::settle();

    const QString one = u"console.error('L' + 'b'.repeat(1024 * 1024 - 1)); window.oneDone = true;"_s;
    const QString flood = u"flood(%1, %2, false)"_s.arg(lines).arg(rate);
    const Phase idle = measure(connection->webPage(), u"1"_s, QString(), seconds * 1000);
    const Phase bareOne = measure(bare, one, u"window.oneDone === true"_s, 1000);
    const Phase pageOne = measure(connection->webPage(), one, u"window.oneDone === true"_s, 1000);
    const Phase bareFlood = measure(bare, flood, u"window.floodDone"_s, 500);
    // The site's count of what it left out comes once its interval is over.
    const Phase pageFlood = measure(connection->webPage(), flood, u"window.floodDone"_s,
                                    int(PageConsoleLog::defaultInterval.count()) + 500);

    const auto report = [](const char *what, const Phase &p) {
        line("  %-52s longest stall %6.1f ms, p99 %5.1f ms, log +%lld bytes, %lld ms\n", what, p.longest, p.p99,
             static_cast<long long>(p.logGrowth), static_cast<long long>(p.wallMs));
    };
    line("\nGUI thread and log (goal: longest stall <= 50 ms; the log's growth bounded):\n");
    report("the page open, sending nothing", idle);
    report("one 1 MiB message, bare page (drops it)", bareOne);
    report("one 1 MiB message, connection page", pageOne);
    line("  %d lines at %d a second:\n", lines, rate);
    report("bare page (drops them)", bareFlood);
    report("connection page (logged, rate-limited)", pageFlood);
    line("\nratios, connection page / bare page: longest stall %.2f (1 MiB), %.2f (flood)\n",
         bareOne.longest > 0 ? pageOne.longest / bareOne.longest : 0.0,
         bareFlood.longest > 0 ? pageFlood.longest / bareFlood.longest : 0.0);
    const qint64 intervals = (seconds * 1000 + PageConsoleLog::defaultInterval.count() - 1)
                             / PageConsoleLog::defaultInterval.count();
    line("log bound of one console site: %d entries of at most %lld characters and %lld characters in all, "
         "and one count line, per %lld s (%lld interval(s) here)\n",
         PageConsoleLog::entriesPerInterval, static_cast<long long>(PageConsoleLog::maxTextLength),
         static_cast<long long>(PageConsoleLog::charactersPerInterval),
         static_cast<long long>(PageConsoleLog::defaultInterval.count() / 1000), static_cast<long long>(intervals));

    frame.pageStack()->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TestSupport::tearDownTemporaryHome();
    return 0;
}
