#include "gui/pages/home/empty_robot_list.h"

#include "core/generated/l10n.h"
#include "gui/colors.h"
#include "gui/widgets/icon_font.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

EmptyRobotList::EmptyRobotList(QWidget *parent)
    : QWidget(parent)
    , m_group(new ClickArea(this))
    , m_text(new QLabel(m_group))
{
    setObjectName(u"emptyRobotList"_s);
    m_group->setObjectName(u"noDeviceFound"_s);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(m_group, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto *group = new QVBoxLayout(m_group);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(16);
    auto *icon = new QLabel(m_group);
    icon->setPixmap(IconFont::pixmap(u"search_off"_s, CobotsColors::cancelDefault.color(), 80, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    group->addWidget(icon, 0, Qt::AlignHCenter);

    QFont font = m_text->font();
    font.setPixelSize(18);
    font.setBold(true);
    m_text->setFont(font);
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, CobotsColors::cancelHighlighted.color());
    m_text->setPalette(pal);
    m_text->setAlignment(Qt::AlignCenter);
    group->addWidget(m_text, 0, Qt::AlignHCenter);

    connect(m_group, &ClickArea::clicked, this, &EmptyRobotList::clicked);
    retranslate();
}

void EmptyRobotList::retranslate()
{
    m_text->setText(S::current().noDeviceFound());
}

QString EmptyRobotList::text() const
{
    return m_text->text();
}
