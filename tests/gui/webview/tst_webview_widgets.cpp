// The connection page's widgets and fixed rules, without a web engine:
// RobotWebPage's robot data-file endings, LoadingOverlay's text and what the
// download strip (DownloadProgressBar) shows (the console filter's table is
// in tst_secret_filter, the load-error kinds in tst_connection_page_rules).

#include "gui/pages/webview/download_progress_bar.h"
#include "gui/pages/webview/loading_overlay.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/support/gui_test_main.h"
#include "gui/widgets/icon_button.h"

#include <QApplication>
#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

class TestWebViewWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void robotDataFiles_data();
    void robotDataFiles();
    void loadingText_data();
    void loadingText();
    void downloadStrip_data();
    void downloadStrip();
    void downloadStripWaitsAndCancels();
};

void TestWebViewWidgets::robotDataFiles_data()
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

void TestWebViewWidgets::robotDataFiles()
{
    QFETCH(QString, url);
    QFETCH(bool, saved);
    QCOMPARE(RobotWebPage::isRobotDataFile(QUrl(url)), saved);
}

void TestWebViewWidgets::loadingText_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing yet") << 0.0 << u"Establishing connection..."_s;
    QTest::newRow("29 stays 29") << 29 / 100.0 << u"Loading (29.0%)"_s;
    QTest::newRow("45") << 45 / 100.0 << u"Loading (45.0%)"_s;
    QTest::newRow("57 stays 57") << 57 / 100.0 << u"Loading (57.0%)"_s;
    QTest::newRow("done") << 1.0 << u"Loading (100.0%)"_s;
}

void TestWebViewWidgets::loadingText()
{
    QFETCH(double, progress);
    QFETCH(QString, text);
    LoadingOverlay overlay;
    overlay.setProgress(progress);
    QCOMPARE(overlay.text(), text);
}

void TestWebViewWidgets::downloadStrip_data()
{
    // Progress reports in order: [download id, received, total (-1:
    // unknown)]; an id with received -1 has ended.
    QTest::addColumn<QList<QList<qint64>>>("reports");
    QTest::addColumn<QString>("text");  // empty: the strip is hidden
    QTest::addColumn<int>("bar");       // the bar's value out of 1000; -1: no bar
    QTest::newRow("total known") << QList<QList<qint64>>{{1, 5 * 1024 * 1024, 20 * 1024 * 1024}}
                                 << u"Downloading: 5.0 MB / 20.0 MB"_s << 250;
    // No busy bar: its animation would repaint the window all the time.
    QTest::newRow("total unknown") << QList<QList<qint64>>{{1, 1536, -1}} << u"Downloading: 1.5 KB"_s << -1;
    QTest::newRow("total learnt later") << QList<QList<qint64>>{{1, 0, -1}, {1, 512, 1024}}
                                        << u"Downloading: 512 B / 1.0 KB"_s << 500;
    QTest::newRow("two downloads summed")
        << QList<QList<qint64>>{{1, 1024, 4096}, {2, 1024, 4096}} << u"Downloading: 2.0 KB / 8.0 KB"_s << 250;
    QTest::newRow("one of two without a total")
        << QList<QList<qint64>>{{1, 1024, 4096}, {2, 1024, -1}} << u"Downloading: 2.0 KB"_s << -1;
    QTest::newRow("the one without a total ends")
        << QList<QList<qint64>>{{1, 1024, 4096}, {2, 1024, -1}, {2, -1, 0}} << u"Downloading: 1.0 KB / 4.0 KB"_s
        << 250;
    QTest::newRow("all ended") << QList<QList<qint64>>{{1, 1024, 4096}, {1, -1, 0}} << QString() << -1;
}

void TestWebViewWidgets::downloadStrip()
{
    QFETCH(QList<QList<qint64>>, reports);
    QFETCH(QString, text);
    QFETCH(int, bar);
    QWidget window;
    auto *strip = new DownloadProgressBar(&window);
    window.show();
    for (const QList<qint64> &report : std::as_const(reports)) {
        if (report.at(1) < 0)
            strip->remove(int(report.at(0)));
        else
            strip->setProgress(int(report.at(0)), report.at(1), report.at(2));
    }
    QCOMPARE(strip->isVisible(), !text.isEmpty());
    if (text.isEmpty())
        return;
    QCOMPARE(strip->text(), text);
    const auto *progress = strip->findChild<QProgressBar *>();
    QVERIFY(progress);
    QCOMPARE(progress->isVisible(), bar >= 0);
    if (bar >= 0) {
        QCOMPARE(progress->value(), bar);
        QCOMPARE(progress->maximum(), 1000);
    }
}

// What the strip says while robots have not answered and downloads wait
// for their turn, and what its cancel button does with one download or with
// several.
void TestWebViewWidgets::downloadStripWaitsAndCancels()
{
    QWidget window;
    auto *strip = new DownloadProgressBar(&window);
    window.show();
    QSignalSpy cancelOne(strip, &DownloadProgressBar::cancelRequested);
    QSignalSpy cancelAll(strip, &DownloadProgressBar::cancelAllRequested);
    auto *cancel = strip->findChild<IconButton *>(u"cancelDownloadButton"_s);
    QVERIFY(cancel);

    strip->describe(4, u"backup.brontavi_data"_s, true);
    strip->setProgress(4, 0, -1);
    QVERIFY(strip->isVisible());
    QCOMPARE(strip->text(), u"Waiting for the robot to send the file…"_s);
    QVERIFY(!strip->findChild<QProgressBar *>()->isVisible());
    cancel->click();
    QCOMPARE(cancelOne.count(), 1);
    QCOMPARE(cancelOne.first().at(0).toInt(), 4);

    strip->setWaitingInLine(2);
    QCOMPARE(strip->text(), u"Waiting for the robot to send the file… · 2 more waiting"_s);
    strip->describe(5, u"image.png"_s, false);
    strip->setProgress(5, 1024, 2048);
    QCOMPARE(strip->text(), u"Downloading: 1.0 KB / 2.0 KB · 2 more waiting"_s);
    cancel->click();
    auto *menu = strip->findChild<QMenu *>(u"cancelDownloadMenu"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QStringList offered;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            offered.append(action->text());
    }
    QCOMPARE(offered, (QStringList{u"Cancel backup.brontavi_data"_s, u"Cancel image.png"_s, u"Cancel all downloads"_s}));
    menu->actions().constFirst()->trigger();
    QCOMPARE(cancelOne.count(), 2);
    QCOMPARE(cancelOne.last().at(0).toInt(), 4);
    menu->actions().constLast()->trigger();
    QCOMPARE(cancelAll.count(), 1);

    strip->remove(4);
    strip->remove(5);
    QCOMPARE(strip->text(), u"2 more waiting"_s);
    strip->setWaitingInLine(0);
    QVERIFY(!strip->isVisible());
}

KESTROVA_GUI_TEST_MAIN(TestWebViewWidgets)
#include "tst_webview_widgets.moc"
