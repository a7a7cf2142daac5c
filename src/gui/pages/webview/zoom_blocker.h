#pragma once

#include "gui/pages/webview/view_input_filter.h"

// Keeps a web view at its natural size: Ctrl+wheel, the zoom keys
// (Ctrl and +, -, =, 0) and touchpad pinch gestures never reach the page.
class ZoomBlocker : public ViewInputFilter
{
    Q_OBJECT

public:
    explicit ZoomBlocker(QWebEngineView *view);

protected:
    bool filterInput(QWidget *target, QEvent *event) override;
};
