#pragma once

#include "platform/platform.h"

#include <QSemaphore>

#include <atomic>
#include <optional>

// The platform of this system with a few answers chosen by the test: the
// application version (optionally held back until release() is called, to
// see a screen before the answer) and whether an address can be opened; the
// files it was asked to show in their folder are recorded.
// Everything else goes to the real platform. Installs itself while it lives.
class TestPlatform : public Platform
{
public:
    TestPlatform();
    ~TestPlatform() override;

    void setVersion(const QString &version, const QString &buildNumber);
    // The version query blocks (on its worker thread) until release().
    void holdVersion();
    void release();
    void setCanLaunch(bool canLaunch) { m_canLaunch = canLaunch; }
    // From now on addresses handed to the system browser are only recorded
    // (no browser starts during a test).
    void recordLaunches() { m_recordLaunches = true; }
    const QList<QUrl> &launchedUrls() const { return m_launched; }

    QString downloadsFolder() const override { return m_real.downloadsFolder(); }
    QString documentsFolder() const override { return m_real.documentsFolder(); }
    QString applicationSupportFolder() const override { return m_real.applicationSupportFolder(); }
    QString homePath() const override { return m_real.homePath(); }
    AppVersion applicationVersion() const override;
    DeviceFacts deviceInfo() const override { return m_real.deviceInfo(); }
    bool canLaunchUrl(const QUrl &url) const override;
    bool launchUrl(const QUrl &url) override;
    PermissionStatus storagePermissionStatus() const override { return m_real.storagePermissionStatus(); }
    PermissionStatus requestStoragePermission() override { return m_real.requestStoragePermission(); }
    void requestLandscapeOrientation() override { m_real.requestLandscapeOrientation(); }
    QStringList currentStackTrace() const override { return m_real.currentStackTrace(); }
    // Records the file instead of opening a file manager.
    bool showInFolder(const QString &filePath) override
    {
        shownInFolder.append(filePath);
        return true;
    }

    QStringList shownInFolder;

private:
    Platform &m_real;
    std::optional<AppVersion> m_version;
    std::atomic<bool> m_hold{false};
    mutable QSemaphore m_gate;
    std::optional<bool> m_canLaunch;
    bool m_recordLaunches = false;
    QList<QUrl> m_launched;
};
