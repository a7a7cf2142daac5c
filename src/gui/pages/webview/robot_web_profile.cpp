#include "gui/pages/webview/robot_web_profile.h"

#include "gui/pages/webview/shared_gl_context.h"

#include "platform/platform.h"

#include <QPointer>
#include <QWebEngineCookieStore>

using namespace Qt::StringLiterals;

const QString RobotWebProfile::userAgent =
    u"Mozilla/5.0 (Linux; Android 12; Mobile) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/99.0.4844.88 Mobile Safari/537.36"_s;

const QString RobotWebProfile::storageName = u"webprofile"_s;

QString RobotWebProfile::storagePath()
{
    return Platform::instance().applicationSupportFolder() + u'/' + storageName;
}

RobotWebProfile::RobotWebProfile()
    : QWebEngineProfile(storageName)
{
    setPersistentStoragePath(storagePath());
    setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    setHttpUserAgent(userAgent);
    // Every resource comes from the robot, never from a cache. A disk-based
    // profile without any HTTP cache stalls its first request in Qt 6.4, so
    // the cache is kept in memory at a size of one byte: it holds nothing,
    // and every request goes to the network.
    setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    setHttpCacheMaximumSize(1);
    // Cookies of other sites (frames of another origin) are accepted.
    cookieStore()->setCookieFilter([](const QWebEngineCookieStore::FilterRequest &) { return true; });
}

RobotWebProfile *RobotWebProfile::acquire(QObject *user)
{
    static QPointer<RobotWebProfile> shared;
    if (!shared) {
        // The first web engine object of the program: the context its pages
        // share must exist before it does.
        SharedGlContext::ensureCreated();
        shared = new RobotWebProfile;
    }
    RobotWebProfile *profile = shared;
    ++profile->m_users;
    connect(user, &QObject::destroyed, profile, [profile] {
        if (--profile->m_users == 0)
            delete profile;
    });
    return profile;
}
