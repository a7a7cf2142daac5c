#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// Draws one line of a log file as a card: 4 pixels of margin above and
// below, 1 pixel left and right, 10 pixels of inner space, the text in
// "Monospace" 14 pixels, near-black, wrapped to the card's width. Nothing
// is built per line: cards are painted, and only the card under the pointer
// gets an editor, a read-only text field in the same place and font, so
// that its text can be marked and copied.
class LogLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int verticalMargin = 4;
    static constexpr int horizontalMargin = 1;
    static constexpr int padding = 10;

    explicit LogLineDelegate(QAbstractItemView *view);

    static QFont lineFont();
    static QColor lineColor();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // The editor only shows: nothing goes back into the lines.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    QRect cardRect(const QRect &itemRect) const;
    int textWidth() const;

    QAbstractItemView *m_view;
};
