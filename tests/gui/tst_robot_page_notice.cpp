// The connection pages of a build without a web view (the Windows test
// build): choosing a robot shows the notice in place of its page, as the
// program is wired.

#include "core/device/network_interfaces.h"
#include "core/generated/l10n.h"
#include "gui/app_frame.h"
#include "gui/pages/tabs/robot_tabs.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/robot_page_notice/robot_page_notice.h"
#include "gui/program_wiring.h"
#include "gui/theme.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/page_title_bar.h"
#include "gui/widgets/snack_bar.h"
#include "support/log_reader.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/shown_page.h"
#include "support/test_platform.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
const AppLocale english{u"en"_s, std::nullopt, u"US"_s};
const AppLocale chinese{u"zh"_s, std::nullopt, u"CN"_s};

QString labelText(const QWidget *page, const QString &name)
{
    const auto *label = page->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}
} // namespace

class TestRobotPageNotice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }
    void init();
    void cleanup();
    void aChosenRobotShowsTheNotice_data();
    void aChosenRobotShowsTheNotice();
    void backReturnsToTheListAndDiscoveryResumes();
    void aLanguageSwitchRedrawsTheNotice();
    void withoutConnectionPagesTheAddressGoesToTheBrowser();
    void aNinthRobotAsksToCloseOneFirst_data();
    void aNinthRobotAsksToCloseOneFirst();

private:
    void wire(ConnectionPages pages);

    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<AppFrame> m_frame;
    std::unique_ptr<ProgramWiring> m_wiring;
    HomeScreen *m_home = nullptr;
};

void TestRobotPageNotice::init()
{
    S::load(english);
    m_platform = std::make_unique<TestPlatform>();
    m_platform->recordLaunches();
    m_platform->setCanLaunch(true);
    m_frame = std::make_unique<AppFrame>();
    m_frame->resize(1100, 700);
}

void TestRobotPageNotice::cleanup()
{
    m_frame.reset();
    m_wiring.reset();
    m_platform.reset();
}

void TestRobotPageNotice::wire(ConnectionPages pages)
{
    ProgramCollaborators collaborators;
    // No interface to broadcast on: the wiring is what is looked at.
    collaborators.discovery.interfaces = &NetworkInterfaces::none;
    collaborators.connectionPages = std::move(pages);
    m_wiring = std::make_unique<ProgramWiring>(m_frame->pageStack(), collaborators);
    m_home = m_wiring->showHomeScreen();
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    QVERIFY(m_home->deviceManager()->isDiscovering());
}

void TestRobotPageNotice::aChosenRobotShowsTheNotice_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("buildName");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("robot");
    QTest::newRow("English") << english << u"http://192.168.1.20:5613?lang=en"_s << u"Windows test build"_s
                             << u"The robot page is not part of this test build"_s
                             << u"Robot address: http://192.168.1.20:5613?lang=en\nRobot version: 7.6.0"_s;
    QTest::newRow("Chinese") << chinese << u"http://192.168.1.20:5613?lang=zh"_s << u"Windows 测试版"_s
                             << u"机器人页面不在此测试版中"_s
                             << u"机器人地址：http://192.168.1.20:5613?lang=zh\n机器人版本：7.6.0"_s;
}

void TestRobotPageNotice::aChosenRobotShowsTheNotice()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, url);
    QFETCH(QString, buildName);
    QFETCH(QString, notice);
    QFETCH(QString, robot);
    S::load(locale);
    wire(robotPageNotices());
    LogReader log;
    m_wiring->openConnectionPage(u"192.168.1.20"_s, u"7.6.0"_s);

    auto *page = qobject_cast<RobotPageNotice *>(shownPage(m_frame->pageStack()));
    QVERIFY(page);
    QCOMPARE(page->url, url);
    QCOMPARE(page->version, u"7.6.0"_s);
    QCOMPARE(page->titleBar()->title(), url);
    QCOMPARE(labelText(page, u"buildName"_s), buildName);
    QVERIFY2(labelText(page, u"notice"_s).startsWith(notice), qPrintable(labelText(page, u"notice"_s)));
    QCOMPARE(labelText(page, u"robot"_s), robot);
    // The robot list waits behind it, without discovery.
    QVERIFY(!m_home->deviceManager()->isDiscovering());
    QCOMPARE(LogReader::count(log.take(), u"准备连接的设备地址："_s + url, u"info"_s), 1);
    QVERIFY(m_platform->launchedUrls().isEmpty());
}

