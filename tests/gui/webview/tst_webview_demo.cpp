// The simulated robot's demo interface in the connection page, with real Qt
// WebEngine on loopback (run under Xvfb): in the client's language, its
// joints moving with the robot's event stream, its backup, a program's
// export and the arm view's picture saved byte for byte into the folders
// they belong in, its settings page in a frame of the controller's own
// origin, and the confirmation the program's dialog asks before a motion.

#include "demo_pages.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/download_progress_bar.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/support/gui_test_main.h"
#include "gui/widgets/snack_bar.h"
#include "support/webview_page_test.h"
#include "web_interface.h"

#include <QDialog>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString jointsScript = u"[1, 2, 3, 4, 5, 6].map(i => document.getElementById('j' + i).textContent).join(' ')"_s;

QString textOf(const QString &id)
{
    return u"document.getElementById('%1').textContent"_s.arg(id);
}

} // namespace

class TestWebViewDemo : public WebViewPageTest
{
    Q_OBJECT

private Q_SLOTS:
    void controllerPageInTheClientsLanguage_data();
    void controllerPageInTheClientsLanguage();
    void jointsMoveWithTheEventStream();
    void backupIsSavedIntoTheBackupFolder();
    void programExportIsSavedAsBuilt();
    void pictureIsSavedAsAnImage();
    void settingsAreAFrameOfTheControllersOrigin();
    void motionWaitsForConfirmation_data();
    void motionWaitsForConfirmation();

private:
    // The demo interface's page, with its robot running its first program.
    WebViewPage *openDemo(const QString &lang);
    // A user's click on an element of the page, scrolled into view first.
    void clickShown(WebViewPage *page, const QString &id);
    // What the robot serves at `pathAndQuery`, fetched by the test itself.
    QByteArray fetch(const QString &pathAndQuery);
    // The name of the one file in `subFolder` whose name matches `pattern`.
    QString savedMatching(const QString &subFolder, const QString &pattern) const;

    QNetworkAccessManager m_network;
};

WebViewPage *TestWebViewDemo::openDemo(const QString &lang)
{
    DemoRobot &robot = m_robot->demoPages().robot(u"127.0.0.1"_s);
    robot.applySettings(QJsonObject{{u"mode"_s, u"automatic"_s}, {u"speed"_s, 80}});
    robot.start(DemoRobot::programIds().first());
    return openLoaded(u"/ui/?lang="_s + lang);
}

void TestWebViewDemo::clickShown(WebViewPage *page, const QString &id)
{
    evaluate(page, u"document.getElementById('%1').scrollIntoView({block: 'center'})"_s.arg(id));
    userClick(page, id);
}

QByteArray TestWebViewDemo::fetch(const QString &pathAndQuery)
{
    QNetworkReply *reply = m_network.get(QNetworkRequest(QUrl(address(pathAndQuery))));
    waitFor([reply] { return reply->isFinished(); }, loadWait);
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    return bytes;
}

QString TestWebViewDemo::savedMatching(const QString &subFolder, const QString &pattern) const
{
    const QStringList names = savedNames(subFolder).filter(QRegularExpression(pattern));
    return names.size() == 1 ? names.first() : QString();
}

void TestWebViewDemo::controllerPageInTheClientsLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("htmlLang");
    QTest::addColumn<QString>("statusTitle");
    QTest::addColumn<QString>("live");
    QTest::addColumn<QString>("state");
    QTest::newRow("English") << u"en"_s << u"en"_s << u"Status"_s << u"Live"_s << u"Running"_s;
    QTest::newRow("Chinese") << u"zh"_s << u"zh-CN"_s << u"状态"_s << u"实时"_s << u"运行中"_s;
}

void TestWebViewDemo::controllerPageInTheClientsLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, htmlLang);
    QFETCH(QString, statusTitle);
    QFETCH(QString, live);
    QFETCH(QString, state);
    WebViewPage *page = openDemo(lang);
    QVERIFY(page);
    QCOMPARE(evaluate(page, u"document.documentElement.lang"_s).toString(), htmlLang);
    QCOMPARE(evaluate(page, u"document.querySelector('#statusCard h2').textContent"_s).toString(), statusTitle);
    QCOMPARE(evaluate(page, textOf(u"robotName"_s)).toString(), u"Demo Arm"_s);
    WAIT_COMPARE(evaluate(page, textOf(u"streamChip"_s)).toString(), live, loadWait);
    QCOMPARE(evaluate(page, textOf(u"state"_s)).toString(), state);
    QCOMPARE(evaluate(page, u"document.querySelectorAll('#programs tr').length"_s).toInt(), 4);

    // Nothing on the first screen reads as a fault, and every text is filled.
    const QString shown = evaluate(page, u"document.body.innerText"_s).toString();
    QVERIFY2(!shown.contains(u"fail"_s, Qt::CaseInsensitive) && !shown.contains(u"失败"_s)
                 && !shown.contains(u"error"_s, Qt::CaseInsensitive),
             qPrintable(shown));
    QVERIFY(!evaluate(page, u"document.documentElement.outerHTML"_s).toString().contains(u"{{"_s));
    QVERIFY(!m_frame->snackBars()->isShowing());
    QVERIFY(page->isPageLoaded());
}

