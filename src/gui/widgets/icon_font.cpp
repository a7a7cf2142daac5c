#include "gui/widgets/icon_font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
QString &registeredFamily()
{
    static QString family;
    return family;
}

// Draws the glyph at whatever size and scaling the icon is asked for, so
// that menus and fields show it sharp on every screen.
class GlyphIconEngine : public QIconEngine
{
public:
    GlyphIconEngine(QString name, QColor color)
        : m_name(std::move(name))
        , m_color(std::move(color))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        IconFont::paint(*painter, QRectF(rect), m_name, colorFor(mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const int side = qMin(size.width(), size.height());
        return IconFont::pixmap(m_name, colorFor(mode), side, scale);
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(m_name, m_color); }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        return mode == QIcon::Disabled ? QColor(0, 0, 0, 0x61) : m_color;
    }

    QString m_name;
    QColor m_color;
};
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

QIcon IconFont::icon(const QString &name, const QColor &color)
{
    return QIcon(new GlyphIconEngine(name, color));
}
