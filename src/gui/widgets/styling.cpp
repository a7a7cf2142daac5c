#include "gui/widgets/styling.h"

#include <QLabel>

namespace Styling {

void setText(QLabel *label, int pixelSize, QFont::Weight weight, const QColor &color)
{
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel *label(QWidget *parent, int pixelSize, QFont::Weight weight, const QColor &color)
{
    auto *result = new QLabel(parent);
    setText(result, pixelSize, weight, color);
    return result;
}

void setBackground(QWidget *widget, const QColor &color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

} // namespace Styling
