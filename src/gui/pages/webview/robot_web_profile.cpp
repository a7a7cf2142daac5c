#include "gui/pages/webview/robot_web_profile.h"

#include <QWebEngineCookieStore>

using namespace Qt::StringLiterals;

const QString RobotWebProfile::userAgent =
    u"Mozilla/5.0 (Linux; Android 12; Mobile) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/99.0.4844.88 Mobile Safari/537.36"_s;

RobotWebProfile::RobotWebProfile(QObject *parent)
    : QWebEngineProfile(parent)
{
    setHttpUserAgent(userAgent);
    // Every resource comes from the robot, never from a cache.
    setHttpCacheType(QWebEngineProfile::NoCache);
    // Cookies of other sites (frames of another origin) are accepted.
    cookieStore()->setCookieFilter([](const QWebEngineCookieStore::FilterRequest &) { return true; });
}
