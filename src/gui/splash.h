#pragma once

#include "core/logger/logger_manager.h"
#include "gui/widgets/page.h"

#include <QPixmap>

// The start-up screen: the start-up picture on splashBackground for two
// seconds; then, once it is the top page, it asks for the home screen
// (finished()), which the program's wiring puts in its place (going back
// never returns here).
class SplashScreen : public Page
{
    Q_OBJECT

public:
    static constexpr int displayMsecs = 2000;
    static constexpr const char *picturePath = ":/assets/images/splash_logo.png";

    explicit SplashScreen(QWidget *parent = nullptr);

    // Where a picture of `picture` size is drawn in `area`: scaled, with its
    // proportions kept, just enough to cover the area, and centred, so that
    // what does not fit is cut off evenly at both edges.
    static QRectF coverRect(const QSizeF &picture, const QSizeF &area);

Q_SIGNALS:
    // The two seconds are over and this screen is on top.
    void finished();

protected:
    void pageEntered() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void finishWhenOnTop();
    void onTopChanged(Page *top);

    LoggerManager m_logger;
    QPixmap m_picture;
    QPixmap m_scaled;  // m_picture at the current size, made on first paint
};
