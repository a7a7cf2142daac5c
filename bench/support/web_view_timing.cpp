#include "support/web_view_timing.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>

#include <memory>

namespace Bench {

bool waitUntil(const std::function<bool()> &done, int timeoutMs, int pollMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(pollMs);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void settle()
{
    runFor(500);
}

qint64 bareViewLoadMs(const QUrl &url, const std::function<void()> &whileLoaded)
{
    const auto view = std::make_unique<QWebEngineView>();
    view->resize(1280, 704);
    view->show();
    bool done = false;
    QObject::connect(view.get(), &QWebEngineView::loadFinished, view.get(), [&](bool ok) { done = ok; });
    QElapsedTimer timer;
    timer.start();
    view->load(url);
    const bool loaded = waitUntil([&] { return done; });
    const qint64 elapsed = timer.elapsed();
    if (whileLoaded)
        whileLoaded();
    return loaded ? elapsed : -1;
}

} // namespace Bench
