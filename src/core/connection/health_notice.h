#pragma once

#include "core/connection/robot_health.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// What the connection page's title bar says of the robot's health: nothing
// while all is well, else one notice, the most urgent first (the robot
// silent, then occupied by another client, then answering again with a
// reload offered, then this client's presence channel lost and being
// connected again).
struct HealthNotice
{
    enum class Kind { none, notAnswering, occupiedByOther, answeringAgain, presenceLost };

    Kind kind = Kind::none;
    // notAnswering: when the robot went silent.
    QDateTime since;

    // The notice for the robot's health and whether the presence channel,
    // once up, is lost.
    static HealthNotice of(RobotHealth::State health, const QDateTime &silentSince, bool presenceLost);

    bool offersReload() const { return kind == Kind::answeringAgain; }
    // The notice as shown, naming the robot `name`, its time of day as
    // `locale` writes it (with seconds); empty for none.
    QString text(const QString &name, const QLocale &locale) const;
    // A time of day as `locale` writes it in short, with the seconds.
    static QString timeText(const QTime &time, const QLocale &locale);

    friend bool operator==(const HealthNotice &, const HealthNotice &) = default;
};
