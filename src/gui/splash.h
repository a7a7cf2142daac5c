#pragma once

#include "core/logger/logger_manager.h"
#include "gui/widgets/page.h"

#include <QPixmap>

#include <functional>

// The start-up screen: the start-up picture on splashBackground for two
// seconds, then the home screen in its place (going back never returns
// here). The language switch it is given is handed on to the home screen.
class SplashScreen : public Page
{
    Q_OBJECT

public:
    static constexpr int displayMsecs = 2000;
    static constexpr const char *picturePath = ":/assets/images/splash_logo.png";

    explicit SplashScreen(std::function<void()> onToggleLanguage, QWidget *parent = nullptr);

    // Where a picture of `picture` size is drawn in `area`: scaled, with its
    // proportions kept, just enough to cover the area, and centred, so that
    // what does not fit is cut off evenly at both edges.
    static QRectF coverRect(const QSizeF &picture, const QSizeF &area);

protected:
    void pageEntered() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showHomeScreen();
    void showWhenOnTop(Page *top);

    const std::function<void()> onToggleLanguage;
    LoggerManager m_logger;
    QPixmap m_picture;
    QPixmap m_scaled;  // m_picture at the current size, made on first paint
};
