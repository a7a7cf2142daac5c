#include "gui/pages/webview/renderer_watchdog.h"

#include "platform/platform.h"

#include <QTimer>
#include <QWebEngineScript>

using namespace Qt::StringLiterals;

RendererWatchdog::RendererWatchdog(QWebEnginePage *page, int pingIntervalMs, int deadlineMs, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_timer(new QTimer(this))
    , m_deadlineMs(deadlineMs)
{
    m_timer->setInterval(pingIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &RendererWatchdog::tick);
    // A new document or a new renderer starts a new count: answers to pings
    // sent to the old one may never come.
    connect(page, &QWebEnginePage::loadStarted, this, &RendererWatchdog::markAlive);
    connect(page, &QWebEnginePage::renderProcessPidChanged, this, &RendererWatchdog::markAlive);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                markAlive();
                if (!m_terminating) {
                    Q_EMIT rendererCrashed(status, exitCode);
                    return;
                }
                m_terminating = false;
                Q_EMIT rendererTerminated();
            });
}

void RendererWatchdog::start()
{
    markAlive();
    m_timer->start();
}

void RendererWatchdog::stop()
{
    m_timer->stop();
    m_terminating = false;
}

void RendererWatchdog::pause()
{
    m_paused = true;
    m_endSeenWhilePaused = false;
}

void RendererWatchdog::resume()
{
    m_paused = false;
    markAlive();
}

void RendererWatchdog::markAlive()
{
    m_sinceAlive.start();
}

void RendererWatchdog::tick()
{
    if (!m_page)
        return;
    if (m_paused) {
        if (!m_endSeenWhilePaused && Platform::instance().processHasEnded(m_page->renderProcessPid())) {
            m_endSeenWhilePaused = true;
            Q_EMIT rendererEndedWhilePaused();
        }
        return;
    }
    if (m_terminating) {
        // The engine should have reported the end long ago; go on without it.
        if (m_sinceAlive.elapsed() >= m_deadlineMs) {
            m_terminating = false;
            markAlive();
            Q_EMIT rendererTerminated();
        }
        return;
    }
    if (m_sinceAlive.elapsed() >= m_deadlineMs) {
        terminate();
        return;
    }
    const QPointer<RendererWatchdog> self(this);
    m_page->runJavaScript(u"1"_s, QWebEngineScript::ApplicationWorld, [self](const QVariant &) {
        if (self)
            self->markAlive();
    });
}

void RendererWatchdog::terminate()
{
    Q_EMIT unresponsive();
    if (!m_page)
        return;
    const qint64 pid = m_page->renderProcessPid();
    if (pid > 0 && Platform::instance().terminateProcess(pid)) {
        // rendererTerminated() follows when the engine reports the end.
        m_terminating = true;
        markAlive();
        return;
    }
    markAlive();
    Q_EMIT rendererTerminated();
}
