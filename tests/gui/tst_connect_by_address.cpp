// Connecting by address on a real network: the program's wiring in the
// client's network namespace made by scripts/netns.sh (ctest runs this test
// through it; root only, otherwise it skips itself), with everything as the
// program has it (discovery on the namespace's interfaces, the record
// question to UDP 5688 by unicast, real Qt WebEngine; run under xvfb-run),
// against robot-sim in the robots' namespace:
//
//   .10  "Meant", 7.5.0, connectable      .8  "Other", 7.4.2 (a second robot-sim)
//   .3   "Busy", occupied                 .4  "Mute": a web interface, but
//                                             its discovery never answers
//
// An address typed with zero-padded parts reaches the robot it reads as in
// decimal (".010" is .10, not .8); the robot's record decides as a row of
// the table does: a 7.5.0 robot gets the mouse as a mouse, an occupied one
// the occupied bar; a robot that does not answer opens as before.

#include "core/connection/history_store.h"
#include "core/generated/l10n.h"
#include "discovery_test_support.h"
#include "gui/app_frame.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/pages/home/home_bottom_bar.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/pages/webview/webview_pages.h"
#include "gui/program_wiring.h"
#include "gui/theme.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "support/log_reader.h"
#include "support/netns_run.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/shown_page.h"
#include "support/webview_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QWebEngineView>

#include <memory>

using namespace Qt::StringLiterals;
using DiscoveryTest::RobotSim;

namespace {
const AppLocale english{u"en"_s, std::nullopt, u"US"_s};
constexpr int loadWait = 30000;

RoundedDialog *openDialog(QWidget *parent, const QString &objectName)
{
    for (RoundedDialog *dialog : parent->findChildren<RoundedDialog *>(objectName)) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// A configuration file for robot-sim with `robots`.
std::unique_ptr<QTemporaryFile> simConfig(const QString &robots)
{
    auto file = std::make_unique<QTemporaryFile>();
    if (!file->open())
        return nullptr;
    file->write((uR"({"robots": [)"_s + robots + u"]}"_s).toUtf8());
    file->flush();
    return file;
}
} // namespace

class TestConnectByAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void byAddress_data();
    void byAddress();

private:
    QString robot(int host) const { return m_network + QString::number(host); }
    // Takes the page to the interface's /touch and clicks on it with the
    // mouse: `seen` gets what the page reports ("pointerdown:mouse" or
    // "pointerdown:touch" among the events it saw).
    void clickOnTouchPage(WebViewPage *page, QStringList *seen);

    QString m_network;  // "10.X.0."
    std::unique_ptr<QTemporaryFile> m_mainConfig;
    std::unique_ptr<QTemporaryFile> m_otherConfig;
    std::unique_ptr<RobotSim> m_sim;    // .10, .3, .4
    std::unique_ptr<RobotSim> m_other;  // .8
    std::unique_ptr<AppFrame> m_frame;
    std::unique_ptr<ProgramWiring> m_wiring;
    HomeScreen *m_home = nullptr;
};

