#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// A round icon button drawn from the icon font. While the pointer is over it,
// the background turns headerBackground, the icon primaryColor, with a 10 %
// headerBackground overlay; the change animates over 500 ms.
class IconButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit IconButton(const QString &iconName, QWidget *parent = nullptr);

    QString iconName() const { return m_iconName; }
    void setIconSize(int pixels);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void animateHover(bool hovered);

    QString m_iconName;
    int m_iconSize = 24;
    QColor m_iconColor;
    qreal m_hover = 0.0;  // 0: normal, 1: hovered
    QVariantAnimation *m_animation;
};
