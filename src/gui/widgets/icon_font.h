#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// Material icons, drawn from the icon font built into the program by their
// ligature names ("search_off", "translate", "help_outline", ...).
class IconFont
{
public:
    // Registers the font with the application. Called once by the theme.
    static bool load();
    static QString family();
    static QFont font(int pixelSize);

    static void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color);
    static QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
    // An icon that draws the glyph at whatever size and scaling it is
    // shown at (menus, fields); disabled, it is grey.
    static QIcon icon(const QString &name, const QColor &color);
};
