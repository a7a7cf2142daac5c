#pragma once

#include <QColor>
#include <QLabel>

// A label for running text: a given pixel size, colour and line height
// (1.6 for help texts), line breaks of the text starting new lines, words
// wrapped to the width. text() gives back the plain text that was set.
class ParagraphLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ParagraphLabel(QWidget *parent = nullptr);

    void setParagraph(const QString &text);
    QString paragraph() const { return m_text; }

    void setPixelSize(int pixels);
    void setColor(const QColor &color);
    // Line height as a multiple of the font size (1.0: the font's own).
    void setLineHeight(qreal factor);

private:
    void render();

    QString m_text;
    QColor m_color;
    qreal m_lineHeight = 1.0;
};
