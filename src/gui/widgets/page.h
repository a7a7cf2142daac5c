#pragma once

#include <QVariant>
#include <QWidget>

class PageStack;

// A screen of the application frame, shown by a PageStack.
//
// A page is "mounted" from the moment it is placed on a stack until it is
// taken off; work that completes later (a timer, a reply, a worker's result)
// checks isMounted() before it touches the page. Taking a page off the stack
// runs pageRemoved() and emits closed() once; the page is deleted later.
class Page : public QWidget
{
    Q_OBJECT

public:
    explicit Page(QWidget *parent = nullptr);

    bool isMounted() const { return m_mounted; }
    // The stack the page is on, or nullptr once it has left.
    PageStack *pageStack() const;

    // Takes this page off its stack with `result`; pages above it go too.
    void leave(const QVariant &result = QVariant());

Q_SIGNALS:
    // Emitted once, right after the page was placed on a stack (after
    // pageEntered()).
    void entered();
    // Emitted once, when the page is taken off its stack for any reason,
    // the closing of the whole frame included (after pageRemoved()).
    void removed();
    // Emitted once, when the page has been taken off its stack and returns
    // `result` to the page below (not when the whole frame closes).
    void closed(const QVariant &result);
    // The page asks whoever placed it to take it off its stack, at a moment
    // that is safe for it (a page that never leaves by itself).
    void leaveRequested();

protected:
    // Runs once, right after the page was placed on a stack.
    virtual void pageEntered() {}
    // Runs once, when the page is taken off its stack (or the frame closes).
    virtual void pageRemoved() {}
    // Runs when the interface language changed: set every text anew.
    virtual void retranslate() {}

    void changeEvent(QEvent *event) override;

private:
    friend class PageStack;
    PageStack *m_stack = nullptr;
    bool m_mounted = false;
};
