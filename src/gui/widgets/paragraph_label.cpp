#include "gui/widgets/paragraph_label.h"

#include <QFontMetricsF>

using namespace Qt::StringLiterals;

ParagraphLabel::ParagraphLabel(QWidget *parent)
    : QLabel(parent)
    , m_color(palette().color(QPalette::WindowText))
{
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ParagraphLabel::setParagraph(const QString &text)
{
    m_text = text;
    // Drawn as rich text for its line height; read as the text it is.
    setAccessibleName(text);
    render();
}

void ParagraphLabel::setPixelSize(int pixels)
{
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
    render();
}

void ParagraphLabel::setColor(const QColor &color)
{
    m_color = color;
    render();
}

void ParagraphLabel::setLineHeight(qreal factor)
{
    m_lineHeight = factor;
    render();
}

void ParagraphLabel::render()
{
    // Rich text only for the line height; the text itself is escaped, so
    // whatever it holds is shown as written.
    QString body = m_text.toHtmlEscaped();
    body.replace(u'\n', u"<br>"_s);
    // The height is a multiple of the font size; the rich-text percentage
    // is one of the font's own line spacing, which is larger.
    const qreal spacing = QFontMetricsF(font()).lineSpacing();
    const qreal fontSize = font().pixelSize() > 0 ? font().pixelSize() : font().pointSizeF() * 96.0 / 72.0;
    const int percent = qMax(100, qRound(m_lineHeight * fontSize / spacing * 100));
    setText(u"<div style=\"line-height:%1%; color:%2;\">%3</div>"_s.arg(percent).arg(m_color.name(), body));
}
