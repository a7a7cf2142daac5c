#pragma once

#include <QTreeView>

// The list of robot rows under the table header: three cells of equal width
// with 16 pixels of space at both sides of the row, content centred, the
// row under the pointer tinted. A click on a row emits rowClicked(row).
//
// From the keyboard: the arrow keys (and Home, End, Page Up, Page Down)
// move the current row, which is tinted while the table has the focus, and
// Enter or Return on it emits rowClicked(row) as a click would. A right
// click (or the menu key) on a row emits rowMenuRequested(row, position).
class RobotTableView : public QTreeView
{
    Q_OBJECT

public:
    static constexpr int sideSpace = 16;
    static constexpr int rowHeight = 56;

    explicit RobotTableView(QWidget *parent = nullptr);

    // The rectangle of the visible content of `column` in a row, in the
    // view's own coordinates (for tests and the screenshot tool).
    QRect cellRect(int row, int column) const;

Q_SIGNALS:
    void rowClicked(int row);
    // `position` in global coordinates.
    void rowMenuRequested(int row, const QPoint &position);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void layoutColumns();
};
