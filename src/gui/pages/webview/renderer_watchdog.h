#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWebEnginePage>

class QTimer;

// Notices a renderer that stopped responding (a script in an endless loop)
// and ends it; tells a renderer that ended by itself (a crash) apart from
// one it ended.
//
// Every `pingIntervalMs` it asks the page's renderer to evaluate a trivial
// script in an isolated world. When no answer has come for `deadlineMs`
// (counted from the last answer, a load start or a renderer change), it
// emits unresponsive(), ends the renderer process, and emits
// rendererTerminated() once the engine has seen it go (at once when there is
// no process to end). The page can then be reloaded into a new renderer.
//
// A renderer that ends without the watchdog having ended it (it crashed, or
// something else killed it) is reported as rendererCrashed() with the
// engine's termination status and exit code, whether the watchdog runs or
// not.
class RendererWatchdog : public QObject
{
    Q_OBJECT

public:
    RendererWatchdog(QWebEnginePage *page, int pingIntervalMs, int deadlineMs, QObject *parent = nullptr);

    void start();
    void stop();
    // While the page shows one of its dialogs the renderer waits for the
    // user and answers nothing: no count runs from pause() to resume(),
    // which starts a new one. Meanwhile the engine reports nothing either,
    // not even the renderer's end; the watchdog looks at the renderer's
    // process itself instead (Platform::processHasEnded()) and emits
    // rendererEndedWhilePaused() once when it has ended.
    void pause();
    void resume();

Q_SIGNALS:
    void rendererEndedWhilePaused();
    void unresponsive();
    void rendererTerminated();
    void rendererCrashed(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);

private:
    void tick();
    void markAlive();
    void terminate();

    QPointer<QWebEnginePage> m_page;
    QTimer *m_timer;
    QElapsedTimer m_sinceAlive;
    int m_deadlineMs;
    // The watchdog ended the renderer and waits for the engine to see it.
    bool m_terminating = false;
    bool m_paused = false;
    bool m_endSeenWhilePaused = false;
};
