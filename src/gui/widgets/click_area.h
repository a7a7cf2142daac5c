#pragma once

#include <QAbstractButton>

// A group of widgets that reacts as one button: a click inside it, or Space,
// Enter or Return while it has the keyboard, emits clicked(). Shows the
// pointing-hand cursor; Tab reaches it, and a ring in primaryColor shows
// when it has the keyboard. It draws nothing else: what it holds is its
// look. Screen readers see a button named by its accessibleName, or else by
// the texts of the labels it holds (Accessibility). Screens build clickable
// groups (header cells, the empty robot list, links, list rows) on it.
class ClickArea : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ClickArea(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
