#include "gui/widgets/page_stack.h"

#include <QPointer>

#include "gui/widgets/page.h"

#include <QStackedLayout>

PageStack::PageStack(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QStackedLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

PageStack::~PageStack()
{
    // The frame is closing: every page still here is removed, top first.
    while (!m_pages.isEmpty()) {
        Page *page = m_pages.last();
        m_pages.removeLast();
        if (page)
            takeOff(page, QVariant(), false);
    }
}

Page *PageStack::push(Page *page)
{
    page->m_stack = this;
    page->m_mounted = true;
    m_pages.append(page);
    m_layout->addWidget(page);
    showTop();
    page->pageEntered();
    Q_EMIT page->entered();
    return page;
}

void PageStack::removeWhenAsked(Page *page)
{
    connect(page, &Page::leaveRequested, this, [this, page = QPointer<Page>(page)] {
        if (page && contains(page))
            remove(page);
    });
}

Page *PageStack::replace(Page *page)
{
    if (!m_pages.isEmpty()) {
        Page *old = m_pages.takeLast();
        if (old)
            takeOff(old, QVariant(), true);
    }
    return push(page);
}

bool PageStack::pop(const QVariant &result)
{
    if (m_pages.size() <= 1)
        return false;
    Page *page = m_pages.takeLast();
    if (page)
        takeOff(page, result, true);
    showTop();
    return true;
}

void PageStack::remove(Page *page, const QVariant &result)
{
    const qsizetype index = m_pages.indexOf(page);
    if (index < 0)
        return;
    while (m_pages.size() > index) {
        Page *removed = m_pages.takeLast();
        if (removed)
            takeOff(removed, removed == page ? result : QVariant(), true);
    }
    showTop();
}

Page *PageStack::top() const
{
    return m_pages.isEmpty() ? nullptr : m_pages.last().data();
}

bool PageStack::contains(const Page *page) const
{
    for (const auto &p : m_pages) {
        if (p == page)
            return true;
    }
    return false;
}

void PageStack::takeOff(Page *page, const QVariant &result, bool notify)
{
    if (focusProxy() == page)
        setFocusProxy(nullptr);
    page->m_mounted = false;
    page->pageRemoved();
    Q_EMIT page->removed();
    m_layout->removeWidget(page);
    page->hide();
    if (notify)
        Q_EMIT page->closed(result);
    page->m_stack = nullptr;
    page->deleteLater();
}

void PageStack::showTop()
{
    Page *page = top();
    if (!page)
        return;
    m_layout->setCurrentWidget(page);
    // Focus given to the stack goes to the page shown.
    setFocusProxy(page);
    page->setFocus();
    Q_EMIT topChanged(page);
}
