// The about page: the version text, the version line in both languages, and
// the website link with a URL handler installed by the test.

#include "core/generated/l10n.h"
#include "gui/pages/about/about_page.h"
#include "gui/theme.h"
#include "gui/widgets/click_area.h"
#include "gui/widgets/page_stack.h"
#include "gui/support/gui_test_main.h"
#include "support/test_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

// Receives the addresses the program asks the system to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

class TestAboutPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        QDesktopServices::setUrlHandler(u"https"_s, &m_catcher, "open");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(u"https"_s); }

    void init()
    {
        S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s});
        m_catcher.opened.clear();
    }

    void unifyVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("buildNumber");
        QTest::addColumn<QString>("expected");
        QTest::newRow("version and build") << u"2.1.0"_s << u"7"_s << u"v2.1.0.7"_s;
        QTest::newRow("no build number") << u"2.1.0"_s << QString() << u"v2.1.0."_s;
        QTest::newRow("no version") << QString() << u"7"_s << u"v.7"_s;
        QTest::newRow("neither") << QString() << QString() << u"v."_s;
    }

    void unifyVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, buildNumber);
        QFETCH(QString, expected);
        QCOMPARE(AboutPage::unifyVersion(version, buildNumber), expected);
    }

    void versionLine_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English") << u"en"_s << u"US"_s << u"Version  v2.1.0.7"_s;
        QTest::newRow("Chinese") << u"zh"_s << u"CN"_s << u"版本  v2.1.0.7"_s;
    }

    void versionLine()
    {
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(QString, expected);
        S::load(AppLocale{language, std::nullopt, country});
        TestPlatform platform;
        platform.setVersion(u"2.1.0"_s, u"7"_s);
        platform.holdVersion();
        PageStack stack;
        auto *page = new AboutPage;
        stack.push(page);
        stack.show();
        // While the query has not answered: the word and its blanks alone.
        QCOMPARE(page->versionLine(), expected.left(expected.indexOf(u'v')));
        platform.release();
        QTRY_COMPARE(page->versionLine(), expected);
    }

    void answerAfterClosingIsDropped()
    {
        TestPlatform platform;
        platform.holdVersion();
        PageStack stack;
        stack.push(new AboutPage);  // the bottom page stays
        QPointer<AboutPage> page = new AboutPage;
        stack.push(page);
        page->leave();
        QCOMPARE(page->versionLine(), u"Version  "_s);
        platform.release();
        QTest::qWait(100);
        QVERIFY(page.isNull() || page->versionLine() == u"Version  "_s);
    }

    void websiteLinkOpensTheBrowser()
    {
        PageStack stack;
        auto *page = new AboutPage;
        stack.push(page);
        stack.resize(1000, 700);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QCOMPARE(page->websiteLink()->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(page->websiteLink(), Qt::LeftButton);
        QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl(u"https://www.kestrova.example"_s)});
        QCOMPARE(stack.top(), page);
    }

    void linkDoesNothingWhenNoBrowserCanOpenIt()
    {
        TestPlatform platform;
        platform.setCanLaunch(false);
        PageStack stack;
        auto *page = new AboutPage;
        stack.push(page);
        stack.show();
        QTest::mouseClick(page->websiteLink(), Qt::LeftButton);
        QVERIFY(m_catcher.opened.isEmpty());
    }

private:
    UrlCatcher m_catcher;
};

KESTROVA_GUI_TEST_MAIN(TestAboutPage)
#include "tst_about_page.moc"
