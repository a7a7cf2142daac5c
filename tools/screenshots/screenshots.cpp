// Renders the start-up screen, the home screen (with simulated robots,
// sorted, with a message bar, a robot's menu, empty), the connection
// confirmation, the manual-connection dialog (with its message for an
// invalid address), the connection history, the robot-not-found dialog, the
// "more" menu, the robot-networks dialog, the table narrowed by its search
// (and hiding every robot), the help, about and licence pages, the log viewer (and its
// export's message), and the robot page (the simulated controller's demo
// interface, its settings, asking its user in the program's dialog, with a
// backup's progress and the message bars of a saved and a failed download,
// while loading), in English and in Chinese, to PNG files:
//
//     xvfb-run -a -s "-screen 0 1920x1080x24" build/tools/screenshots/kestrova_screenshots docs/screenshots
//
// The robots are the project's simulated controller (robot-sim) answering on
// the loopback network (127.0.0.x); the client is told to probe only there.
// The robot page is the simulated controller's web interface (its demo
// pages), served by this process on a free port of 127.0.0.21 and reached
// through the manual-connection dialog with that port; its presence channel is pointed
// at a free loopback port where no broker listens. Runs in a temporary home,
// so the user's preferences, logs, downloads and documents stay as they are.

#include "app_version.h"
#include "core/device/device_manager.h"
#include "core/device/robot_network_store.h"
#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/presence/mqtt_manager.h"
#include "core/settings/window_placement.h"
#include "gui/main_window.h"
#include "gui/dialog/robot_networks_dialog.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/pages/help/help_page.h"
#include "gui/pages/about/about_page.h"
#include "gui/pages/home/empty_robot_list.h"
#include "gui/pages/home/header_cell.h"
#include "gui/pages/home/home_bottom_bar.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/home/robot_filter_model.h"
#include "gui/pages/home/robot_search_field.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/pages/home/robot_table_view.h"
#include "gui/pages/licenses/license_page.h"
#include "gui/program_wiring.h"
#include "gui/pages/log_viewer/log_viewer_page.h"
#include "gui/pages/webview/download_progress_bar.h"
#include "gui/pages/webview/loading_overlay.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/pages/webview/webview_pages.h"
#include "core/log_viewer/log_viewer_state.h"
#include "gui/theme.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "demo_pages.h"
#include "web_interface.h"
#include "gui/pages/tabs/robot_tabs.h"
#include "gui/program_wiring.h"
#include "gui/support/shown_page.h"
#include "support/loopback_robots.h"
#include "support/test_main.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QListView>
#include <QScrollBar>
#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QTcpServer>
#include <QTimer>
#include <QScreen>
#include <QTest>
#include <QUdpSocket>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int robotCount = 8;

quint16 freeLoopbackPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(u"127.0.0.255"_s), 0);
    return probe.localPort();
}

// A TCP port of 127.0.0.1 that nothing listens on (for the presence channel).
quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Two earlier days' files in the log directory, once per run.
void addOlderLogFiles()
{
    const QString folder = LoggerManager().getLogDirectoryPath().result();
    for (int daysAgo : {1, 2}) {
        const QDateTime day = QDateTime::currentDateTime().addDays(-daysAgo);
        QFile file(folder + u'/' + day.toString(u"yyyyMMdd"_s) + u".log"_s);
        if (file.exists() || !file.open(QIODevice::WriteOnly))
            continue;
        file.write(("#0   LoggerManager.info (src/core/device/device_manager.cpp:212)\n"
                    + day.toString(u"yyyy-MM-dd 09:15:02.047"_s).toUtf8() + "\n💡 设备离线: 192.168.1.20\n"));
        file.flush();
        file.setFileTime(day, QFileDevice::FileModificationTime);
    }
}

class Shooter
{
public:
    Shooter(QString folder, QString language)
        : m_folder(std::move(folder))
        , m_language(std::move(language))
    {
    }

    // The window as it is on the screen, popups and dialogs over it included.
    const QString &language() const { return m_language; }

