#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QLineEdit;
class QWidget;

// The small settings every screen repeats on its widgets.
namespace Styling {

// Sets a label's text to `pixelSize` pixels, `weight` and `color`.
void setText(QLabel *label, int pixelSize, QFont::Weight weight, const QColor &color);
// A new label styled as by setText().
QLabel *label(QWidget *parent, int pixelSize, QFont::Weight weight, const QColor &color);
// Fills the widget's background with `color`.
void setBackground(QWidget *widget, const QColor &color);
// The dialogs' outlined text field: a grey border, primaryColor while it
// has the keyboard; red both ways while `error`.
void setOutlinedField(QLineEdit *field, bool error = false);

} // namespace Styling
