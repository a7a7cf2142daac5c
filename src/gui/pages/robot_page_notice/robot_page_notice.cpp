#include "gui/pages/robot_page_notice/robot_page_notice.h"

#include "core/generated/intl/messages_all.h"
#include "gui/palette.h"
#include "gui/widgets/page_title_bar.h"
#include "gui/widgets/styling.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
bool showsChinese()
{
    return Intl::languageOf(Intl::currentLocaleName()) == "zh"_L1;
}
} // namespace

RobotPageNotice::RobotPageNotice(const QString &url, const QString &version, QWidget *parent)
    : TitledPage(parent)
    , url(url)
    , version(version)
    , m_heading(Styling::label(this, 22, QFont::Bold, Palette::text.color()))
    , m_notice(Styling::label(this, 16, QFont::Normal, Palette::text.color()))
    , m_robot(Styling::label(this, 16, QFont::Normal, Palette::text.color()))
{
    setObjectName(u"robotPageNotice"_s);
    titleBar()->setTitle(url);
    m_heading->setObjectName(u"buildName"_s);
    m_notice->setObjectName(u"notice"_s);
    m_notice->setWordWrap(true);
    m_notice->setFixedWidth(640);
    m_robot->setObjectName(u"robot"_s);
    m_robot->setFixedWidth(640);
    // The address and version are the robot's, shown as text.
    m_robot->setTextFormat(Qt::PlainText);
    m_robot->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QVBoxLayout *layout = content();
    layout->addStretch(1);
    layout->addWidget(m_heading, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(m_notice, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(m_robot, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    retranslate();
}

QString RobotPageNotice::buildName()
{
    return showsChinese() ? u"Windows 测试版"_s : u"Windows test build"_s;
}

QString RobotPageNotice::noticeText() const
{
    if (showsChinese())
        return u"机器人页面不在此测试版中：此版本由 MinGW-w64 构建，不含 Qt WebEngine，"
               "用于在 Windows 上测试程序的其余部分。"_s;
    return u"The robot page is not part of this test build: it is built with MinGW-w64 without Qt WebEngine, "
           "to test the rest of the program on Windows."_s;
}

QString RobotPageNotice::robotText() const
{
    if (showsChinese())
        return u"机器人地址：%1\n机器人版本：%2"_s.arg(url, version);
    return u"Robot address: %1\nRobot version: %2"_s.arg(url, version);
}

void RobotPageNotice::retranslate()
{
    m_heading->setText(buildName());
    m_notice->setText(noticeText());
    m_robot->setText(robotText());
    // Centred in the column, a wrapped label gets no height for its width
    // from the layout: it is given the height its lines take.
    m_notice->setFixedHeight(m_notice->heightForWidth(m_notice->width()));
}

ConnectionPages robotPageNotices()
{
    ConnectionPages pages;
    pages.make = [](const ConnectionPageRequest &request) -> Page * {
        return new RobotPageNotice(request.url, request.version);
    };
    return pages;
}
