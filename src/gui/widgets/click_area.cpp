#include "gui/widgets/click_area.h"

#include "gui/palette.h"
#include "gui/widgets/accessibility.h"

#include <QKeyEvent>
#include <QPainter>

ClickArea::ClickArea(QWidget *parent)
    : QAbstractButton(parent)
{
    Accessibility::install();
    setCursor(Qt::PointingHandCursor);
    // The mouse does not take the keyboard, Tab does.
    setFocusPolicy(Qt::TabFocus);
    // Laid out as the plain group it is, not as a push button.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ClickArea::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ClickArea::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::primaryColor.color(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}
