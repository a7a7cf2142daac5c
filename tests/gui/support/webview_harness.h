#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <memory>

class AppFrame;
class Page;
class WebViewPage;

// Runs the event loop until `condition` holds or `timeoutMs` pass. Unlike
// QTest::qWait, which sleeps between rounds of events, this keeps the
// engine's browser side and a robot interface served by the test (both on
// this thread) at full speed. A condition may run an event loop of its own.
template<typename Condition>
bool runUntil(Condition condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    bool checking = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (checking)
            return;
        checking = true;
        if (condition())
            loop.quit();
        checking = false;
    });
    poll.start(20);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

// The program's frame on screen with a first page, in which connection
// pages are opened as the program opens them.
class WebViewHarness
{
public:
    WebViewHarness();
    ~WebViewHarness();

    // Shows a new frame of `size` with a first page; false if the window
    // never shows.
    bool show(QSize size);
    // Closes the frame and deletes what it held.
    void reset();

    AppFrame *frame() const { return m_frame.get(); }
    Page *home() const { return m_home; }

    // Pushes a connection page for `url` onto the frame's stack.
    WebViewPage *open(WebViewPage *page);
    // The same, then waits up to `timeoutMs` for its page to load: null if
    // it does not.
    WebViewPage *openLoaded(WebViewPage *page, int timeoutMs);

    // Runs `script` in the page's main frame and returns its value (an
    // invalid value, with a warning, if it does not answer in 10 s).
    static QVariant evaluate(WebViewPage *page, const QString &script);

private:
    std::unique_ptr<AppFrame> m_frame;
    Page *m_home = nullptr;
};
