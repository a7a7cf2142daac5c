#include "gui/pages/home/connecting_overlay.h"

#include "core/generated/l10n.h"
#include "gui/palette.h"
#include "gui/widgets/busy_indicator.h"
#include "gui/widgets/styling.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QColor veil(255, 255, 255, 200);
} // namespace

ConnectingOverlay::ConnectingOverlay(QWidget *parent)
    : QWidget(parent)
    , m_indicator(new BusyIndicator(this))
    , m_label(Styling::label(this, 16, QFont::Medium, Palette::text.color()))
{
    setObjectName(u"connectingOverlay"_s);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::BusyCursor);
    m_label->setObjectName(u"connectingText"_s);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_indicator, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(m_label);
    layout->addStretch();
    m_indicator->hide();
    m_label->hide();

    m_delay.setSingleShot(true);
    m_delay.setInterval(showDelayMsecs);
    connect(&m_delay, &QTimer::timeout, this, &ConnectingOverlay::showVeil);
    if (parent)
        parent->installEventFilter(this);
    hide();
}

void ConnectingOverlay::start(const QString &address)
{
    m_address = address;
    retranslate();
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
    if (!m_veilShown)
        m_delay.start();
}

void ConnectingOverlay::stop()
{
    m_delay.stop();
    m_veilShown = false;
    m_indicator->hide();
    m_label->hide();
    hide();
}

QString ConnectingOverlay::text() const
{
    return m_label->text();
}

void ConnectingOverlay::showVeil()
{
    m_veilShown = true;
    m_indicator->show();
    m_label->show();
    update();
}

void ConnectingOverlay::retranslate()
{
    m_label->setText(S::current().connecting(m_address));
    // It holds the keyboard while it covers the screen: what it says is
    // what a screen reader hears.
    setAccessibleName(m_label->text());
}

bool ConnectingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Follows the parent's size.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ConnectingOverlay::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

bool ConnectingOverlay::focusNextPrevChild(bool)
{
    // Tab stays here too.
    return true;
}

void ConnectingOverlay::paintEvent(QPaintEvent *)
{
    if (!m_veilShown)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), veil);
}

// Input waits while the question is out: nothing reaches the list below.
void ConnectingOverlay::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

void ConnectingOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ConnectingOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ConnectingOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void ConnectingOverlay::wheelEvent(QWheelEvent *event)
{
    event->accept();
}
