#pragma once

#include <QWebEngineProfile>

// The browser profile of one connection page: nothing is served from an HTTP
// cache, the user agent is the mobile one the robot interfaces expect, and
// cookies of other sites (frames of another origin) are accepted.
//
// The profile is kept in memory: the robot interface's cookies and storage
// last for the connection. (Qt 6.4 stalls the first request of a disk-based
// profile whose HTTP cache is turned off, so a disk-based one cannot serve.)
//
// Downloads that the engine reports arrive as downloadRequested(); the
// connection page answers each one inside that signal's handler.
//
// Destroy the pages that use the profile before the profile.
class RobotWebProfile : public QWebEngineProfile
{
    Q_OBJECT

public:
    explicit RobotWebProfile(QObject *parent = nullptr);

    static const QString userAgent;
};
