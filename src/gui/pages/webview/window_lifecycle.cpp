#include "gui/pages/webview/window_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

WindowLifecycle::WindowLifecycle(QWidget *page)
    : QObject(page)
    , m_page(page)
    , m_applicationState(QGuiApplication::applicationState())
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        m_applicationState = state;
        update();
    });
    m_page->installEventFilter(this);
    watchWindow();
    m_state = currentState();
}

void WindowLifecycle::watchWindow()
{
    QWidget *window = m_page->window();
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window && m_window != m_page)
        m_window->installEventFilter(this);
}

bool WindowLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == m_page) {
            watchWindow();
            update();
        }
        break;
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        // Decided once the change is complete (a widget that is being
        // hidden may still count as visible while its hide event runs).
        if (watched == m_window)
            QMetaObject::invokeMethod(this, &WindowLifecycle::update, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

Qt::ApplicationState WindowLifecycle::currentState() const
{
    if (m_applicationState == Qt::ApplicationHidden || m_applicationState == Qt::ApplicationSuspended)
        return m_applicationState;
    if (!m_window || !m_window->isVisible() || m_window->isMinimized())
        return Qt::ApplicationHidden;
    return Qt::ApplicationActive;
}

void WindowLifecycle::update()
{
    const Qt::ApplicationState state = currentState();
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}
