#include "gui/pages/log_viewer/log_line_delegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextLayout>

namespace {

QTextOption wrapping()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The height of `text` laid out at `width` in the line font.
int textHeight(const QString &text, int width)
{
    QTextLayout layout(text, LogLineDelegate::lineFont());
    layout.setTextOption(wrapping());
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return std::max(qCeil(height), QFontMetrics(LogLineDelegate::lineFont()).height());
}

const QColor cardBorder(0xE0, 0xE0, 0xE0);

} // namespace

LogLineDelegate::LogLineDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

QFont LogLineDelegate::lineFont()
{
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(14);
    return font;
}

QColor LogLineDelegate::lineColor()
{
    return QColor(0x21, 0x21, 0x21);  // black at 87 % on white
}

QRect LogLineDelegate::cardRect(const QRect &itemRect) const
{
    return itemRect.adjusted(horizontalMargin, verticalMargin, -horizontalMargin, -verticalMargin);
}

int LogLineDelegate::textWidth() const
{
    return std::max(1, m_view->viewport()->width() - 2 * horizontalMargin - 2 * padding);
}

void LogLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect card = cardRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(cardBorder);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter->setPen(lineColor());
    painter->setFont(lineFont());
    const QRect text = card.adjusted(padding, padding, -padding, -padding);
    painter->drawText(QRectF(text), index.data(Qt::DisplayRole).toString(), wrapping());
    painter->restore();
}

QSize LogLineDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int width = textWidth();
    const int height = textHeight(index.data(Qt::DisplayRole).toString(), width);
    return {width + 2 * padding + 2 * horizontalMargin, height + 2 * padding + 2 * verticalMargin};
}

QWidget *LogLineDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QPlainTextEdit(parent);
    editor->setObjectName(QStringLiteral("logLineText"));
    editor->setReadOnly(true);
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setFont(lineFont());
    editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->document()->setDocumentMargin(0);
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: %1; padding: 0; }")
                              .arg(lineColor().name()));
    return editor;
}

void LogLineDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *text = qobject_cast<QPlainTextEdit *>(editor)) {
        const QString line = index.data(Qt::DisplayRole).toString();
        if (text->toPlainText() != line)
            text->setPlainText(line);
    }
}

void LogLineDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &) const
{
    // Over the card's text, so the text does not move when the editor opens.
    const QRect card = cardRect(option.rect);
    editor->setGeometry(card.adjusted(padding, padding, -padding + 2, -padding + 2));
}
