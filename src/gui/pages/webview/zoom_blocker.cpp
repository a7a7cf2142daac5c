#include "gui/pages/webview/zoom_blocker.h"

#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

ZoomBlocker::ZoomBlocker(QWebEngineView *view)
    : ViewInputFilter(view)
{
}

bool ZoomBlocker::filterInput(QWidget *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        return static_cast<QWheelEvent *>(event)->modifiers().testFlag(Qt::ControlModifier);
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::ZoomIn) || key->matches(QKeySequence::ZoomOut))
            return true;
        const bool control = key->modifiers().testFlag(Qt::ControlModifier);
        return control
            && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus || key->key() == Qt::Key_Equal
                || key->key() == Qt::Key_0);
    }
    case QEvent::NativeGesture:
        return static_cast<QNativeGestureEvent *>(event)->gestureType() == Qt::ZoomNativeGesture;
    default:
        return false;
    }
}
