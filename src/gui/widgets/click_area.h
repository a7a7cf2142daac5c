#pragma once

#include <QWidget>

// A plain widget that reacts to a click: a left-button press and release
// inside it emits clicked(). Shows the pointing-hand cursor. Screens build
// clickable groups (header cells, the empty robot list, links) on it.
class ClickArea : public QWidget
{
    Q_OBJECT

public:
    explicit ClickArea(QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};