void TestRobotPageNotice::backReturnsToTheListAndDiscoveryResumes()
{
    wire(robotPageNotices());
    m_wiring->openConnectionPage(u"192.168.1.20"_s, u"7.6.0"_s);
    auto *page = qobject_cast<RobotPageNotice *>(shownPage(m_frame->pageStack()));
    QVERIFY(page);
    Q_EMIT page->titleBar()->backClicked();
    QTRY_COMPARE(shownPage(m_frame->pageStack()), m_home);
    QVERIFY(m_home->deviceManager()->isDiscovering());
}

void TestRobotPageNotice::aLanguageSwitchRedrawsTheNotice()
{
    wire(robotPageNotices());
    m_wiring->openConnectionPage(u"192.168.1.20"_s, u"7.6.0"_s);
    auto *page = qobject_cast<RobotPageNotice *>(shownPage(m_frame->pageStack()));
    QVERIFY(page);
    QCOMPARE(labelText(page, u"buildName"_s), u"Windows test build"_s);
    S::load(chinese);
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(page, &languageChange);
    QCOMPARE(labelText(page, u"buildName"_s), u"Windows 测试版"_s);
    QVERIFY(labelText(page, u"robot"_s).startsWith(u"机器人地址：http://192.168.1.20:5613?lang=en"_s));
}

void TestRobotPageNotice::withoutConnectionPagesTheAddressGoesToTheBrowser()
{
    wire(ConnectionPages());
    LogReader log;
    m_wiring->openConnectionPage(u"192.168.1.20"_s, u"7.6.0"_s);
    QCOMPARE(LogReader::count(log.take(), u"WebView 打开失败: the connection page could not be made"_s, u"error"_s),
             1);
    QCOMPARE(m_platform->launchedUrls(), QList<QUrl>{QUrl(u"http://192.168.1.20:5613?lang=en"_s)});
    QCOMPARE(shownPage(m_frame->pageStack()), m_home);
    QVERIFY(m_home->deviceManager()->isDiscovering());
}

// Eight robots open in their tabs: a ninth opens nothing and asks the user
// to close one first; a robot open already is still shown; once one is
// left, the ninth opens.
void TestRobotPageNotice::aNinthRobotAsksToCloseOneFirst_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("bar");
    QTest::newRow("English") << english << u"At most 8 robots can be open at once. Close one of them first."_s;
    QTest::newRow("Chinese") << chinese << u"最多只能同时打开 8 个机器人，请先关闭其中一个。"_s;
}

void TestRobotPageNotice::aNinthRobotAsksToCloseOneFirst()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, bar);
    S::load(locale);
    wire(robotPageNotices());
    RobotTabs *tabs = m_wiring->tabs();
    for (int host = 1; host <= 8; ++host)
        m_wiring->openConnectionPage(u"192.168.1.%1"_s.arg(host), u"7.6.0"_s, u"R%1"_s.arg(host));
    QCOMPARE(tabs->robotCount(), 8);
    QCOMPARE(tabs->currentTitle(), u"R8"_s);
    QVERIFY(!m_home->deviceManager()->isDiscovering());

    m_wiring->openConnectionPage(u"192.168.1.9"_s, u"7.6.0"_s, u"R9"_s);
    QCOMPARE(tabs->robotCount(), 8);
    QVERIFY(!m_wiring->openRobots().isOpen(OpenRobots::keyOf(u"192.168.1.9"_s)));
    QCOMPARE(tabs->currentTitle(), u"R8"_s);
    QTRY_COMPARE(m_frame->snackBars()->currentText(), bar);
    // Full, a robot open is still shown.
    m_wiring->openConnectionPage(u"192.168.1.3"_s, u"7.6.0"_s, u"R3"_s);
    QCOMPARE(tabs->currentTitle(), u"R3"_s);
    QCOMPARE(tabs->robotCount(), 8);

    // Ctrl+W on the shown robot leaves it; the ninth then opens.
    QPointer<Page> third = m_wiring->robotPage(OpenRobots::keyOf(u"192.168.1.3"_s));
    QVERIFY(third);
    tabs->closeTabAction()->trigger();
    QTRY_VERIFY(!third);
    QCOMPARE(tabs->robotCount(), 7);
    QVERIFY(tabs->isListShown());
    QVERIFY(m_home->deviceManager()->isDiscovering());
    m_wiring->openConnectionPage(u"192.168.1.9"_s, u"7.6.0"_s, u"R9"_s);
    QCOMPARE(tabs->robotCount(), 8);
    QCOMPARE(tabs->currentTitle(), u"R9"_s);
    QCOMPARE(tabs->robotKeys().last(), OpenRobots::keyOf(u"192.168.1.9"_s));
}

KESTROVA_GUI_TEST_MAIN(TestRobotPageNotice)

#include "tst_robot_page_notice.moc"
