#include "gui/pages/home/empty_robot_list.h"

#include "core/generated/l10n.h"
#include "gui/palette.h"
#include "gui/widgets/icon_label.h"
#include "gui/widgets/styling.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

EmptyRobotList::EmptyRobotList(QWidget *parent)
    : QWidget(parent)
    , m_group(new ClickArea(this))
    , m_text(Styling::label(m_group, 18, QFont::Bold, Palette::cancelHighlighted.color()))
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
    group->addWidget(new IconLabel(u"search_off"_s, Palette::cancelDefault.color(), 80, m_group), 0,
                     Qt::AlignHCenter);

    m_text->setAlignment(Qt::AlignCenter);
    // The search is the user's text: shown as it is, never as markup.
    m_text->setTextFormat(Qt::PlainText);
    group->addWidget(m_text, 0, Qt::AlignHCenter);

    connect(m_group, &ClickArea::clicked, this, [this] {
        if (!isNoMatch())
            Q_EMIT clicked();
    });
    retranslate();
}

void EmptyRobotList::setHiddenBy(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    retranslate();
}

void EmptyRobotList::retranslate()
{
    // A long search is cut short: the label must not widen the window.
    constexpr int shownCharacters = 60;
    const QString shown = m_search.size() > shownCharacters ? m_search.left(shownCharacters) + u"…"_s : m_search;
    m_text->setText(isNoMatch() ? S::current().noRobotMatches(shown) : S::current().noDeviceFound());
    m_group->setCursor(isNoMatch() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Only the question opens something (and takes the keyboard).
    m_group->setEnabled(!isNoMatch());
    m_group->setAccessibleDescription(isNoMatch() ? QString() : S::current().noDeviceFoundHint());
}

QString EmptyRobotList::text() const
{
    return m_text->text();
}
