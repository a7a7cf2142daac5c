// The connection page's fixed rules, without a web engine: the robot
// data-file endings and the loading text (the console filter's table is in
// tst_secret_filter, the load-error kinds in tst_connection_page_rules).

#include "gui/pages/webview/loading_overlay.h"
#include "gui/pages/webview/robot_web_page.h"
#include "support/test_main.h"

#include <QApplication>

using namespace Qt::StringLiterals;

class TestWebViewRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void robotDataFiles_data();
    void robotDataFiles();
    void loadingText_data();
    void loadingText();
};

void TestWebViewRules::robotDataFiles_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("saved");
    QTest::newRow("backup") << u"http://10.0.0.3:5613/files/a.brontavi_data"_s << true;
    QTest::newRow("image") << u"http://10.0.0.3:5613/files/a.brontavi_image"_s << true;
    QTest::newRow("path") << u"http://10.0.0.3:5613/files/weld.path"_s << true;
    QTest::newRow("traj") << u"http://10.0.0.3:5613/files/move.traj"_s << true;
    QTest::newRow("traj with query") << u"http://10.0.0.3:5613/files/move.traj?v=2"_s << true;
    QTest::newRow("upper-case TRAJ") << u"http://10.0.0.3:5613/files/MOVE.TRAJ"_s << false;
    QTest::newRow("ending only in the query") << u"http://10.0.0.3:5613/get?name=a.traj"_s << false;
    QTest::newRow("page") << u"http://10.0.0.3:5613/index.html"_s << false;
    QTest::newRow("no address") << QString() << false;
}

void TestWebViewRules::robotDataFiles()
{
    QFETCH(QString, url);
    QFETCH(bool, saved);
    QCOMPARE(RobotWebPage::isRobotDataFile(QUrl(url)), saved);
}

void TestWebViewRules::loadingText_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing yet") << 0.0 << u"Establishing connection..."_s;
    QTest::newRow("29 stays 29") << 29 / 100.0 << u"Loading (29.0%)"_s;
    QTest::newRow("45") << 45 / 100.0 << u"Loading (45.0%)"_s;
    QTest::newRow("57 stays 57") << 57 / 100.0 << u"Loading (57.0%)"_s;
    QTest::newRow("done") << 1.0 << u"Loading (100.0%)"_s;
}

void TestWebViewRules::loadingText()
{
    QFETCH(double, progress);
    QFETCH(QString, text);
    LoadingOverlay overlay;
    overlay.setProgress(progress);
    QCOMPARE(overlay.text(), text);
}

KESTROVA_TEST_MAIN(TestWebViewRules, QApplication)
#include "tst_webview_rules.moc"
