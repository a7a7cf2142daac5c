#include "gui/pages/log_viewer/jump_to_end_button.h"

#include "gui/palette.h"
#include "gui/widgets/icon_font.h"

#include <QPainter>

JumpToEndButton::JumpToEndButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("jumpToEndButton"));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void JumpToEndButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor background = Palette::primaryColor.color();
    if (isDown())
        background = background.darker(115);
    painter.setBrush(background);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    IconFont::paint(painter, QRectF(rect()).adjusted(8, 8, -8, -8), QStringLiteral("arrow_downward"), Qt::white);
}
