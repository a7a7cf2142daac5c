#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The life-cycle state of a page as its window shows it: resumed while the
// window is on the desktop (shown, not minimized), with or without the
// keyboard focus; hidden while it is minimized or hidden. Losing the focus
// to another program (Qt::ApplicationInactive on the desktop) changes
// nothing: the user still sees the window. Where the system puts the whole
// application in the background (Qt::ApplicationHidden or
// Qt::ApplicationSuspended, as mobile systems do), that state wins.
//
// Watches the top-level widget of `page` (again after the page moves to
// another window) and the application; stateChanged() tells each change.
// GUI thread only.
class WindowLifecycle : public QObject
{
    Q_OBJECT

public:
    explicit WindowLifecycle(QWidget *page);

    // Qt::ApplicationActive or the background state, as described above.
    Qt::ApplicationState state() const { return m_state; }

Q_SIGNALS:
    void stateChanged(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();
    void update();
    Qt::ApplicationState currentState() const;

    QWidget *m_page;
    QPointer<QWidget> m_window;
    Qt::ApplicationState m_applicationState;
    Qt::ApplicationState m_state = Qt::ApplicationActive;
};