    bool shoot(const QWidget &window, const QString &name)
    {
        QTest::qWait(150);  // let animations and queued repaints settle
        const QRect area = window.frameGeometry();
        const QPixmap pixmap =
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        const QString path = QDir(m_folder).filePath(name + u'-' + m_language + u".png"_s);
        if (!pixmap.save(path)) {
            std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    }

private:
    QString m_folder;
    QString m_language;
};

void click(QWidget *widget, QPoint at = QPoint())
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

HomeScreen *homeOf(MainWindow &root)
{
    return qobject_cast<HomeScreen *>(shownPage(root.pageStack()));
}

// Waits for the message bar at the bottom of the window to show a bar for
// which `wanted` holds.
bool waitForBar(const QWidget &window, const std::function<bool(const SnackBar &)> &wanted)
{
    const SnackBarHost *host = SnackBarHost::of(&window);
    return host && QTest::qWaitFor([&] { return host->isShowing() && wanted(host->currentBar()); }, 15000);
}

// Waits until no message bar is left, so that the next picture shows none.
bool waitForNoBar(const QWidget &window)
{
    const SnackBarHost *host = SnackBarHost::of(&window);
    return host && QTest::qWaitFor([&] { return !host->isShowing() && host->pendingCount() == 0; }, 15000);
}

bool isActionBar(const SnackBar &bar)
{
    return !bar.actionText.isEmpty();
}

// The robot page, reached as a user reaches it by a typed address with a
// port: the simulated controller's demo interface, its joints moving; its
// settings page; its question before a motion in the program's own dialog;
// its backup under way and saved; a download that fails; and loading a
// page. Leaves it again with Back to List.
bool shootRobotPage(MainWindow &root, HomeScreen *home, Shooter &shooter, WebInterface &robot, WebInterface &second)
{
    bool ok = true;
    click(home->bottomBar()->manualConnectionButton());
    QDialog *manual = nullptr;
    ok &= QTest::qWaitFor([&] {
        manual = root.findChild<QDialog *>(u"manualConnectDialog"_s);
        return manual && manual->isVisible();
    }, 2000);
    if (!manual)
        return false;
    auto *field = manual->findChild<QLineEdit *>(u"ipAddressField"_s);
    // What was typed last time goes, as the user would remove it.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, u"127.0.0.21:%1"_s.arg(robot.port()));
    QTest::keyClick(field, Qt::Key_Return);

    WebViewPage *page = nullptr;
    const auto loaded = [&] {
        page = qobject_cast<WebViewPage *>(shownPage(root.pageStack()));
        return page && page->isPageLoaded();
    };
    if (!QTest::qWaitFor(loaded, 20000)) {
        std::fprintf(stderr, "screenshots: the robot page did not load\n");
        return false;
    }
    const auto run = [&](const QString &script) { page->webPage()->runJavaScript(script); };
    // Its event stream open and a few cycles of the program shown.
    QTest::qWait(2500);
    ok &= shooter.shoot(root, u"robot-page"_s);

    run(u"document.getElementById('tabSettings').click();"_s);
    QTest::qWait(1500);
    ok &= shooter.shoot(root, u"robot-page-settings"_s);
    run(u"document.getElementById('tabOverview').click();"_s);
    QTest::qWait(500);  // drawn before the question holds the page

    // The question before a motion; the dialog waits in its own event loop,
    // so it is taken and answered from inside it.
    auto asked = std::make_shared<std::optional<bool>>();
    const QMetaObject::Connection asking =
        QObject::connect(page->webPage(), &RobotWebPage::pageDialogOpened, page, [&root, &shooter, page, asked] {
            QTimer::singleShot(400, page, [&root, &shooter, asked] {
                auto *dialog = root.findChild<QDialog *>(u"pageDialog"_s);
                bool shot = dialog && dialog->objectName() == u"pageDialog";
                shot &= shooter.shoot(root, u"page-dialog"_s);
                if (dialog)
                    dialog->reject();
                *asked = shot;
            });
        });
    run(u"document.getElementById('homeButton').click();"_s);
    ok &= QTest::qWaitFor([&] { return asked->has_value(); }, 20000) && asked->value();
    QObject::disconnect(asking);

    // The backup, which the controller packs for a few seconds: its
    // progress in the title bar, then the bar naming the saved file.
    run(u"document.getElementById('backupLink').click();"_s);
    ok &= QTest::qWaitFor([&] { return page->downloadProgress()->isVisible(); }, 5000);
    QTest::qWait(700);
    ok &= shooter.shoot(root, u"robot-page-download-progress"_s);
    ok &= waitForBar(root, isActionBar);
    ok &= shooter.shoot(root, u"robot-page-download"_s);
    ok &= waitForNoBar(root);

    // A link to a file the robot does not have.
    run(u"const missing = document.createElement('a');"
        "missing.href = '/dl/missing/weld-program.path';"
        "missing.download = 'weld-program.path';"
        "document.body.appendChild(missing); missing.click();"_s);
    ok &= waitForBar(root, [](const SnackBar &bar) { return bar.icon == u"error"; });
    ok &= shooter.shoot(root, u"robot-page-download-error"_s);
    ok &= waitForNoBar(root);

    // A page of the interface that does not finish loading.
    run(u"location.href = '/never';"_s);
    ok &= QTest::qWaitFor([&] { return !page->isPageLoaded() && page->overlay()->isVisible(); }, 5000);
    QTest::qWait(1000);
    ok &= shooter.shoot(root, u"robot-page-loading"_s);

    // A second robot open beside the first, each in its tab; then the list
    // with both still open.
    run(u"location.href = '/?lang=%1';"_s.arg(shooter.language()));
    ok &= QTest::qWaitFor([&] { return page->isPageLoaded(); }, 20000);
    root.wiring()->openConnectionPage(u"127.0.0.26:%1"_s.arg(second.port()), u"7.6.0"_s, u"Lab Cobot 06"_s);
    WebViewPage *secondPage = nullptr;
    ok &= QTest::qWaitFor([&] {
        secondPage = qobject_cast<WebViewPage *>(shownPage(root.pageStack()));
        return secondPage && secondPage != page && secondPage->isPageLoaded();
    }, 20000);
    QTest::qWait(2500);
    ok &= shooter.shoot(root, u"robot-tabs"_s);
    root.wiring()->tabs()->showList();
    ok &= QTest::qWaitFor([&] { return homeOf(root) == home; }, 5000);
    QTest::qWait(300);
    ok &= shooter.shoot(root, u"robot-tabs-list"_s);

    for (const QString &key : root.wiring()->tabs()->robotKeys())
        Q_EMIT root.wiring()->tabs()->closeRequested(key);
    ok &= QTest::qWaitFor([&] { return root.wiring()->tabs()->robotCount() == 0 && homeOf(root) == home; }, 5000);
    ok &= waitForNoBar(root);
    return ok;
}

bool render(const QString &folder, const AppLocale &locale, quint16 robotsPort, WebInterface &robot,
            WebInterface &second)
{
    Shooter shooter(folder, locale.languageCode);
    ProgramCollaborators collaborators;
    collaborators.discovery = LoopbackRobots::optionsFor(robotsPort);
    collaborators.connectionPages = webViewPages();
    // No broker answers: the pages are shown without a presence channel.
    collaborators.presence = MqttManager::factory(freeTcpPort());

    MainWindow root(locale, collaborators);
    // At the top left, as large as the program opens where there is room,
    // and as large as fits where there is not (a scaled screen).
    root.setGeometry(QRect(QPoint(0, 0), WindowFit::preferredSize.boundedTo(root.screen()->availableGeometry().size())));
    root.show();
    if (!QTest::qWaitForWindowExposed(&root))
        return false;
    bool ok = shooter.shoot(root, u"splash"_s);

    if (!QTest::qWaitFor([&] { return homeOf(root) && homeOf(root)->tableModel()->rowCount() == robotCount; }, 10000)) {
        std::fprintf(stderr, "screenshots: the simulated robots did not appear\n");
        return false;
    }
    HomeScreen *home = homeOf(root);
    ok &= shooter.shoot(root, u"home"_s);

    click(home->headerCell(u"ip"_s));
    ok &= shooter.shoot(root, u"home-sorted-by-address"_s);

    // The keyboard's marks: a column title and a button of the bottom bar,
    // reached with Tab.
    root.activateWindow();
    home->headerCell(u"status"_s)->setFocus(Qt::TabFocusReason);
    ok &= shooter.shoot(root, u"home-keyboard-title"_s);
    home->bottomBar()->historyButton()->setFocus(Qt::TabFocusReason);
    ok &= shooter.shoot(root, u"home-keyboard-button"_s);
    home->tableView()->setFocus(Qt::TabFocusReason);

    // A click on an occupied robot: its message bar.
    RobotTableModel *model = home->tableModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->device(row).status() == RobotStatus::occupied) {
            click(home->tableView()->viewport(), home->tableView()->cellRect(row, 0).center());
            break;
        }
    }
    ok &= shooter.shoot(root, u"home-occupied-message"_s);
    QTest::qWait(ProgramWiring::robotMessageMsecs + 100);

    // A right click on a robot: its menu.
    {
        QWidget *viewport = home->tableView()->viewport();
        const QPoint at = home->tableView()->cellRect(0, 0).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &event);
        QMenu *menu = nullptr;
        ok &= QTest::qWaitFor([&] {
            menu = root.findChild<QMenu *>(u"robotRowMenu"_s);
            return menu && menu->isVisible();
        }, 2000);
        ok &= shooter.shoot(root, u"robot-menu"_s);
        if (menu)
            menu->close();
    }

    // The three connection dialogs.
    const auto openDialog = [&root](const QString &name) {
        QDialog *open = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QDialog *candidate : root.findChildren<QDialog *>(name)) {
                if (candidate->isVisible())
                    open = candidate;
            }
            return open != nullptr;
        }, 2000);
        return open;
    };
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->device(row).status() == RobotStatus::connectable) {
            click(home->tableView()->viewport(), home->tableView()->cellRect(row, 0).center());
            break;
        }
    }
    if (QDialog *connect = openDialog(u"connectDialog"_s)) {
        ok &= shooter.shoot(root, u"connect-dialog"_s);
        connect->reject();
    } else {
        ok = false;
    }
    click(home->bottomBar()->manualConnectionButton());
    if (QDialog *manual = openDialog(u"manualConnectDialog"_s)) {
        auto *field = manual->findChild<QLineEdit *>(u"ipAddressField"_s);
        QTest::keyClicks(field, u"192.168.1.256"_s);
        QTest::keyClick(field, Qt::Key_Return);
        ok &= shooter.shoot(root, u"manual-connection"_s);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        manual->reject();
    } else {
        ok = false;
    }
    root.wiring()->history().clear();
    for (const auto &[name, ip] : {std::pair{u"Assembly Arm 01"_s, u"127.0.0.21"_s},
                                   {u"Lab Cobot 06"_s, u"127.0.0.26"_s},
                                   {S::current().manualDevice(), u"192.168.10.30:8080"_s}})
        root.wiring()->addToHistory(RobotDevice(name, ip, RobotDevice::unknownVersion, RobotStatus::connectable));
    click(home->bottomBar()->historyButton());
    if (QDialog *history = openDialog(u"historyDialog"_s)) {
        ok &= shooter.shoot(root, u"history"_s);
        history->reject();
    } else {
        ok = false;
    }

    click(home->bottomBar()->moreButton());
    ok &= QTest::qWaitFor([&] { return home->bottomBar()->moreMenu()->isVisible(); }, 2000);
    ok &= shooter.shoot(root, u"more-menu"_s);
    home->bottomBar()->moreMenu()->close();

    // The robot-networks dialog with three networks and the message for a
    // fourth that overlaps one of them. Its store is one of its own, tied to
    // no discovery service and emptied afterwards: this run probes loopback
    // only, never the example networks.
    {
        RobotNetworkStore examples;
        RoundedDialog *networks = showRobotNetworksDialog(home, &examples);
        auto *form = networks->findChild<RobotNetworksForm *>();
        for (const QString &text : {u"10.20.0.0/22"_s, u"10.30.5.10-10.30.5.90"_s, u"192.168.50.7"_s}) {
            form->field()->setText(text);
            form->submit();
        }
        QTest::keyClicks(form->field(), u"10.20.2.0/24"_s);
        click(form->addButton());
        ok &= examples.networks().size() == 3 && !form->errorText().isEmpty();
        QTest::qWait(200);
        ok &= shooter.shoot(root, u"robot-networks"_s);
        networks->reject();
        while (!examples.networks().isEmpty())
            examples.remove(0);
        examples.lastWrite().waitForFinished();
    }

    // The table narrowed by its search, then hiding every robot. The text is
    // put in as an input method commits it: QTest types ASCII keys only.
    home->searchField()->setFocus();
    home->searchField()->insert(locale.languageCode == u"zh" ? u"机械臂"_s : u"arm"_s);
    ok &= home->filterModel()->rowCount() > 0 && home->filterModel()->rowCount() < robotCount;
    ok &= shooter.shoot(root, u"home-filter"_s);
    home->searchField()->clear();
    home->searchField()->insert(locale.languageCode == u"zh" ? u"喷涂"_s : u"paint"_s);
    ok &= home->emptyState()->isVisible();
    ok &= shooter.shoot(root, u"home-filter-empty"_s);
    home->searchField()->clear();

    click(home->bottomBar()->helpButton());
    auto *help = qobject_cast<HelpPage *>(shownPage(root.pageStack()));
    ok &= QTest::qWaitFor([&] { return help && !help->logDirectoryPath().isEmpty(); }, 5000);
    ok &= shooter.shoot(root, u"help"_s);
    root.pageStack()->pop();

    click(home->bottomBar()->aboutButton());
    auto *about = qobject_cast<AboutPage *>(shownPage(root.pageStack()));
    ok &= QTest::qWaitFor([&] { return about && about->versionLine().contains(u'v'); }, 5000);
    ok &= shooter.shoot(root, u"about"_s);
    root.pageStack()->pop();

    click(home->bottomBar()->moreButton());
    ok &= QTest::qWaitFor([&] { return home->bottomBar()->moreMenu()->isVisible(); }, 2000);
    home->actions().licenses->trigger();
    home->bottomBar()->moreMenu()->close();
    ok &= QTest::qWaitFor([&] { return qobject_cast<LicensePage *>(shownPage(root.pageStack())) != nullptr; }, 5000);
    ok &= shooter.shoot(root, u"licenses"_s);
    root.pageStack()->pop();

    // The log viewer from the "more" menu, on the run's own log with two
    // older daily files beside it, scrolled up a little.
    addOlderLogFiles();
    click(home->bottomBar()->moreButton());
    ok &= QTest::qWaitFor([&] { return home->bottomBar()->moreMenu()->isVisible(); }, 2000);
    home->actions().logViewer->trigger();
    home->bottomBar()->moreMenu()->close();
    auto *logViewer = qobject_cast<LogViewerPage *>(shownPage(root.pageStack()));
    // Once the scroll to the end after the load is over.
    ok &= QTest::qWaitFor([&] {
        if (!logViewer || logViewer->state()->isLoading())
            return false;
        const QScrollBar *bar = logViewer->lineView()->verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    }, 5000);
    if (logViewer) {
        QTest::qWait(LogViewerPage::scrollDurationMsecs + 100);
        QScrollBar *bar = logViewer->lineView()->verticalScrollBar();
        bar->setValue(bar->maximum() - 160);
        ok &= QTest::qWaitFor([&] { return logViewer->showsJumpToEndButton(); }, 2000);
    }
    ok &= shooter.shoot(root, u"log-viewer"_s);
    // The export into the documents folder, and its message.
    if (logViewer) {
        click(logViewer->downloadButton());
        ok &= waitForBar(root, isActionBar);
        ok &= shooter.shoot(root, u"log-viewer-export"_s);
    }
    root.pageStack()->pop();
    ok &= waitForNoBar(root);

    ok &= shootRobotPage(root, home, shooter, robot, second);

    // No robot answers on another port: the empty table and its help.
    ProgramCollaborators silent = collaborators;
    silent.discovery = LoopbackRobots::optionsFor(freeLoopbackPort());
    ProgramWiring silentWiring(root.pageStack(), silent);
    home = silentWiring.showHomeScreen();
    ok &= QTest::qWaitFor([&] { return home->emptyState()->isVisible(); }, 2000);
    ok &= shooter.shoot(root, u"home-empty"_s);
    click(home->emptyState()->clickArea());
    QDialog *dialog = nullptr;
    ok &= QTest::qWaitFor([&] { return (dialog = root.findChild<QDialog *>()) && dialog->isVisible(); }, 2000);
    ok &= shooter.shoot(root, u"robot-not-found"_s);
    if (dialog)
        dialog->accept();

    root.close();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    // The user's Downloads and Documents folders exist, as on a desktop.
    const QString home = TestSupport::setUpTemporaryHome();
    QDir(home).mkpath(u"Downloads"_s);
    QDir(home).mkpath(u"Documents"_s);
    int status = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral(KESTROVA_COMPANY_NAME));
        QCoreApplication::setApplicationName(QStringLiteral(KESTROVA_APP_NAME));
        if (argc != 2) {
            std::fprintf(stderr, "usage: kestrova_screenshots <output folder>\n");
            return 2;
        }
        const QString folder = QString::fromLocal8Bit(argv[1]);
        QDir().mkpath(folder);
        LoggerManager().reopenDayFile();
        Theme::apply(app);

        const quint16 port = freeLoopbackPort();
        QProcess robots;
        robots.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        robots.start(QStringLiteral(KESTROVA_ROBOT_SIM),
                     {u"--listen"_s, u"127.0.0.255"_s, u"--port"_s, QString::number(port), u"--no-web"_s,
                      u"--config"_s, QStringLiteral(KESTROVA_SCREENSHOT_ROBOTS)});
        if (!robots.waitForStarted()) {
            std::fprintf(stderr, "screenshots: cannot start robot-sim\n");
            return 1;
        }
        // The first robot's web interface, the demo one, on free ports of
        // its address.
        WebInterface robot;
        robot.setPageSet(WebInterface::PageSet::demo);
        robot.demoPages().setRobots({{u"127.0.0.21"_s, DemoRobotInfo{u"Assembly Arm 01"_s, u"7.6.0"_s, std::nullopt}}});
        QString error;
        if (!robot.listen(QHostAddress(u"127.0.0.21"_s), 0, 0, &error)) {
            std::fprintf(stderr, "screenshots: %s\n", qPrintable(error));
            status = 1;
        }
        // A second robot open beside it, in a tab of its own.
        WebInterface second;
        second.setPageSet(WebInterface::PageSet::demo);
        second.demoPages().setRobots({{u"127.0.0.26"_s, DemoRobotInfo{u"Lab Cobot 06"_s, u"7.6.0"_s, std::nullopt}}});
        if (!second.listen(QHostAddress(u"127.0.0.26"_s), 0, 0, &error)) {
            std::fprintf(stderr, "screenshots: %s\n", qPrintable(error));
            status = 1;
        }
        for (const AppLocale &locale : {AppLocale{u"en"_s, std::nullopt, u"US"_s}, AppLocale{u"zh"_s, std::nullopt, u"CN"_s}}) {
            if (status == 0 && !render(folder, locale, port, robot, second))
                status = 1;
        }
        robots.terminate();
        robots.waitForFinished();
        LoggerManager().flush();
    }
    TestSupport::tearDownTemporaryHome();
    return status;
}
