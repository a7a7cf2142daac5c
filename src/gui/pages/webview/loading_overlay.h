#pragma once

#include <QWidget>

// The veil over the web view while a page loads: white at alpha 149, and in
// the middle an hourglass turned a quarter turn (48 px, confirmHighlighted),
// the loading text (grey 700, 16 px) and a 200 x 8 progress bar with rounded
// corners (track grey 200, bar confirmHighlighted).
class LoadingOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingOverlay(QWidget *parent = nullptr);

    // Progress from 0 to 1: the engine's percentage divided by 100.
    void setProgress(double progress);
    double progress() const { return m_progress; }

    // "Establishing connection..." at 0, else "Loading (<percent>%)" with the
    // engine's percentage as a real number (45 shows as 45.0).
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    double m_progress = 0.0;
};
