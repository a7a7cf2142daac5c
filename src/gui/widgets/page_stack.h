#pragma once

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class Page;
class QStackedLayout;

// The application's page stack: the top page is shown, the others wait below
// it. Pages are pushed over each other, replaced or popped.
class PageStack : public QWidget
{
    Q_OBJECT

public:
    explicit PageStack(QWidget *parent = nullptr);
    ~PageStack() override;

    // Places `page` on top and shows it. The stack takes ownership.
    Page *push(Page *page);
    // Takes the top page off and puts `page` in its place.
    Page *replace(Page *page);
    // Takes the top page off with `result`. The last page stays.
    bool pop(const QVariant &result = QVariant());
    // Takes `page` and every page above it off; `page` closes with `result`.
    void remove(Page *page, const QVariant &result = QVariant());
    // Takes `page` off (as remove()) when it asks to leave
    // (Page::leaveRequested), for pages that do not leave by themselves.
    // The page asks at a moment safe for it (a connection page once none of
    // its dialogs' nested event loops can return into it); it is deleted
    // later, from the event loop.
    void removeWhenAsked(Page *page);

    Page *top() const;
    int depth() const { return int(m_pages.size()); }
    bool contains(const Page *page) const;

Q_SIGNALS:
    void topChanged(Page *page);

private:
    void takeOff(Page *page, const QVariant &result, bool notify);
    void showTop();

    QStackedLayout *m_layout;
    QList<QPointer<Page>> m_pages;
};
