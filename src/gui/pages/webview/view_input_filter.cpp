#include "gui/pages/webview/view_input_filter.h"

#include <QChildEvent>
#include <QWebEngineView>
#include <QWidget>

ViewInputFilter::ViewInputFilter(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
{
    view->installEventFilter(this);
    for (QObject *child : view->children())
        watch(child);
}

void ViewInputFilter::watch(QObject *child)
{
    if (child->isWidgetType()) {
        // Installing twice is harmless: Qt keeps one entry per filter.
        child->installEventFilter(this);
    }
}

bool ViewInputFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
            watch(static_cast<QChildEvent *>(event)->child());
        return false;
    }
    if (watched->isWidgetType())
        return filterInput(static_cast<QWidget *>(watched), event);
    return false;
}
