#pragma once

#include <QAbstractButton>

// The small round button that jumps to the end of the log lines: a white
// downward arrow on primaryColor, 40 pixels across.
class JumpToEndButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit JumpToEndButton(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
