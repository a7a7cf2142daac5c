#pragma once

#include "gui/widgets/click_area.h"

class IconLabel;
class QLabel;

// One column title of the robot table: the title in bold, and for the
// column the table is sorted by, the title in the highlight colour followed
// by a 24-pixel arrow (down for ascending, up for descending). Title and
// arrow are centred; a click anywhere on the cell, or Space or Enter while
// it has the keyboard, emits clicked(). Screen readers hear the title, and
// whether the table is sorted by it and how (set again with the title when
// the language changes).
class HeaderCell : public ClickArea
{
    Q_OBJECT

public:
    explicit HeaderCell(const QString &key, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    void setTitle(const QString &title);
    QString title() const;
    // Whether the table is sorted by this column, and in which direction.
    void setSortState(bool sorted, bool ascending);
    bool isSorted() const { return m_sorted; }
    // "arrow_drop_down", "arrow_drop_up", or empty when not sorted.
    QString arrowIcon() const;

private:
    void render();
    void describe();

    const QString m_key;
    bool m_sorted = false;
    bool m_ascending = true;
    QLabel *m_title;
    IconLabel *m_arrow;
};
