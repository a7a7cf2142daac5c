#pragma once

#include <QColor>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QWidget>

#include <functional>

class IconLabel;
class QLabel;
class QPushButton;
class QTimer;

// One transient message bar.
struct SnackBar
{
    QString text;
    QString icon;                     // icon-font name; empty for none
    QColor background = QColor(0x32, 0x32, 0x32);
    QColor foreground = Qt::white;
    int durationMs = 4000;
    // An optional action at the bar's right end ("Show in folder"): pressing
    // it runs `action` and dismisses the bar.
    QString actionText;
    std::function<void()> action;
    // Who raised it (any tag, e.g. a page's address): the bars of an owner
    // still waiting can be dropped together (SnackBarHost::dropPending()).
    quintptr owner = 0;
};

// The application-wide message bars at the bottom of the window. They belong
// to the frame, not to a page, so a bar raised by a page that closes at the
// same moment stays visible on the page below. Bars are shown one at a time,
// in the order they were raised, each for its duration.
//
// What a robot's page can raise is bounded: a bar that says what the bar on
// screen or one waiting says already (same text, look and action) is not
// queued again, and at most maxPending wait (the oldest waiting goes first);
// both are logged when they act.
class SnackBarHost : public QWidget
{
    Q_OBJECT

public:
    explicit SnackBarHost(QWidget *parent);
    ~SnackBarHost() override;

    // The host of the window `widget` belongs to, else the application's.
    static SnackBarHost *of(const QWidget *widget);
    static void post(const QWidget *context, const SnackBar &bar);

    static constexpr qsizetype maxPending = 16;

    void enqueue(const SnackBar &bar);
    // Drops the bars of `owner` that wait (the one on screen stays).
    void dropPending(quintptr owner);
    // The bar on screen, if any (for tests and screenshots).
    bool isShowing() const;
    QString currentText() const;
    // The bar on screen as it was raised; meaningful while isShowing().
    const SnackBar &currentBar() const { return m_current; }
    int pendingCount() const { return int(m_queue.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showNext();
    void dismiss();
    void placeAtBottom();

    QQueue<SnackBar> m_queue;
    qint64 m_coalesced = 0;  // bars not queued again since the last log line
    SnackBar m_current;
    bool m_showing = false;
    IconLabel *m_icon;
    QLabel *m_text;
    QPushButton *m_action;
    QTimer *m_timer;
};
