#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class BusyIndicator;
class QLabel;

// What the robot list shows while the program asks an address for its
// robot's record before connecting (a wait of at most a second): the whole
// screen is covered at once, so that no click or key starts anything else
// meanwhile, with a busy cursor; if the wait lasts longer than a glance
// (showDelayMsecs), a white veil with a turning busy indicator and
// "Connecting to: " + the address is drawn over the list. An answer that
// comes at once therefore causes no flicker.
class ConnectingOverlay : public QWidget
{
    Q_OBJECT

public:
    static constexpr int showDelayMsecs = 150;

    explicit ConnectingOverlay(QWidget *parent = nullptr);

    // Covers the parent and takes the keyboard; `address` is named once the
    // veil is drawn.
    void start(const QString &address);
    // Uncovers the parent.
    void stop();

    // Whether the veil, the indicator and the text are drawn (after the
    // delay), and the text.
    bool isVeilShown() const { return m_veilShown; }
    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void showVeil();
    void retranslate();

    QString m_address;
    bool m_veilShown = false;
    QTimer m_delay;
    BusyIndicator *m_indicator;
    QLabel *m_label;
};
