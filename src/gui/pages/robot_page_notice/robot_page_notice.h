#pragma once

#include "gui/program_wiring.h"
#include "gui/widgets/titled_page.h"

class QLabel;

// What a build without a web view (the Windows test build, made with
// MinGW-w64 without Qt WebEngine) shows in place of a robot's page: the
// robot's address in the title bar and a plain notice that the robot page
// is not part of this build. Its back arrow returns to the list. The texts
// are not the product's messages: they exist in this build only, in English
// and Chinese after the language shown.
class RobotPageNotice : public TitledPage
{
    Q_OBJECT

public:
    RobotPageNotice(const QString &url, const QString &version, QWidget *parent = nullptr);

    const QString url;
    const QString version;

    // "Windows test build" (or its Chinese), the build's name wherever it
    // shows itself.
    static QString buildName();
    QString noticeText() const;
    // The robot's address and version, as the page would have been opened.
    QString robotText() const;

protected:
    void retranslate() override;

private:
    QLabel *m_heading;
    QLabel *m_notice;
    QLabel *m_robot;
};

// The connection pages of a build without a web view: a RobotPageNotice for
// each connection, with no presence channel (no robot page is open).
ConnectionPages robotPageNotices();
