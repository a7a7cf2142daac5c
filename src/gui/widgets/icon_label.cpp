#include "gui/widgets/icon_label.h"

#include "gui/widgets/icon_font.h"

#include <QPainter>

IconLabel::IconLabel(const QString &name, const QColor &color, int pixels, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_color(color)
    , m_pixels(pixels)
{
    setFixedSize(pixels, pixels);
}

void IconLabel::setIcon(const QString &name, const QColor &color)
{
    m_name = name;
    m_color = color;
    update();
}

QSize IconLabel::sizeHint() const
{
    return QSize(m_pixels, m_pixels);
}

void IconLabel::paintEvent(QPaintEvent *)
{
    if (m_name.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    IconFont::paint(painter, QRectF(rect()), m_name, m_color);
}
