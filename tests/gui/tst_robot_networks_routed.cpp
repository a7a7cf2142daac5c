// Robots behind a router, as the program finds them: its wiring with
// everything as the program has it (discovery on the namespace's interfaces,
// 2-second periods, UDP 5688, the real preferences store) in the client's
// namespace of scripts/netns.sh --router (ctest runs this test through it;
// root only, otherwise it skips itself), against robot-sim in the robots'
// namespace:
//
//   client 10.X.0.1 ── router 10.X.0.254 | 10.X.255.1 ── robots 10.X.1.2, 10.X.1.3
//   client 10.X.200.1 ── (same link) ── robot 10.X.200.2
//
// The robot on the client's link is found by broadcast; the two behind the
// router are not, until their network is stored through the robot-networks
// dialog: then they appear within two probe periods, with their own status,
// and stay; they are found from the start of the next run; once the network
// is removed they age out. robot-sim reports the time to live each probe
// arrived with: the broadcast probe 1 (no router passes it on), the unicast
// probe 63 (it crossed one router).

#include "core/device/robot_network_store.h"
#include "core/generated/l10n.h"
#include "core/settings/preferences.h"
#include "discovery_test_support.h"
#include "gui/app_frame.h"
#include "gui/dialog/robot_networks_dialog.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/pages/home/home_bottom_bar.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/program_wiring.h"
#include "gui/theme.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "support/log_reader.h"
#include "support/netns_run.h"
#include "gui/support/gui_test_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using DiscoveryTest::RobotSim;

namespace {
const AppLocale english{u"en"_s, std::nullopt, u"US"_s};
// Two probe periods of the product, and a little for the event loop.
constexpr int twoPeriods = 4000;

std::optional<RobotDevice> row(const RobotTableModel *model, const QString &ip)
{
    for (const RobotDevice &device : model->devices()) {
        if (device.ip() == ip)
            return device;
    }
    return std::nullopt;
}
} // namespace

class TestRobotNetworksRouted : public QObject, protected TestLog
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init() { restartLog(); }
    void cleanup();
    void robotsBehindTheRouterOnceTheirNetworkIsStored();
    void aStoredNetworkIsAskedFromTheStartOfTheNextRun();

private:
    void showProgram();
    RobotNetworksForm *openRobotNetworksDialog();

    QString m_linkRobot;
    QString m_routedA;
    QString m_routedB;
    QString m_routedNetwork;  // "10.X.1.0/24"
    std::unique_ptr<QTemporaryFile> m_config;
    std::unique_ptr<RobotSim> m_sim;
    std::unique_ptr<AppFrame> m_frame;
    std::unique_ptr<ProgramWiring> m_wiring;
    HomeScreen *m_home = nullptr;
};

void TestRobotNetworksRouted::initTestCase()
{
    KESTROVA_SKIP_OUTSIDE_NAMESPACES();
    if (qEnvironmentVariable("DISPLAY").isEmpty())
        QSKIP("no display: run ctest under xvfb-run");
    QVERIFY2(!NetnsRun::routerNamespace().isEmpty(), "run through scripts/netns.sh --router");
    QVERIFY2(!DiscoveryTest::robotSimPath().isEmpty(), "KESTROVA_ROBOT_SIM is not set");
    const QStringList routed = NetnsRun::robotAddresses();
    const QStringList link = NetnsRun::linkRobotAddresses();
    QCOMPARE(routed.size(), 2);
    QCOMPARE(link.size(), 1);
    m_routedA = routed.at(0);
    m_routedB = routed.at(1);
    m_linkRobot = link.at(0);
    m_routedNetwork = m_routedA.section(u'.', 0, 2) + u".0/24"_s;

    m_config = std::make_unique<QTemporaryFile>();
    QVERIFY(m_config->open());
    m_config->write(uR"({"robots": [
        {"address": "%1", "name": "On The Link", "version": "7.6.0", "status": "connectable"},
        {"address": "%2", "name": "Behind Router A", "version": "7.6.0", "status": "occupied"},
        {"address": "%3", "name": "Behind Router B", "version": "7.5.1", "linked": false}]})"_s
                        .arg(m_linkRobot, m_routedA, m_routedB)
                        .toUtf8());
    m_config->flush();
    m_sim = std::make_unique<RobotSim>(
        QStringList{u"--config"_s, m_config->fileName(), u"--no-web"_s, u"--verbose"_s}, NetnsRun::robotsNamespace());
    QString why;
    QVERIFY2(m_sim->waitUntilReady(&why), qPrintable(why));
    Theme::apply(*qApp);
    S::load(english);
}

