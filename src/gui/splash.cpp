#include "gui/splash.h"

#include "gui/palette.h"
#include "gui/widgets/page_stack.h"

#include <QPainter>
#include <QTimer>

using namespace Qt::StringLiterals;

SplashScreen::SplashScreen(QWidget *parent)
    : Page(parent)
    , m_picture(QString::fromLatin1(picturePath))
{
    setObjectName(u"splashScreen"_s);
}

QRectF SplashScreen::coverRect(const QSizeF &picture, const QSizeF &area)
{
    if (picture.isEmpty() || area.isEmpty())
        return QRectF(QPointF(0, 0), area);
    const QSizeF scaled = picture.scaled(area, Qt::KeepAspectRatioByExpanding);
    return QRectF(QPointF((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2), scaled);
}

void SplashScreen::pageEntered()
{
    m_logger.info(u"应用启动，进入启动画面"_s);
    QTimer::singleShot(displayMsecs, Qt::PreciseTimer, this, &SplashScreen::finishWhenOnTop);
}

void SplashScreen::finishWhenOnTop()
{
    if (!isMounted())
        return;
    PageStack *stack = pageStack();
    if (stack->top() != this) {
        // Something was placed over the start-up screen: the home screen
        // takes this screen's place once it is on top again.
        connect(stack, &PageStack::topChanged, this, &SplashScreen::onTopChanged, Qt::UniqueConnection);
        return;
    }
    Q_EMIT finished();
}

void SplashScreen::onTopChanged(Page *top)
{
    if (top == this)
        finishWhenOnTop();
}

void SplashScreen::resizeEvent(QResizeEvent *event)
{
    m_scaled = QPixmap();
    Page::resizeEvent(event);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::splashBackground.color());
    if (m_picture.isNull())
        return;
    const qreal dpr = devicePixelRatioF();
    const QRectF target = coverRect(m_picture.size(), size());
    if (m_scaled.isNull() || m_scaled.devicePixelRatio() != dpr) {
        // Scaled once per window size: smooth scaling of the full picture
        // on every paint would cost more than the whole screen is worth.
        m_scaled = m_picture.scaled((target.size() * dpr).toSize(), Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation);
        m_scaled.setDevicePixelRatio(dpr);
    }
    painter.drawPixmap(target.topLeft(), m_scaled);
}
