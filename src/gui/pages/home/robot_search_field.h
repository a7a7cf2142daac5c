#pragma once

#include <QLineEdit>

// The field above the robot table where the user types to find robots by
// name or address: a search icon at the left, a clear button at the right
// once something is typed. From the keyboard: Escape clears the text (and,
// when there is none, hands the keyboard back: leaveRequested()); the Down
// arrow, Enter and Return hand the keyboard to the table (leaveRequested()).
// Ctrl+F, which the home screen answers, brings the keyboard here; the
// tooltip says so.
class RobotSearchField : public QLineEdit
{
    Q_OBJECT

public:
    explicit RobotSearchField(QWidget *parent = nullptr);

    void retranslate();

Q_SIGNALS:
    void leaveRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *m_searchIcon;
};
