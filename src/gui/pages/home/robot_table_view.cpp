#include "gui/pages/home/robot_table_view.h"

#include "gui/pages/home/robot_row_delegate.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

RobotTableView::RobotTableView(QWidget *parent)
    : QTreeView(parent)
{
    setObjectName(QStringLiteral("robotTable"));
    setItemDelegate(new RobotRowDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Every row has the same height: layout stays cheap with thousands.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(RobotTableView::rowHeight / 2);
    viewport()->setCursor(Qt::PointingHandCursor);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT rowClicked(index.row());
    });
}

void RobotTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QModelIndex current = currentIndex();
        if (current.isValid())
            Q_EMIT rowClicked(current.row());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void RobotTableView::contextMenuEvent(QContextMenuEvent *event)
{
    // From the mouse: the row under the pointer; from the keyboard: the
    // current row, at its place on the screen.
    QModelIndex index;
    QPoint position = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(event->pos());
    } else {
        index = currentIndex();
        if (index.isValid())
            position = viewport()->mapToGlobal(visualRect(index).center());
    }
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    Q_EMIT rowMenuRequested(index.row(), position);
    event->accept();
}

QRect RobotTableView::cellRect(int row, int column) const
{
    if (!model())
        return {};
    const QRect cell = visualRect(model()->index(row, column));
    return RobotRowDelegate::contentRect(cell, column, model()->columnCount());
}

void RobotTableView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    layoutColumns();
}

void RobotTableView::layoutColumns()
{
    if (!model() || model()->columnCount() == 0)
        return;
    // Equal cells inside the side space; the first and last column carry
    // the side space themselves so that the hover tint spans the row.
    const int columns = model()->columnCount();
    const int inner = viewport()->width() - 2 * sideSpace;
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        int width = c == columns - 1 ? inner - used : inner / columns;
        used += width;
        if (c == 0)
            width += sideSpace;
        if (c == columns - 1)
            width += sideSpace;
        header()->resizeSection(c, width);
    }
}
