#include "gui/pages/webview/touch_emulation.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWidget>

using namespace Qt::StringLiterals;

TouchEmulation::TouchEmulation(QWebEngineView *view)
    : ViewInputFilter(view)
{
}

const QPointingDevice *TouchEmulation::touchScreen()
{
    // Owned by the application, so it outlives every page.
    static const QPointingDevice *device = new QPointingDevice(
        u"Kestrova mouse as touch"_s, 0x4b540001, QInputDevice::DeviceType::TouchScreen,
        QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position | QInputDevice::Capability::Area,
        1, 0, QString(), QPointingDeviceUniqueId(), QCoreApplication::instance());
    return device;
}

bool TouchEmulation::filterInput(QWidget *target, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Mouse events that Qt made from touch go their way.
    if (mouse->source() != Qt::MouseEventNotSynthesized
        || mouse->device()->type() != QInputDevice::DeviceType::Mouse)
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_touching = true;
        sendTouch(target, QEvent::TouchBegin, mouse);
        return true;
    case QEvent::MouseButtonDblClick:
        // A second tap makes its own double click in the page.
        return mouse->button() == Qt::LeftButton;
    case QEvent::MouseMove:
        if (!m_touching)
            return false;
        sendTouch(target, QEvent::TouchUpdate, mouse);
        return true;
    case QEvent::MouseButtonRelease:
        if (mouse->button() != Qt::LeftButton || !m_touching)
            return false;
        m_touching = false;
        sendTouch(target, QEvent::TouchEnd, mouse);
        return true;
    default:
        return false;
    }
}

void TouchEmulation::sendTouch(QWidget *target, QEvent::Type type, const QMouseEvent *mouse)
{
    // The touch point is the mouse's own point: it holds the position in the
    // target, in its window and on the screen, and the state (pressed, moved,
    // released) that goes with the event. A point made with QEventPoint's
    // public constructor has no position in the target (it stays 0,0), and
    // the page would get every touch in its top left corner.
    QTouchEvent touch(type, touchScreen(), mouse->modifiers(), {mouse->points().constFirst()});
    QCoreApplication::sendEvent(target, &touch);
}
