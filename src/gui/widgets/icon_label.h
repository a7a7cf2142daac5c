#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// An icon of the icon font at a fixed size, drawn anew at every paint: sharp
// at any scaling, also after the window moved to a screen of another
// scaling. Not a control: screen readers pass over it.
class IconLabel : public QWidget
{
    Q_OBJECT

public:
    IconLabel(const QString &name, const QColor &color, int pixels, QWidget *parent = nullptr);

    void setIcon(const QString &name, const QColor &color);
    QString iconName() const { return m_name; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QColor m_color;
    int m_pixels;
};
