#pragma once

#include "gui/widgets/click_area.h"

class QLabel;

// What the robot table shows when no robot is known: centred, a large
// search-off icon and the question "No robots found?". The whole group is
// clickable (the home screen opens the robot-not-found help on a click).
class EmptyRobotList : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyRobotList(QWidget *parent = nullptr);

    void retranslate();
    QString text() const;
    ClickArea *clickArea() const { return m_group; }

Q_SIGNALS:
    void clicked();

private:
    ClickArea *m_group;
    QLabel *m_text;
};