void TestRobotNetworksRouted::cleanup()
{
    m_frame.reset();
    m_wiring.reset();
    m_home = nullptr;
}

void TestRobotNetworksRouted::showProgram()
{
    m_frame = std::make_unique<AppFrame>();
    m_frame->resize(1100, 700);
    // Everything as the program has it.
    m_wiring = std::make_unique<ProgramWiring>(m_frame->pageStack(), ProgramCollaborators{});
    m_home = m_wiring->showHomeScreen();
    m_frame->show();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
}

// Opens the dialog as the user does: the "more" menu's "Robot Networks".
RobotNetworksForm *TestRobotNetworksRouted::openRobotNetworksDialog()
{
    QTest::mouseClick(m_home->bottomBar()->moreButton(), Qt::LeftButton);
    QMenu *menu = m_home->bottomBar()->moreMenu();
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000))
        return nullptr;
    QAction *entry = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->data().toString() == u"robot_networks")
            entry = action;
    }
    if (!entry || entry->text() != u"Robot Networks"_s)
        return nullptr;
    menu->setActiveAction(entry);
    QTest::keyClick(menu, Qt::Key_Return);
    RobotNetworksForm *form = nullptr;
    (void)QTest::qWaitFor([&] {
        for (auto *dialog : m_home->findChildren<RoundedDialog *>(u"robotNetworksDialog"_s)) {
            if (dialog->isVisible())
                form = dialog->findChild<RobotNetworksForm *>();
        }
        return form != nullptr;
    }, 2000);
    return form;
}