void TestConnectByAddress::initTestCase()
{
    KESTROVA_SKIP_OUTSIDE_NAMESPACES();
    if (qEnvironmentVariable("DISPLAY").isEmpty())
        QSKIP("no display: run ctest under xvfb-run");
    QVERIFY2(!DiscoveryTest::robotSimPath().isEmpty(), "KESTROVA_ROBOT_SIM is not set");
    const QStringList addresses = NetnsRun::robotAddresses();
    QVERIFY(addresses.size() >= 9);
    m_network = addresses.first().section(u'.', 0, 2) + u'.';
    QCOMPARE(addresses.last(), robot(10));

    m_mainConfig = simConfig(
        uR"({"address": "%1", "name": "Meant", "version": "7.5.0", "status": "connectable"},
            {"address": "%2", "name": "Busy", "version": "7.6.0", "status": "occupied"},
            {"address": "%3", "name": "Mute", "version": "7.6.0", "status": "connectable",
             "startAfterSeconds": 100000})"_s.arg(robot(10), robot(3), robot(4)));
    m_otherConfig = simConfig(uR"({"address": "%1", "name": "Other", "version": "7.4.2", "status": "connectable"})"_s
                                  .arg(robot(8)));
    QVERIFY(m_mainConfig && m_otherConfig);
    m_sim = std::make_unique<RobotSim>(QStringList{u"--config"_s, m_mainConfig->fileName(), u"--verbose"_s}, NetnsRun::robotsNamespace());
    // The second simulator hears only what is sent to its own address.
    m_other = std::make_unique<RobotSim>(
        QStringList{u"--config"_s, m_otherConfig->fileName(), u"--listen"_s, robot(8), u"--verbose"_s}, NetnsRun::robotsNamespace());
    QString why;
    QVERIFY2(m_sim->waitUntilReady(&why), qPrintable(why));
    QVERIFY2(m_other->waitUntilReady(&why), qPrintable(why));
    QTRY_VERIFY2_WITH_TIMEOUT(m_sim->output().contains(u"web interface on http://%1:5613/"_s.arg(robot(4))),
                              qPrintable(m_sim->output()), 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(m_other->output().contains(u"web interface on http://%1:5613/"_s.arg(robot(8))),
                              qPrintable(m_other->output()), 10000);
    Theme::apply(*qApp);
}

void TestConnectByAddress::init()
{
    S::load(english);
    m_frame = std::make_unique<AppFrame>();
    m_frame->resize(1100, 700);
    // Everything as the program has it.
    ProgramCollaborators collaborators;
    collaborators.connectionPages = webViewPages();
    m_wiring = std::make_unique<ProgramWiring>(m_frame->pageStack(), collaborators);
    m_home = m_wiring->showHomeScreen();
    m_frame->show();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
}

void TestConnectByAddress::cleanup()
{
    m_frame.reset();
    m_wiring.reset();
}

void TestConnectByAddress::cleanupTestCase()
{
    m_sim.reset();
    m_other.reset();
}

void TestConnectByAddress::clickOnTouchPage(WebViewPage *page, QStringList *seen)
{
    bool loaded = false;
    connect(page->webPage(), &QWebEnginePage::loadFinished, page, [&loaded](bool) { loaded = true; });
    page->webPage()->runJavaScript(u"location.href = '/touch?lang=en';"_s);
    QTRY_VERIFY_WITH_TIMEOUT(loaded && page->webView()->url().path() == u"/touch", loadWait);
    // Clicks until the page has seen one (its compositor may still be
    // starting when the load is reported).
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000) {
        QTest::mouseClick(page->webView()->focusProxy(), Qt::LeftButton, {}, QPoint(300, 200));
        QTest::qWait(300);
        *seen = WebViewHarness::evaluate(page, u"window.inputLog"_s).toStringList();
        if (seen->contains(u"touchend"_s) || seen->contains(u"pointerdown:mouse"_s))
            return;
    }
}

void TestConnectByAddress::byAddress_data()
{
    QTest::addColumn<QString>("path");     // "typed" or "history"
    QTest::addColumn<QString>("last");     // the address after "10.X.0."
    QTest::addColumn<int>("robot");        // the last part of the address meant
    QTest::addColumn<QString>("version");  // the page's; empty: no page, the occupied bar
    QTest::newRow("typed zero-padded, 7.5.0") << u"typed"_s << u"010"_s << 10 << u"7.5.0"_s;
    QTest::newRow("typed with the port, 7.5.0") << u"typed"_s << u"010:05613"_s << 10 << u"7.5.0"_s;
    QTest::newRow("history, 7.5.0") << u"history"_s << u"10"_s << 10 << u"7.5.0"_s;
    QTest::newRow("typed, occupied") << u"typed"_s << u"3"_s << 3 << QString();
    QTest::newRow("history, occupied") << u"history"_s << u"3:5613"_s << 3 << QString();
    QTest::newRow("typed, no answer") << u"typed"_s << u"04"_s << 4 << u"v0.0.0.0"_s;
}

