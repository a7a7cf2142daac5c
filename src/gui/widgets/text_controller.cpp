#include "gui/widgets/text_controller.h"

TextController::TextController(QObject *parent)
    : QObject(parent)
{
}

void TextController::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(m_text);
}
