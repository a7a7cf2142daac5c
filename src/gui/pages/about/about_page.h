#pragma once

#include "gui/widgets/titled_page.h"

#include <QUrl>

class ClickArea;
class QLabel;

// The about page: the product logo, the description and the version line at
// the left; the QR code card and the website link at the right; the
// copyright line at the foot. The version is asked of the platform when the
// page is made and shown once it is known (an answer that comes after the
// page has closed is dropped).
class AboutPage : public TitledPage
{
    Q_OBJECT

public:
    static constexpr const char *logoPath = ":/assets/images/kestrova_logo.png";
    static constexpr const char *qrCodePath = ":/assets/images/wechat_qrcode.png";

    explicit AboutPage(QWidget *parent = nullptr);

    // "v" + version + "." + build number, with nothing treated apart:
    // ("2.1.0", "7") gives "v2.1.0.7", ("2.1.0", "") "v2.1.0.", ("", "") "v.".
    static QString unifyVersion(const QString &version, const QString &buildNumber);
    // The maker's website: https and the host of the `website` message.
    static QUrl websiteUrl();

    QString versionLine() const;
    ClickArea *websiteLink() const { return m_link; }

protected:
    void pageRemoved() override;
    void retranslate() override;

private:
    void loadVersion();
    void launchWebsite();

    QString m_versionText;
    bool m_left = false;
    QLabel *m_description;
    QLabel *m_version;
    QLabel *m_website;
    QLabel *m_copyright;
    ClickArea *m_link;
};
