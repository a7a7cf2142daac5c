#pragma once

#include <QString>
#include <QWebEngineProfile>

// The browser profile of the connection pages: nothing is served from an
// HTTP cache, the user agent is the mobile one the robot interfaces expect,
// and cookies of other sites (frames of another origin) are accepted.
//
// The robot interfaces' cookies and storage (local storage, IndexedDB) are
// kept on disk, in "webprofile" inside the application-support folder, so
// that a robot interface finds what it stored at the next connection and
// after a restart of the program. Session cookies are kept too.
//
// One profile is shared by the connection pages that are open: acquire()
// gives it to a page, making it when there is none, and it is deleted once
// the last page that acquired it is destroyed (the next page makes a new one
// from the same folder). Scripts meant for every page belong in its
// scripts() collection, once per profile.
//
// Downloads that the engine reports arrive as downloadRequested(); each
// connection page answers the ones of its own page inside that signal's
// handler.
class RobotWebProfile : public QWebEngineProfile
{
    Q_OBJECT

public:
    // The shared profile, for as long as `user` lives. Destroy the pages
    // that use the profile before `user` (the connection page does, in its
    // destructor).
    static RobotWebProfile *acquire(QObject *user);

    static const QString userAgent;
    // The name of the profile's storage, and of its folder's last part.
    static const QString storageName;
    // Where the profile keeps cookies and storage.
    static QString storagePath();

private:
    RobotWebProfile();

    int m_users = 0;
};
