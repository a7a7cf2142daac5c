#pragma once

#include <QStyledItemDelegate>

// Draws one cell of a robot row: the row's hover tint, then the text
// centred in the cell with the side space of the row kept clear; the name
// of a robot open in a tab has a tab mark before it.
class RobotRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit RobotRowDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The part of a cell that holds its text: the first column leaves the
    // row's left side space free, the last its right side space.
    static QRect contentRect(const QRect &cell, int column, int columnCount);

    static constexpr int openMarkSize = 18;
    static constexpr int openMarkSpace = 6;
};
