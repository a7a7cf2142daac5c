// The mouse as touch input for robots below 7.5.0, and a click that follows
// a link either way,
// with real Qt WebEngine against the simulated robot's web interface on
// loopback (run under Xvfb). Durations the page waits for are shortened per
// test where a test waits for them; everything else runs with the
// program's own values.

#include "gui/pages/webview/robot_web_page.h"
#include "gui/support/gui_test_main.h"
#include "support/webview_page_test.h"
#include "web_interface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

class TestWebViewTouch : public WebViewPageTest
{
    Q_OBJECT

private Q_SLOTS:
    void mouseIsTouchBelow750_data();
    void mouseIsTouchBelow750();
    void aClickFollowsALink_data();
    void aClickFollowsALink();
};

void TestWebViewTouch::mouseIsTouchBelow750_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("touch");
    QTest::newRow("7.4.2 gets touch") << u"7.4.2"_s << true;
    QTest::newRow("hand entry v0.0.0.0 gets touch") << u"v0.0.0.0"_s << true;
    QTest::newRow("7.5.0 gets the mouse") << u"7.5.0"_s << false;
}

void TestWebViewTouch::mouseIsTouchBelow750()
{
    QFETCH(QString, version);
    QFETCH(bool, touch);
    WebViewPage *page = openLoaded(u"/touch?lang=en"_s, version);
    QVERIFY(page);
    QCOMPARE(page->emulatesTouch(), touch);

    // Clicks until the page has seen one (its compositor may still be
    // starting when the load is reported).
    QStringList seen;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000) {
        QTest::mouseClick(page->webView()->focusProxy(), Qt::LeftButton, {}, QPoint(300, 200));
        pause(300);
        seen = evaluate(page, u"window.inputLog"_s).toStringList();
        if (seen.contains(u"touchend"_s) || seen.contains(u"pointerdown:mouse"_s))
            break;
    }
    if (touch) {
        QVERIFY2(seen.contains(u"pointerdown:touch"_s), qPrintable(seen.join(u", "_s)));
        QVERIFY(seen.contains(u"touchstart"_s));
        QVERIFY(!seen.contains(u"pointerdown:mouse"_s));
    } else {
        QVERIFY2(seen.contains(u"pointerdown:mouse"_s), qPrintable(seen.join(u", "_s)));
        QVERIFY(!seen.contains(u"touchstart"_s));
        QVERIFY(!seen.contains(u"pointerdown:touch"_s));
    }
}

void TestWebViewTouch::aClickFollowsALink_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("as touch (7.4.2)") << u"7.4.2"_s;
    QTest::newRow("as mouse (7.6.0)") << u"7.6.0"_s;
}

// A click on a link follows it, whether the mouse reaches the page as a
// mouse or as touch: the touch lands where the mouse is.
void TestWebViewTouch::aClickFollowsALink()
{
    QFETCH(QString, version);
    WebViewPage *page = openLoaded(u"/?lang=en"_s, version);
    QVERIFY(page);
    // Clicks until the page has moved on (its compositor may still be
    // starting when the load is reported).
    const int before = m_robot->requestCount(u"/page2"_s);
    QElapsedTimer waited;
    waited.start();
    while (m_robot->requestCount(u"/page2"_s) == before && waited.elapsed() < 15000) {
        userClick(page, u"page2"_s);
        pause(500);
    }
    WAIT_VERIFY(page->webPage()->url().path() == u"/page2"_s, loadWait);
    QCOMPARE(m_robot->requestCount(u"/page2"_s), before + 1);
}

KESTROVA_GUI_TEST_MAIN(TestWebViewTouch)
#include "tst_webview_touch.moc"
