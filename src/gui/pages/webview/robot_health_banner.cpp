#include "gui/pages/webview/robot_health_banner.h"

#include "core/generated/intl/messages_all.h"
#include "core/generated/l10n.h"
#include "gui/widgets/accessibility.h"
#include "gui/widgets/icon_label.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

struct Look
{
    QColor background;
    QString icon;
};

Look lookOf(HealthNotice::Kind kind)
{
    switch (kind) {
    case HealthNotice::Kind::notAnswering:
        return {QColor(0xE5, 0x39, 0x35), u"error"_s};  // red 600
    case HealthNotice::Kind::occupiedByOther:
        return {QColor(0xEF, 0x6C, 0x00), u"warning"_s};  // orange 800
    case HealthNotice::Kind::answeringAgain:
        return {QColor(0x43, 0xA0, 0x47), u"check_circle"_s};  // green 600
    case HealthNotice::Kind::presenceLost:
        return {QColor(0x75, 0x75, 0x75), u"hourglass_empty"_s};  // grey 600
    case HealthNotice::Kind::none:
        break;
    }
    return {};
}

} // namespace

RobotHealthBanner::RobotHealthBanner(QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconLabel(u"error"_s, Qt::white, 18, this))
    , m_label(new QLabel(this))
    , m_reload(new QPushButton(this))
{
    setObjectName(u"robotHealthBanner"_s);
    Accessibility::setRole(this, QAccessible::Notification);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 2, 6, 2);
    layout->setSpacing(8);
    layout->addWidget(m_icon);
    // The robot's name comes from outside: shown as plain text, at most two
    // lines in the bar's height.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    layout->addWidget(m_label, 1);
    m_reload->setObjectName(u"healthReloadButton"_s);
    m_reload->setCursor(Qt::PointingHandCursor);
    m_reload->setStyleSheet(u"QPushButton { color: white; border: 1px solid white; border-radius: 4px;"
                            " padding: 3px 10px; font-weight: bold; background: transparent; }"
                            "QPushButton:hover { background: rgba(255, 255, 255, 40); }"_s);
    layout->addWidget(m_reload);
    connect(m_reload, &QPushButton::clicked, this, &RobotHealthBanner::reloadRequested);
    setMaximumHeight(48);
    refresh();
}

void RobotHealthBanner::setRobotName(const QString &name)
{
    m_robotName = name;
    refresh();
}

void RobotHealthBanner::setNotice(const HealthNotice &notice)
{
    if (notice == m_notice)
        return;
    m_notice = notice;
    refresh();
    if (m_notice.kind != HealthNotice::Kind::none) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

QString RobotHealthBanner::text() const
{
    return m_label->text();
}

bool RobotHealthBanner::offersReload() const
{
    return !m_reload->isHidden();
}

void RobotHealthBanner::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

void RobotHealthBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(rect(), 6, 6);
}

void RobotHealthBanner::refresh()
{
    const Look look = lookOf(m_notice.kind);
    m_background = look.background;
    if (!look.icon.isEmpty())
        m_icon->setIcon(look.icon, Qt::white);
    const QString text = m_notice.text(m_robotName, QLocale(Intl::currentLocaleName()));
    m_label->setText(text);
    m_reload->setText(S::current().reload());
    m_reload->setVisible(m_notice.offersReload());
    setAccessibleName(text);
    setAccessibleDescription(S::current().robotHealth());
    setVisible(m_notice.kind != HealthNotice::Kind::none);
    update();
}
