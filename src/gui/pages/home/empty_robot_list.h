#pragma once

#include "gui/widgets/click_area.h"

class QLabel;

// What the robot table shows when it has no row: centred, a large
// search-off icon and the question "No robots found?", the whole group
// clickable (the home screen opens the robot-not-found help on a click);
// or, when robots are known but the user's search leaves none of them,
// No robot matches "…" with what was searched, not clickable.
class EmptyRobotList : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyRobotList(QWidget *parent = nullptr);

    void retranslate();
    QString text() const;
    // Empty: no robot is known ("No robots found?"); otherwise the search
    // that hides every known robot.
    void setHiddenBy(const QString &search);
    bool isNoMatch() const { return !m_search.isEmpty(); }
    ClickArea *clickArea() const { return m_group; }

Q_SIGNALS:
    void clicked();

private:
    ClickArea *m_group;
    QLabel *m_text;
    QString m_search;
};