void TestWebViewDemo::jointsMoveWithTheEventStream()
{
    WebViewPage *page = openDemo(u"en"_s);
    QVERIFY(page);
    const QString first = evaluate(page, jointsScript).toString();
    QCOMPARE(first.count(u'°'), 6);
    WAIT_VERIFY(evaluate(page, jointsScript).toString() != first, loadWait);
    const QString later = evaluate(page, jointsScript).toString();
    WAIT_VERIFY(evaluate(page, jointsScript).toString() != later, loadWait);
    QCOMPARE(m_robot->requestCount(u"/api/alarm_sse"_s) >= 1, true);
}

void TestWebViewDemo::backupIsSavedIntoTheBackupFolder()
{
    const QByteArray expected = fetch(u"/api/backup/expected.brontavi_data"_s);
    QCOMPARE(expected.size(), DemoRobot::backupSize);
    WebViewPage *page = openDemo(u"en"_s);
    QVERIFY(page);
    clickShown(page, u"backupLink"_s);
    // The robot packs it for a few seconds: the progress shows meanwhile.
    WAIT_VERIFY(page->downloadProgress()->isVisible(), loadWait);
    QString name;
    WAIT_VERIFY(!(name = savedMatching(u"BrontaviBackup"_s, u"^demo-arm-\\d{8}-\\d{4}\\.brontavi_data$"_s)).isEmpty()
                    && saved(u"BrontaviBackup/"_s + name) == expected,
                loadWait);
    WAIT_COMPARE(m_frame->snackBars()->currentBar().icon, u"check_circle"_s, loadWait);
    QVERIFY(m_frame->snackBars()->currentText().endsWith(u"BrontaviBackup/"_s + name));
    QVERIFY(savedNames(u"BrontaviDownload"_s).isEmpty());
    WAIT_VERIFY(!page->downloadProgress()->isVisible(), loadWait);
}

void TestWebViewDemo::programExportIsSavedAsBuilt()
{
    WebViewPage *page = openDemo(u"en"_s);
    QVERIFY(page);
    const QByteArray program = fetch(u"/api/programs/palletize"_s);
    QVERIFY(program.contains("\"program\": \"palletize\""));
    clickShown(page, u"export-palletize"_s);
    WAIT_COMPARE(saved(u"BrontaviDownload/palletize.json"_s), program, loadWait);
    WAIT_COMPARE(m_frame->snackBars()->currentBar().icon, u"check_circle"_s, loadWait);
    QVERIFY(m_frame->snackBars()->currentText().endsWith(u"BrontaviDownload/palletize.json"_s));
    QVERIFY(savedNames(u"BrontaviBackup"_s).isEmpty());
}

void TestWebViewDemo::pictureIsSavedAsAnImage()
{
    WebViewPage *page = openDemo(u"zh"_s);
    QVERIFY(page);
    clickShown(page, u"pictureButton"_s);
    QString name;
    WAIT_VERIFY(!(name = savedMatching(u"BrontaviDownload"_s, u"^demo-arm-arm-\\d{8}-\\d{4}\\.png$"_s)).isEmpty(),
                loadWait);
    QImage picture;
    WAIT_VERIFY(picture.loadFromData(saved(u"BrontaviDownload/"_s + name), "PNG"), loadWait);
    QCOMPARE(picture.size(), QSize(360, 190));
    // The arm is drawn in it: its links' colour is there, not only the ground.
    bool armDrawn = false;
    for (int y = 0; y < picture.height() && !armDrawn; ++y) {
        for (int x = 0; x < picture.width() && !armDrawn; ++x)
            armDrawn = picture.pixelColor(x, y) == QColor(u"#0e7c8b"_s);
    }
    QVERIFY(armDrawn);
}

