#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// A round icon button drawn from the icon font. While the pointer is over it,
// the background turns headerBackground, the icon primaryColor, with a 10 %
// headerBackground overlay; the change animates over 500 ms.
//
// Tab reaches it (a ring in primaryColor shows while it has the keyboard);
// Space, Enter or Return presses it. Its label is what it does: the tooltip
// and, for screen readers, its name; the tooltip adds the shortcut, if any.
class IconButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit IconButton(const QString &iconName, QWidget *parent = nullptr);

    QString iconName() const { return m_iconName; }
    void setIconSize(int pixels);

    // What the button does, in the language shown: its tooltip (followed by
    // the shortcut in brackets when it has one) and its accessible name.
    // Set again when the language or the shortcut changes.
    void setLabel(const QString &label);
    QString label() const { return m_label; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void animateHover(bool hovered);

    QString m_iconName;
    QString m_label;
    int m_iconSize = 24;
    QColor m_iconColor;
    qreal m_hover = 0.0;  // 0: normal, 1: hovered
    QVariantAnimation *m_animation;
};