void TestRobotNetworksRouted::robotsBehindTheRouterOnceTheirNetworkIsStored()
{
    showProgram();
    RobotTableModel *model = m_home->tableModel();

    // Broadcast finds the robot on the link (first probe 2 s after the start) ...
    QTRY_VERIFY_WITH_TIMEOUT(row(model, m_linkRobot).has_value(), 8000);
    // ... and, two more periods later, still not those behind the router.
    QTest::qWait(2 * 2000 + 500);
    QCOMPARE(model->rowCount(), 1);
    QVERIFY(!row(model, m_routedA) && !row(model, m_routedB));

    RobotNetworksForm *form = openRobotNetworksDialog();
    QVERIFY(form);
    // The keyboard is in the field (once the dialog's window is active).
    QCOMPARE(form->window()->focusWidget(), form->field());
    QTest::keyClicks(form->field(), m_routedNetwork);
    QElapsedTimer sinceStored;
    sinceStored.start();
    QTest::keyClick(form->field(), Qt::Key_Return);  // the Add button
    QCOMPARE(form->errorText(), QString());
    QCOMPARE(form->field()->text(), QString());
    QCOMPARE(m_wiring->robotNetworks().networks().size(), 1);
    QCOMPARE(Preferences::instance().getStringList(RobotNetworkStore::storageKey), QStringList{m_routedNetwork});

    // Within two probe periods, with their real status.
    QTRY_VERIFY_WITH_TIMEOUT(row(model, m_routedA) && row(model, m_routedB), twoPeriods);
    QVERIFY2(sinceStored.elapsed() <= twoPeriods, qPrintable(QString::number(sinceStored.elapsed())));
    QVERIFY(row(model, m_routedA)->isEqual(
        RobotDevice(u"Behind Router A"_s, m_routedA, u"7.6.0"_s, RobotStatus::occupied)));
    QVERIFY(row(model, m_routedB)->isEqual(
        RobotDevice(u"Behind Router B"_s, m_routedB, u"7.5.1"_s, RobotStatus::connectable)));
    QCOMPARE(logged(u"保存机器人网络: "_s + m_routedNetwork, u"info"_s), 1);

    // A network the computer has no route to: said once, not at every sweep.
    QTest::keyClicks(form->field(), u"192.0.2.0/28"_s);
    QTest::mouseClick(form->addButton(), Qt::LeftButton);
    QTRY_COMPARE(logged(u"发送搜索请求失败: 192.0.2.0/28 "_s, u"warning"_s), 1);

    // They stay listed, period after period.
    QTest::qWait(3 * 2000);
    QVERIFY(row(model, m_routedA) && row(model, m_routedB) && row(model, m_linkRobot));
    QCOMPARE(logged(u"设备离线: "_s), 0);
    QCOMPARE(logged(u"发送搜索请求失败: 192.0.2.0/28 "_s, u"warning"_s), 1);

    // What arrived, as the robots saw it.
    const QString output = m_sim->output();
    const QRegularExpression probeLine(u"probe from \\S+ to (\\S+) reaches (\\d+) robot\\(s\\), ttl (-?\\d+)"_s);
    int broadcasts = 0, unicasts = 0;
    for (auto it = probeLine.globalMatch(output); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString to = match.captured(1);
        const int ttl = match.captured(3).toInt();
        if (to.endsWith(u".255"_s)) {
            ++broadcasts;
            // On the link only: nothing behind the router heard it.
            QCOMPARE(to, m_linkRobot.section(u'.', 0, 2) + u".255"_s);
            QCOMPARE(ttl, 1);
        } else if (to == m_routedA || to == m_routedB) {
            ++unicasts;
            QCOMPARE(ttl, 63);  // 64, less the one router it crossed
        } else {
            // The rest of the routed network is asked too; nobody is there.
            QVERIFY2(to.startsWith(m_routedA.section(u'.', 0, 2) + u'.'), qPrintable(to));
        }
    }
    QVERIFY(broadcasts >= 4);
    QVERIFY(unicasts >= 6);

    // Removed: the robots behind the router age out as usual (5 to 7 s);
    // the one on the link stays.
    QCOMPARE(form->findChildren<QWidget *>(u"robotNetworkRow"_s).size(), 2);
    QTest::mouseClick(form->findChildren<IconButton *>(u"robotNetworkRemove"_s).first(), Qt::LeftButton);
    QCOMPARE(m_wiring->robotNetworks().networks().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!row(model, m_routedA) && !row(model, m_routedB), 10000);
    QVERIFY(row(model, m_linkRobot));
    QCOMPARE(logged(u"设备离线: "_s + m_routedA, u"info"_s), 1);
    QCOMPARE(logged(u"设备离线: "_s + m_routedB, u"info"_s), 1);
    // The network that cannot be reached was not reported again for the change.
    QCOMPARE(logged(u"发送搜索请求失败: 192.0.2.0/28 "_s, u"warning"_s), 1);

    // The list as stored: the unreachable network alone. Close.
    QCOMPARE(Preferences::instance().getStringList(RobotNetworkStore::storageKey), QStringList{u"192.0.2.0/28"_s});
    QTest::keyClick(form->field(), Qt::Key_Escape);
    QTRY_VERIFY(m_home->findChildren<RoundedDialog *>(u"robotNetworksDialog"_s).isEmpty()
                || !m_home->findChild<RoundedDialog *>(u"robotNetworksDialog"_s)->isVisible());
}

// Stored in one run, asked from the first probe period of the next.
void TestRobotNetworksRouted::aStoredNetworkIsAskedFromTheStartOfTheNextRun()
{
    Preferences::instance().setStringList(RobotNetworkStore::storageKey, {m_routedNetwork});
    Preferences::instance().waitForWrites();
    Preferences::instance().reload();
    QElapsedTimer sinceStart;
    sinceStart.start();
    showProgram();
    QTRY_VERIFY_WITH_TIMEOUT(row(m_home->tableModel(), m_routedA) && row(m_home->tableModel(), m_routedB), 8000);
    // The first probe tick comes 2 s after the start; its sweep takes 1.8 s.
    QVERIFY2(sinceStart.elapsed() <= 2000 + twoPeriods, qPrintable(QString::number(sinceStart.elapsed())));
    QCOMPARE(m_wiring->robotNetworks().networks().size(), 1);
}

KESTROVA_GUI_TEST_MAIN(TestRobotNetworksRouted)
#include "tst_robot_networks_routed.moc"
