#pragma once

#include <QObject>
#include <QWebEngineView>

class QWidget;

// Sees the input of a web view before the page does.
//
// A QWebEngineView receives input through a child widget (its focus proxy)
// that the engine replaces when it replaces the renderer, for example after a
// crash. The filter watches the view for new child widgets and installs
// itself on each of them, so it keeps working across renderer changes.
class ViewInputFilter : public QObject
{
    Q_OBJECT

public:
    explicit ViewInputFilter(QWebEngineView *view);

protected:
    // An event for one of the view's input widgets; true swallows it.
    virtual bool filterInput(QWidget *target, QEvent *event) = 0;

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void watch(QObject *child);

    // Only compared, never used: while the view is being destroyed (this
    // filter is its child) it is no longer a QWebEngineView, so no cast to
    // one may be made on the way.
    const QObject *const m_view;
};
