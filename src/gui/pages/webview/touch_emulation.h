#pragma once

#include "gui/pages/webview/view_input_filter.h"

#include <QEvent>

class QMouseEvent;
class QPointingDevice;

// Delivers the mouse to a web page as a touch screen: a left-button press,
// the moves while it is held and its release reach the page as one finger's
// touch start, moves and end (pointer events of type "touch", touch events,
// and the click Chromium derives from a tap). The mouse events themselves
// are swallowed; other buttons, hovering and the wheel pass unchanged.
//
// Robot interfaces before version 7.5.0 are written for the controller's
// touch panel and react to touch only.
class TouchEmulation : public ViewInputFilter
{
    Q_OBJECT

public:
    explicit TouchEmulation(QWebEngineView *view);

protected:
    bool filterInput(QWidget *target, QEvent *event) override;

private:
    void sendTouch(QWidget *target, QEvent::Type type, const QMouseEvent *mouse);

    // The emulated touch screen, shared by every emulation of the process.
    static const QPointingDevice *touchScreen();

    bool m_touching = false;
};
