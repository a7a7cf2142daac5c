#pragma once

#include <QList>
#include <QUrl>

#include <algorithm>
#include <functional>

// Timing helpers of the benchmarks that drive the GUI and the web engine:
// waiting on the event loop, pauses between runs, the bare-view reference.
namespace Bench {

// Runs the event loop until `done()` holds, asking every `pollMs`, or until
// `timeoutMs` pass. Returns whether `done()` holds; asks once before
// running the loop at all.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 30000, int pollMs = 1);

// Runs the event loop for `ms`.
void runFor(int ms);

// Lets the engine settle between runs (helper processes exit, memory
// returns): the event loop for half a second.
void settle();

// The reference the client's pages are measured against: a bare
// QWebEngineView with the engine's default profile, 1280 x 704 and shown,
// timed from load(`url`) to loadFinished(true). `whileLoaded`, when given,
// runs after the load with the view still open. Returns the time in ms, or
// -1 when the load failed or took more than 30 s.
qint64 bareViewLoadMs(const QUrl &url, const std::function<void()> &whileLoaded = {});

// The median: the middle value, or the mean of the two middle values of an
// even count; T() for none.
template<typename T>
T median(QList<T> values)
{
    if (values.isEmpty())
        return T();
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

} // namespace Bench
