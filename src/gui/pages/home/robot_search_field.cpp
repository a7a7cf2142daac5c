#include "gui/pages/home/robot_search_field.h"

#include "core/generated/l10n.h"
#include "gui/palette.h"
#include "gui/widgets/accessibility.h"
#include "gui/widgets/icon_font.h"

#include <QAction>
#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace {
// Longer searches find nothing more: the field takes no more than this.
constexpr int maxSearchLength = 100;
} // namespace

RobotSearchField::RobotSearchField(QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(u"robotSearchField"_s);
    setMaxLength(maxSearchLength);
    setClearButtonEnabled(true);
    setMinimumHeight(40);
    m_searchIcon = addAction(IconFont::icon(u"search"_s, Palette::cancelHighlighted.color()),
                             QLineEdit::LeadingPosition);
    setStyleSheet(u"QLineEdit { border: 1px solid %1; border-radius: 20px; padding: 0px 12px 0px 6px;"
                  " background: white; color: %3; font-size: 15px; }"
                  "QLineEdit:focus { border: 2px solid %2; padding: 0px 11px 0px 5px; }"_s
                      .arg(QColor(0xBD, 0xBD, 0xBD).name(), Palette::primaryColor.color().name(),
                           Palette::text.color().name()));
    retranslate();
}

void RobotSearchField::retranslate()
{
    const S &s = S::current();
    setPlaceholderText(s.searchRobots());
    // The home screen's Ctrl+F puts the keyboard here.
    const QKeySequence find(QKeySequence::Find);
    setAccessibleName(s.searchRobots());
    setAccessibleDescription(s.shortcut(find.toString(QKeySequence::NativeText)));
    setToolTip(Accessibility::tooltip(s.searchRobots(), find));
    // The buttons inside the field are named by their actions.
    m_searchIcon->setText(s.searchRobots());
    if (auto *clear = findChild<QAction *>(u"_q_qlineeditclearaction"_s))
        clear->setText(s.clearSearch());
}

void RobotSearchField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (text().isEmpty())
            Q_EMIT leaveRequested();
        else
            clear();
        event->accept();
        return;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT leaveRequested();
        event->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}
