#include "gui/widgets/styling.h"

#include "gui/palette.h"

#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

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

void setOutlinedField(QLineEdit *field, bool error)
{
    const QColor red = Palette::unavailable.color();
    const QColor border = error ? red : QColor(0x9E, 0x9E, 0x9E);
    const QColor focus = error ? red : Palette::primaryColor.color();
    field->setStyleSheet(u"QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 0px 12px;"
                         " background: white; color: %3; font-size: 16px; }"
                         "QLineEdit:focus { border: 2px solid %2; padding: 0px 11px; }"_s
                             .arg(border.name(), focus.name(), Palette::text.color().name()));
}

} // namespace Styling
