#include "gui/widgets/icon_button.h"

#include "gui/palette.h"
#include "gui/widgets/accessibility.h"
#include "gui/widgets/icon_font.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
} // namespace

IconButton::IconButton(const QString &iconName, QWidget *parent)
    : QAbstractButton(parent)
    , m_iconName(iconName)
    , m_iconColor(QColor(0, 0, 0, 0xDD))
    , m_animation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    m_animation->setDuration(500);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hover = value.toReal();
        update();
    });
}

void IconButton::setIconSize(int pixels)
{
    m_iconSize = pixels;
    updateGeometry();
    update();
}

void IconButton::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    setToolTip(Accessibility::tooltip(label, shortcut()));
}

void IconButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QSize IconButton::sizeHint() const
{
    return QSize(m_iconSize + 16, m_iconSize + 16);
}

void IconButton::animateHover(bool hovered)
{
    m_animation->stop();
    m_animation->setStartValue(m_hover);
    m_animation->setEndValue(hovered ? 1.0 : 0.0);
    m_animation->start();
}

void IconButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    if (isEnabled())
        animateHover(true);
}

void IconButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    animateHover(false);
}

void IconButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        animateHover(false);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal side = qMin(circle.width(), circle.height());
    const QRectF round(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side);

    if (m_hover > 0) {
        QColor background = Palette::headerBackground.color();
        background.setAlphaF(m_hover);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawEllipse(round);
        QColor overlay = Palette::headerBackground.color();
        overlay.setAlphaF(0.10 * m_hover);
        painter.setBrush(overlay);
        painter.drawEllipse(round);
    }
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 0x1F));
        painter.drawEllipse(round);
    }
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        painter.setPen(QPen(Palette::primaryColor.color(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(round.adjusted(1, 1, -1, -1));
    }

    QColor iconColor = mix(m_iconColor, Palette::primaryColor.color(), m_hover);
    if (!isEnabled())
        iconColor = QColor(0, 0, 0, 0x61);
    const QRectF iconRect(round.center().x() - m_iconSize / 2.0, round.center().y() - m_iconSize / 2.0,
                          m_iconSize, m_iconSize);
    IconFont::paint(painter, iconRect, m_iconName, iconColor);
}
