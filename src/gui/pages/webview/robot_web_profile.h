#pragma once

#include <QWebEngineProfile>

// The browser profile of one connection page: the robot interface's cookies
// and storage are kept on disk under the storage name "robot" (as a browser
// would keep them between visits), nothing is served from an HTTP cache, the
// user agent is the mobile one the robot interfaces expect, and cookies of
// other sites are accepted.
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