void TestConnectByAddress::byAddress()
{
    QFETCH(QString, path);
    QFETCH(QString, last);
    QFETCH(int, robot);
    QFETCH(QString, version);
    const QString address = m_network + last;
    const QString meant = this->robot(robot);
    const QString mainBefore = m_sim->output();
    const QString otherBefore = m_other->output();
    const auto heardSince = [](const QString &before, const QString &now, const QString &text) {
        return now.mid(before.size()).contains(text);
    };

    LogReader log;
    if (path == u"typed") {
        QTest::mouseClick(m_home->bottomBar()->manualConnectionButton(), Qt::LeftButton);
        RoundedDialog *dialog = openDialog(m_home, u"manualConnectDialog"_s);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"ipAddressField"_s), address);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"connectButton"_s), Qt::LeftButton);
    } else {
        m_wiring->addToHistory(RobotDevice(u"Remembered"_s, address, u"v0.0.0.0"_s, RobotStatus::unavailable));
        QTest::mouseClick(m_home->bottomBar()->historyButton(), Qt::LeftButton);
        RoundedDialog *dialog = openDialog(m_home, u"historyDialog"_s);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChildren<QWidget *>(u"historyRow"_s).first(), Qt::LeftButton);
    }

    PageStack *stack = m_frame->pageStack();
    if (version.isEmpty()) {
        QTRY_VERIFY(m_frame->snackBars()->isShowing());
        QCOMPARE(m_frame->snackBars()->currentText(), S::current().deviceOccupied());
        QCOMPARE(shownPage(stack), m_home);
        QTest::qWait(1500);
        QCOMPARE(shownPage(stack), m_home);
        QVERIFY(!heardSince(mainBefore, m_sim->output(), u"web request"_s));
        QCOMPARE(LogReader::count(log.take(), u"设备信息: Busy (%1) 7.6.0 occupied"_s.arg(meant), u"info"_s), 1);
        return;
    }

    WebViewPage *page = nullptr;
    QTRY_VERIFY((page = qobject_cast<WebViewPage *>(shownPage(stack))));
    QCOMPARE(page->url, u"http://%1:5613?lang=en"_s.arg(meant));
    QCOMPARE(page->version, version);
    const bool touch = version == u"v0.0.0.0";
    QCOMPARE(page->emulatesTouch(), touch);
    QTRY_VERIFY_WITH_TIMEOUT(page->isPageLoaded(), loadWait);
    QTRY_VERIFY2(heardSince(mainBefore, m_sim->output(), u"web request /?lang=en"_s), qPrintable(m_sim->output()));
    // The robot at .8 never hears from the program.
    QVERIFY2(!heardSince(otherBefore, m_other->output(), u"web request"_s), qPrintable(m_other->output()));
    QVERIFY2(!heardSince(otherBefore, m_other->output(), u"probe from"_s), qPrintable(m_other->output()));

    QStringList seen;
    clickOnTouchPage(page, &seen);
    if (QTest::currentTestFailed())
        return;
    if (touch) {
        QVERIFY2(seen.contains(u"pointerdown:touch"_s), qPrintable(seen.join(u", "_s)));
    } else {
        QVERIFY2(seen.contains(u"pointerdown:mouse"_s), qPrintable(seen.join(u", "_s)));
        QVERIFY(!seen.contains(u"touchstart"_s));
        QVERIFY(!seen.contains(u"pointerdown:touch"_s));
    }
    const QList<LogMessage> messages = log.take();
    QCOMPARE(LogReader::count(messages, u"查询设备信息: "_s + meant, u"info"_s), 1);
    QCOMPARE(LogReader::count(messages, touch ? u"设备未应答: "_s + meant : u"设备信息: Meant (%1) 7.5.0 connectable"_s.arg(meant),
                              u"info"_s),
             1);
    page->leave();
}

KESTROVA_GUI_TEST_MAIN(TestConnectByAddress)

#include "tst_connect_by_address.moc"
