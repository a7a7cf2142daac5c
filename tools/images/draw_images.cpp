// Draws the program's own pictures: the start-up picture and the product
// logo. The QR code beside them is made by make_images.sh with qrencode.
//
//     draw_images <images folder> <icons folder>
//
// Writes splash_logo.png (1920x1080) and kestrova_logo.png (140 high, clear
// background) into the images folder, and the application icon (the mark
// alone) into the icons folder: hicolor/<n>x<n>/apps/kestrova.png at the
// sizes desktops look for, and kestrova.ico for Windows. Everything important on the start-up picture stays inside
// its middle, because the picture is cropped to cover windows of any shape.

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QColor orange(214, 94, 57);
const QColor deepOrange(204, 74, 37);
const QColor cream(255, 245, 240);
const QColor textGrey(74, 74, 74);

QFont brandFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font(u"Noto Sans CJK SC"_s);
    font.setPixelSize(int(pixelSize));
    font.setWeight(weight);
    font.setLetterSpacing(QFont::PercentageSpacing, 102);
    return font;
}

// The mark: an orange rounded square holding a white robot arm (base,
// two links, a two-finger gripper) that reads as a stylised "K".
void drawMark(QPainter &p, const QRectF &box)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = box.width();
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, orange.lighter(112));
    fill.setColorAt(1, deepOrange);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, s * 0.22, s * 0.22);

    auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * s, box.top() + y * s); };
    QPen link(Qt::white, s * 0.085, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(link);
    p.setBrush(Qt::NoBrush);
    // Base plate and the upright first link: the stem of the K.
    p.drawLine(at(0.22, 0.80), at(0.50, 0.80));
    p.drawLine(at(0.32, 0.80), at(0.32, 0.24));
    // Second link up and out, the gripper's wrist at its end.
    p.drawLine(at(0.32, 0.52), at(0.66, 0.26));
    // Lower leg of the K: a link reaching down to the right.
    p.drawLine(at(0.42, 0.45), at(0.72, 0.76));
    // Gripper fingers at the upper link's end.
    QPen finger(Qt::white, s * 0.055, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(finger);
    p.drawLine(at(0.66, 0.26), at(0.80, 0.20));
    p.drawLine(at(0.66, 0.26), at(0.76, 0.36));
    // Joints.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(at(0.32, 0.52), s * 0.07, s * 0.07);
    p.setBrush(orange);
    p.drawEllipse(at(0.32, 0.52), s * 0.03, s * 0.03);
    p.setBrush(Qt::white);
    p.drawEllipse(at(0.66, 0.26), s * 0.055, s * 0.055);
    p.restore();
}

void drawWordmark(QPainter &p, const QPointF &baselineLeft, qreal pixelSize, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = brandFont(pixelSize, QFont::Bold);
    p.setFont(font);
    p.setPen(color);
    const QString word = u"Kestrova"_s;
    p.drawText(baselineLeft, word);
    // An orange full stop after the name.
    const QFontMetricsF metrics(font);
    const qreal end = baselineLeft.x() + metrics.horizontalAdvance(word);
    p.setPen(Qt::NoPen);
    p.setBrush(orange);
    const qreal r = pixelSize * 0.085;
    p.drawEllipse(QPointF(end + r * 1.6, baselineLeft.y() - r), r, r);
    p.restore();
}

QImage drawSplash()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(cream);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Soft warm light from two corners; cropping them away loses nothing.
    for (const auto &[centre, radius] : {std::pair{QPointF(1920, 0), 900.0}, std::pair{QPointF(0, 1080), 760.0}}) {
        QRadialGradient glow(centre, radius);
        QColor inner = orange;
        inner.setAlpha(46);
        QColor outer = orange;
        outer.setAlpha(0);
        glow.setColorAt(0, inner);
        glow.setColorAt(1, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, radius, radius);
    }
    // Thin arcs over the mark, like the sweep of a robot arm.
    const qreal mark = 200;
    const QPointF markCentre(960, 350);
    for (int i = 0; i < 4; ++i) {
        QColor arc = orange;
        arc.setAlpha(60 - i * 12);
        p.setPen(QPen(arc, 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const qreal r = 160 + i * 48;
        p.drawArc(QRectF(markCentre.x() - r, markCentre.y() - r, 2 * r, 2 * r), 40 * 16, 100 * 16);
    }
    drawMark(p, QRectF(markCentre.x() - mark / 2, markCentre.y() - mark / 2, mark, mark));

    const QFont wordFont = brandFont(112, QFont::Bold);
    const qreal wordWidth = QFontMetricsF(wordFont).horizontalAdvance(u"Kestrova"_s);
    drawWordmark(p, QPointF(960 - wordWidth / 2 - 10, 640), 112, textGrey);

    p.setFont(brandFont(34, QFont::Normal));
    p.setPen(QColor(120, 120, 120));
    p.drawText(QRectF(0, 680, 1920, 60), Qt::AlignHCenter | Qt::AlignVCenter,
               u"Collaborative Robot Client"_s);
    p.setPen(QPen(orange, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(960 - 48, 770), QPointF(960 + 48, 770));
    return image;
}

QImage drawLogo()
{
    const qreal wordWidth = QFontMetricsF(brandFont(92, QFont::Bold)).horizontalAdvance(u"Kestrova"_s);
    QImage image(int(156 + wordWidth + 40), 140, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawMark(p, QRectF(6, 6, 128, 128));
    drawWordmark(p, QPointF(156, 106), 92, textGrey);
    return image;
}

// The mark alone, on a clear square, for the application icon.
QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const qreal inset = size * 0.04;
    drawMark(p, QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    return image;
}

const int iconSizes[] = {16, 24, 32, 48, 64, 128, 256};

bool writeHicolorIcons(const QDir &icons)
{
    for (int size : iconSizes) {
        const QString dir = u"hicolor/%1x%1/apps"_s.arg(size);
        if (!icons.mkpath(dir) || !drawIcon(size).save(icons.filePath(dir + u"/kestrova.png"_s)))
            return false;
    }
    return true;
}

void appendLe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// A Windows icon file holding every size as a PNG entry (the form Windows
// has read since Vista): a 6-byte header, one 16-byte entry per image,
// then the images.
bool writeWindowsIcon(const QString &path)
{
    QList<QByteArray> images;
    for (int size : iconSizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!drawIcon(size).save(&buffer, "PNG"))
            return false;
        images.append(png);
    }
    QByteArray out;
    appendLe(out, 0, 2); // reserved
    appendLe(out, 1, 2); // type: icon
    appendLe(out, quint32(images.size()), 2);
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = iconSizes[i];
        appendLe(out, size >= 256 ? 0 : quint32(size), 1); // 0 means 256
        appendLe(out, size >= 256 ? 0 : quint32(size), 1);
        appendLe(out, 0, 1); // no palette
        appendLe(out, 0, 1); // reserved
        appendLe(out, 1, 2); // colour planes
        appendLe(out, 32, 2); // bits per pixel
        appendLe(out, quint32(images[i].size()), 4);
        appendLe(out, offset, 4);
        offset += quint32(images[i].size());
    }
    for (const QByteArray &png : images)
        out.append(png);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: draw_images <images folder> <icons folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!drawSplash().save(out.filePath(u"splash_logo.png"_s)) || !drawLogo().save(out.filePath(u"kestrova_logo.png"_s))) {
        std::fprintf(stderr, "draw_images: cannot write into %s\n", argv[1]);
        return 1;
    }
    const QDir icons(QString::fromLocal8Bit(argv[2]));
    if (!icons.mkpath(u"."_s) || !writeHicolorIcons(icons) || !writeWindowsIcon(icons.filePath(u"kestrova.ico"_s))) {
        std::fprintf(stderr, "draw_images: cannot write the icons into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
