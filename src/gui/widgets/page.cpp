#include "gui/widgets/page.h"

#include "gui/widgets/page_stack.h"

#include <QEvent>

Page::Page(QWidget *parent)
    : QWidget(parent)
{
}

PageStack *Page::pageStack() const
{
    return m_mounted ? m_stack : nullptr;
}

void Page::leave(const QVariant &result)
{
    if (m_mounted && m_stack)
        m_stack->remove(this, result);
}

void Page::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
