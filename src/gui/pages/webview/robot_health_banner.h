#pragma once

#include "core/connection/health_notice.h"

#include <QString>
#include <QWidget>

class IconLabel;
class QLabel;
class QPushButton;

// The robot's health in the connection page's title bar, beside the
// download strip: a coloured strip with an icon and the notice's text
// (HealthNotice::text(), the time of day in the language shown), and a
// Reload button when the notice offers one. Hidden while there is nothing
// to say; it never covers nor resizes the robot's page.
//
// Screen readers meet it as a notification named by its text, and are told
// of each new notice as an alert.
class RobotHealthBanner : public QWidget
{
    Q_OBJECT

public:
    explicit RobotHealthBanner(QWidget *parent = nullptr);

    // How the notices name the robot.
    void setRobotName(const QString &name);
    void setNotice(const HealthNotice &notice);
    HealthNotice notice() const { return m_notice; }
    QString text() const;
    bool offersReload() const;

Q_SIGNALS:
    void reloadRequested();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QString m_robotName;
    HealthNotice m_notice;
    QColor m_background;
    IconLabel *m_icon;
    QLabel *m_label;
    QPushButton *m_reload;
};
