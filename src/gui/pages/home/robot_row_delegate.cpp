#include "gui/pages/home/robot_row_delegate.h"

#include "gui/pages/home/robot_table_model.h"
#include "gui/pages/home/robot_table_view.h"
#include "gui/palette.h"
#include "gui/widgets/icon_font.h"

#include <QAbstractItemView>
#include <QPainter>

RobotRowDelegate::RobotRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRect RobotRowDelegate::contentRect(const QRect &cell, int column, int columnCount)
{
    QRect content = cell;
    if (column == 0)
        content.setLeft(content.left() + RobotTableView::sideSpace);
    if (column == columnCount - 1)
        content.setRight(content.right() - RobotTableView::sideSpace);
    return content;
}

void RobotRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    painter->save();
    // The row under the pointer, and the current row while the table has
    // the keyboard focus, are tinted.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const bool current = view && view->hasFocus() && view->currentIndex().row() == index.row();
    if (option.state & QStyle::State_MouseOver || current) {
        QColor tint = Palette::headerBackground.color();
        if (current)
            tint = tint.darker(106);
        painter->fillRect(option.rect, tint);
    }
    const QRect content = contentRect(option.rect, index.column(), index.model()->columnCount(index.parent()));
    const QVariant font = index.data(Qt::FontRole);
    QFont f = option.font;
    if (font.isValid())
        f.setBold(font.value<QFont>().bold());
    painter->setFont(f);
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    // A robot open in a tab: a tab mark before its name.
    const bool open = index.column() == RobotTableModel::NameColumn && index.data(RobotTableModel::OpenRole).toBool();
    const int mark = open ? openMarkSize + openMarkSpace : 0;
    const QString text = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(),
                                                           Qt::ElideRight, content.width() - 2 * mark);
    painter->drawText(content, Qt::AlignCenter, text);
    if (open) {
        const int textWidth = painter->fontMetrics().horizontalAdvance(text);
        const QRectF markRect(content.center().x() - textWidth / 2.0 - mark,
                              content.center().y() - openMarkSize / 2.0, openMarkSize, openMarkSize);
        IconFont::paint(*painter, markRect, QStringLiteral("tab"), Palette::primaryColor.color());
    }
    painter->restore();
}

QSize RobotRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), RobotTableView::rowHeight);
}
