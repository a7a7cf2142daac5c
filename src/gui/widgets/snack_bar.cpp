#include "gui/widgets/snack_bar.h"

#include "core/connection/page_text.h"
#include "core/logger/logger_manager.h"
#include "gui/widgets/accessibility.h"
#include "gui/widgets/icon_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QPointer<SnackBarHost> &applicationHost()
{
    static QPointer<SnackBarHost> host;
    return host;
}
} // namespace

SnackBarHost::SnackBarHost(QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconLabel(QString(), Qt::white, 20, this))
    , m_text(new QLabel(this))
    , m_action(new QPushButton(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("snackBarHost"));
    // Screen readers say a message as it appears.
    Accessibility::setRole(this, QAccessible::Notification);
    setAttribute(Qt::WA_StyledBackground, false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    layout->addWidget(m_icon);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_action);
    m_action->setObjectName(QStringLiteral("snackBarAction"));
    m_action->setFlat(true);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->hide();
    connect(m_action, &QPushButton::clicked, this, [this] {
        // Copied first: dismissing replaces the bar.
        const std::function<void()> action = m_current.action;
        dismiss();
        if (action)
            action();
    });
    // Texts are shown as given (file names and errors come from outside).
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    m_timer->setSingleShot(true);
    // A bar stays for its duration, not up to 5 % less.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &SnackBarHost::dismiss);
    parent->installEventFilter(this);
    QWidget::hide();
    applicationHost() = this;
}

SnackBarHost::~SnackBarHost() = default;

SnackBarHost *SnackBarHost::of(const QWidget *widget)
{
    if (widget) {
        if (auto *host = widget->window()->findChild<SnackBarHost *>())
            return host;
    }
    return applicationHost();
}

void SnackBarHost::post(const QWidget *context, const SnackBar &bar)
{
    if (SnackBarHost *host = of(context))
        host->enqueue(bar);
}

namespace {
// Whether two bars say the same (and look and act the same).
bool saySame(const SnackBar &a, const SnackBar &b)
{
    return a.text == b.text && a.icon == b.icon && a.background == b.background && a.actionText == b.actionText;
}
} // namespace

void SnackBarHost::enqueue(const SnackBar &bar)
{
    const bool repeated = (m_showing && saySame(m_current, bar))
                          || std::any_of(m_queue.cbegin(), m_queue.cend(),
                                         [&bar](const SnackBar &waiting) { return saySame(waiting, bar); });
    if (repeated) {
        // Logged once for a run of them, when the next different bar comes.
        ++m_coalesced;
        return;
    }
    if (m_coalesced > 0) {
        LoggerManager().info(u"相同的消息栏已合并: "_s + QString::number(m_coalesced));
        m_coalesced = 0;
    }
    if (m_queue.size() >= maxPending) {
        LoggerManager().warning(u"等待显示的消息栏过多，丢弃最早的一条: "_s
                                + PageText::cut(m_queue.head().text, PageText::maxShortText));
        m_queue.dequeue();
    }
    m_queue.enqueue(bar);
    if (!m_showing)
        showNext();
}

void SnackBarHost::dropPending(quintptr owner)
{
    if (owner == 0)
        return;
    const qsizetype before = m_queue.size();
    m_queue.removeIf([owner](const SnackBar &waiting) { return waiting.owner == owner; });
    if (m_queue.size() < before)
        LoggerManager().info(u"页面已离开，丢弃其等待显示的消息栏: "_s + QString::number(before - m_queue.size()));
}

bool SnackBarHost::isShowing() const
{
    return m_showing;
}

QString SnackBarHost::currentText() const
{
    return m_showing ? m_current.text : QString();
}

void SnackBarHost::showNext()
{
    if (m_queue.isEmpty()) {
        m_showing = false;
        QWidget::hide();
        return;
    }
    m_current = m_queue.dequeue();
    m_showing = true;
    if (m_current.icon.isEmpty()) {
        m_icon->hide();
    } else {
        m_icon->setIcon(m_current.icon, m_current.foreground);
        m_icon->show();
    }
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, m_current.foreground);
    m_text->setPalette(pal);
    m_text->setText(m_current.text);
    setAccessibleName(m_current.text);
    m_action->setVisible(!m_current.actionText.isEmpty());
    m_action->setText(m_current.actionText);
    m_action->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: bold; padding: 4px 8px; }")
                                .arg(m_current.foreground.name()));
    placeAtBottom();
    QWidget::show();
    raise();
    m_timer->start(m_current.durationMs);
}

void SnackBarHost::dismiss()
{
    m_timer->stop();
    m_showing = false;
    showNext();
}

void SnackBarHost::placeAtBottom()
{
    QWidget *frame = parentWidget();
    const int width = frame->width();
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry(0, frame->height() - height, width, height);
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_showing)
        placeAtBottom();
    return QWidget::eventFilter(watched, event);
}

void SnackBarHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_current.background);
}
