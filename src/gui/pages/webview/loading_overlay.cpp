#include "gui/pages/webview/loading_overlay.h"

#include "core/generated/l10n.h"
#include "gui/palette.h"
#include "gui/widgets/icon_font.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr int iconSize = 48;
constexpr int iconGap = 20;
constexpr int textPixels = 16;
constexpr int barGap = 16;
constexpr int barWidth = 200;
constexpr int barHeight = 8;
constexpr qreal barRadius = 10;
const QColor veil(255, 255, 255, 149);
const QColor grey700(0x61, 0x61, 0x61);
const QColor grey200(0xEE, 0xEE, 0xEE);
} // namespace

LoadingOverlay::LoadingOverlay(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"loadingOverlay"_s);
}

void LoadingOverlay::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

QString LoadingOverlay::text() const
{
    if (m_progress == 0)
        return S::current().establishingConnection();
    // The percentage the engine reported, whole as it came.
    return S::current().loading(std::round(m_progress * 100));
}

void LoadingOverlay::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        update();
    QWidget::changeEvent(event);
}

void LoadingOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), veil);

    QFont font = this->font();
    font.setPixelSize(textPixels);
    const QFontMetrics metrics(font);
    const QString label = text();
    const int textWidth = metrics.horizontalAdvance(label);
    const int columnHeight = iconSize + iconGap + metrics.height() + barGap + barHeight;
    const qreal centerX = width() / 2.0;
    qreal y = (height() - columnHeight) / 2.0;

    // The hourglass, turned a quarter turn about its centre.
    painter.save();
    painter.translate(centerX, y + iconSize / 2.0);
    painter.rotate(90);
    IconFont::paint(painter, QRectF(-iconSize / 2.0, -iconSize / 2.0, iconSize, iconSize), u"hourglass_empty"_s,
                    Palette::confirmHighlighted.color());
    painter.restore();
    y += iconSize + iconGap;

    painter.setFont(font);
    painter.setPen(grey700);
    painter.drawText(QRectF(centerX - textWidth / 2.0, y, textWidth, metrics.height()), Qt::AlignCenter, label);
    y += metrics.height() + barGap;

    const QRectF track(centerX - barWidth / 2.0, y, barWidth, barHeight);
    QPainterPath clip;
    clip.addRoundedRect(track, barRadius, barRadius);
    painter.setClipPath(clip);
    painter.fillRect(track, grey200);
    painter.fillRect(QRectF(track.left(), track.top(), barWidth * std::clamp(m_progress, 0.0, 1.0), barHeight),
                     Palette::confirmHighlighted.color());
}
