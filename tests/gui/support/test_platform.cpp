#include "test_platform.h"

#include "gui/app_version_query.h"

TestPlatform::TestPlatform()
    : m_real(Platform::instance())
{
    Platform::setInstanceForTesting(this);
    AppVersionQuery::forgetForTesting();
}

TestPlatform::~TestPlatform()
{
    release();
    Platform::setInstanceForTesting(nullptr);
    AppVersionQuery::forgetForTesting();
}

void TestPlatform::setVersion(const QString &version, const QString &buildNumber)
{
    AppVersion answer = m_real.applicationVersion();
    answer.version = version;
    answer.buildNumber = buildNumber;
    m_version = answer;
}

void TestPlatform::holdVersion()
{
    m_hold = true;
}

void TestPlatform::release()
{
    if (m_hold.exchange(false))
        m_gate.release(1000);
}

Platform::AppVersion TestPlatform::applicationVersion() const
{
    if (m_hold)
        m_gate.acquire();
    return m_version ? *m_version : m_real.applicationVersion();
}

bool TestPlatform::canLaunchUrl(const QUrl &url) const
{
    return m_canLaunch ? *m_canLaunch : m_real.canLaunchUrl(url);
}

bool TestPlatform::launchUrl(const QUrl &url)
{
    if (!m_recordLaunches)
        return m_real.launchUrl(url);
    m_launched.append(url);
    return true;
}
