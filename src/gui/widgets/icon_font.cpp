#include "gui/widgets/icon_font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
QString &registeredFamily()
{
    static QString family;
    return family;
}
} // namespace

bool IconFont::load()
{
    if (!registeredFamily().isEmpty())
        return true;
    const int id = QFontDatabase::addApplicationFont(u":/fonts/MaterialIcons-Regular.ttf"_s);
    if (id < 0)
        return false;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return false;
    registeredFamily() = families.first();
    return true;
}

QString IconFont::family()
{
    load();
    return registeredFamily();
}

QFont IconFont::font(int pixelSize)
{
    QFont f(family());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void IconFont::paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color)
{
    painter.save();
    painter.setFont(font(int(qMin(rect.width(), rect.height()))));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

QPixmap IconFont::pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(0, 0, size, size), name, color);
    return pm;
}

QIcon IconFont::icon(const QString &name, const QColor &color, int size)
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return QIcon(pixmap(name, color, size, dpr));
}
