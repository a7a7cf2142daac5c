#include "gui/widgets/paragraph_label.h"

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
    setText(u"<div style=\"line-height:%1%; color:%2;\">%3</div>"_s.arg(qRound(m_lineHeight * 100))
                .arg(m_color.name(), body));
}