void TestWebViewDemo::settingsAreAFrameOfTheControllersOrigin()
{
    WebViewPage *page = openDemo(u"en"_s);
    QVERIFY(page);
    const QString frame = u"document.getElementById('settingsFrame')"_s;
    QCOMPARE(evaluate(page, frame + u".getAttribute('src')"_s).toString(), QString());
    clickShown(page, u"tabSettings"_s);
    WAIT_VERIFY(evaluate(page, u"(() => { const d = %1.contentDocument;"
                               " return !!d && d.readyState === 'complete' && !!d.getElementById('settingsForm'); })()"_s
                                   .arg(frame))
                    .toBool(),
                loadWait);
    QCOMPARE(evaluate(page, frame + u".contentWindow.location.origin === location.origin"_s).toBool(), true);
    QCOMPARE(evaluate(page, frame + u".contentWindow.location.pathname + "_s + frame
                                + u".contentWindow.location.search"_s)
                 .toString(),
             u"/ui/settings?lang=en"_s);

    // Saved in the frame, the controller takes it: its stream shows the
    // new speed on the page around the frame.
    evaluate(page, u"(() => { const d = %1.contentDocument; d.getElementById('speed').value = 40;"
                   " d.getElementById('saveButton').click(); })()"_s.arg(frame));
    WAIT_COMPARE(evaluate(page, frame + u".contentDocument.getElementById('outcome').textContent"_s).toString(),
                 u"Settings saved."_s, loadWait);
    QCOMPARE(m_robot->demoPages().robot(u"127.0.0.1"_s).settings().speed, 40);
    WAIT_COMPARE(evaluate(page, textOf(u"speed"_s)).toString(), u"40 %"_s, loadWait);

    // The frame's own export: a blob of its document, saved by the client.
    evaluate(page, frame + u".contentDocument.getElementById('exportSettings').click()"_s);
    WAIT_VERIFY(!saved(u"BrontaviDownload/demo-arm-settings.json"_s).isEmpty(), loadWait);
    const QJsonObject exported = QJsonDocument::fromJson(saved(u"BrontaviDownload/demo-arm-settings.json"_s)).object();
    QCOMPARE(exported.value(u"robot"_s).toString(), u"Demo Arm"_s);
    QCOMPARE(exported.value(u"settings"_s).toObject().value(u"speed"_s).toInt(), 40);
}

void TestWebViewDemo::motionWaitsForConfirmation_data()
{
    QTest::addColumn<QString>("answer");  // the button of the program's dialog
    QTest::addColumn<bool>("moves");
    QTest::newRow("Confirm: the arm goes home") << u"confirmButton"_s << true;
    QTest::newRow("Cancel: nothing moves") << u"cancelButton"_s << false;
}

void TestWebViewDemo::motionWaitsForConfirmation()
{
    QFETCH(QString, answer);
    QFETCH(bool, moves);
    WebViewPage *page = openDemo(u"en"_s);
    QVERIFY(page);
    const int commands = m_robot->requestCount(u"/api/motion/home"_s);

    // The dialog runs its own event loop: it is answered from a timer.
    QString asked;
    int commandsWhileAsked = -1;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = m_frame->findChild<QDialog *>(u"pageDialog"_s);
        if (!dialog || !dialog->isVisible() || !asked.isEmpty())
            return;
        asked = dialog->findChild<QLabel *>(u"pageDialogText"_s)->text();
        commandsWhileAsked = m_robot->requestCount(u"/api/motion/home"_s);
        dialog->findChild<QPushButton *>(answer)->click();
    });
    poll.start(100);
    clickShown(page, u"homeButton"_s);
    WAIT_VERIFY(!asked.isEmpty(), loadWait);
    poll.stop();
    QCOMPARE(asked, u"Move the arm to its home position? The robot will move."_s);
    QCOMPARE(commandsWhileAsked, commands);  // nothing moves before the answer

    if (moves) {
        WAIT_COMPARE(m_robot->requestCount(u"/api/motion/home"_s), commands + 1, loadWait);
        WAIT_COMPARE(evaluate(page, textOf(u"state"_s)).toString(), u"Idle"_s, loadWait);
        QCOMPARE(evaluate(page, jointsScript).toString(), u"0.00° -90.00° 90.00° -90.00° -90.00° 0.00°"_s);
    } else {
        QTest::qWait(1000);
        QCOMPARE(m_robot->requestCount(u"/api/motion/home"_s), commands);
        QCOMPARE(evaluate(page, textOf(u"state"_s)).toString(), u"Running"_s);
    }
}

KESTROVA_GUI_TEST_MAIN(TestWebViewDemo)

#include "tst_webview_demo.moc"
