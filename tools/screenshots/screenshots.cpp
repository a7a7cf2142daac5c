// Renders the start-up screen, the home screen (with simulated robots,
// sorted, with a message bar, empty), the robot-not-found dialog, the "more"
// menu, and the help, about and licence pages, in English and in Chinese,
// to PNG files:
//
//     xvfb-run -a -s "-screen 0 1920x1080x24" build/tools/screenshots/kestrova_screenshots docs/screenshots
//
// The robots are the project's simulated controller (robot-sim) answering on
// the loopback network (127.0.0.x); the client is told to probe only there.
// Runs in a temporary home, so the user's preferences and logs stay as they
// are.

#include "app_version.h"
#include "core/device/device_manager.h"
#include "core/logger/logger_manager.h"
#include "gui/cobots.h"
#include "gui/pages/help/help_page.h"
#include "gui/pages/about/about_page.h"
#include "gui/pages/home/empty_robot_list.h"
#include "gui/pages/home/header_cell.h"
#include "gui/pages/home/home_bottom_bar.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/home/robot_table_model.h"
#include "gui/pages/home/robot_table_view.h"
#include "gui/pages/licenses/license_page.h"
#include "gui/pages/log_viewer/log_viewer_page.h"
#include "core/logviewer/log_viewer_state.h"
#include "gui/theme.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "support/loopback_robots.h"
#include "support/test_main.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QListView>
#include <QScrollBar>
#include <QAbstractItemModel>
#include <QScreen>
#include <QTest>
#include <QUdpSocket>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int robotCount = 8;

quint16 freeLoopbackPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(u"127.0.0.255"_s), 0);
    return probe.localPort();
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

HomeScreen *homeOf(Cobots &root)
{
    return qobject_cast<HomeScreen *>(root.pageStack()->top());
}

bool render(const QString &folder, const AppLocale &locale, quint16 robotsPort)
{
    Shooter shooter(folder, locale.languageCode);
    DiscoveryOptions options = LoopbackRobots::optionsFor(robotsPort);
    HomeScreen::setDiscoveryOptionsForTesting(&options);

    Cobots root(locale);
    root.move(0, 0);
    root.resize(1280, 800);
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

    // A click on an occupied robot: its message bar.
    RobotTableModel *model = home->tableModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->device(row).status() == RobotStatus::occupied) {
            click(home->tableView()->viewport(), home->tableView()->cellRect(row, 0).center());
            break;
        }
    }
    ok &= shooter.shoot(root, u"home-occupied-message"_s);
    QTest::qWait(HomeScreen::messageMsecs + 100);

    click(home->bottomBar()->moreButton());
    ok &= QTest::qWaitFor([&] { return home->bottomBar()->moreMenu()->isVisible(); }, 2000);
    ok &= shooter.shoot(root, u"more-menu"_s);
    home->bottomBar()->moreMenu()->close();

    click(home->bottomBar()->helpButton());
    auto *help = qobject_cast<HelpPage *>(root.pageStack()->top());
    ok &= QTest::qWaitFor([&] { return help && !help->logDirectoryPath().isEmpty(); }, 5000);
    ok &= shooter.shoot(root, u"help"_s);
    root.pageStack()->pop();

    click(home->bottomBar()->aboutButton());
    auto *about = qobject_cast<AboutPage *>(root.pageStack()->top());
    ok &= QTest::qWaitFor([&] { return about && about->versionLine().contains(u'v'); }, 5000);
    ok &= shooter.shoot(root, u"about"_s);
    root.pageStack()->pop();

    click(home->bottomBar()->moreButton());
    ok &= QTest::qWaitFor([&] { return home->bottomBar()->moreMenu()->isVisible(); }, 2000);
    home->bottomBar()->moreMenu()->actions().first()->trigger();
    home->bottomBar()->moreMenu()->close();
    ok &= QTest::qWaitFor([&] { return qobject_cast<LicensePage *>(root.pageStack()->top()) != nullptr; }, 5000);
    ok &= shooter.shoot(root, u"licenses"_s);
    root.pageStack()->pop();

    // The log viewer from the "more" menu, on the run's own log with two
    // older daily files beside it, scrolled up a little.
    addOlderLogFiles();
    click(home->bottomBar()->moreButton());
    ok &= QTest::qWaitFor([&] { return home->bottomBar()->moreMenu()->isVisible(); }, 2000);
    home->bottomBar()->moreMenu()->actions().at(1)->trigger();
    home->bottomBar()->moreMenu()->close();
    auto *logViewer = qobject_cast<LogViewerPage *>(root.pageStack()->top());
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
    root.pageStack()->pop();

    // No robot answers on another port: the empty table and its help.
    const DiscoveryOptions silent = LoopbackRobots::optionsFor(freeLoopbackPort());
    HomeScreen::setDiscoveryOptionsForTesting(&silent);
    root.pageStack()->replace(new HomeScreen([&root] { root.toggleLanguage(); }));
    home = homeOf(root);
    ok &= QTest::qWaitFor([&] { return home->emptyState()->isVisible(); }, 2000);
    ok &= shooter.shoot(root, u"home-empty"_s);
    click(home->emptyState()->clickArea());
    QDialog *dialog = nullptr;
    ok &= QTest::qWaitFor([&] { return (dialog = root.findChild<QDialog *>()) && dialog->isVisible(); }, 2000);
    ok &= shooter.shoot(root, u"robot-not-found"_s);
    if (dialog)
        dialog->accept();

    HomeScreen::setDiscoveryOptionsForTesting(nullptr);
    root.close();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::setUpTemporaryHome();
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
        LoggerManager().initLogger().waitForFinished();
        Theme::apply(app);

        const quint16 port = freeLoopbackPort();
        QProcess robots;
        robots.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        robots.start(QStringLiteral(KESTROVA_ROBOT_SIM),
                     {u"--listen"_s, u"127.0.0.255"_s, u"--port"_s, QString::number(port), u"--config"_s,
                      QStringLiteral(KESTROVA_SCREENSHOT_ROBOTS)});
        if (!robots.waitForStarted()) {
            std::fprintf(stderr, "screenshots: cannot start robot-sim\n");
            return 1;
        }
        for (const AppLocale &locale : {AppLocale{u"en"_s, std::nullopt, u"US"_s}, AppLocale{u"zh"_s, std::nullopt, u"CN"_s}}) {
            if (!render(folder, locale, port))
                status = 1;
        }
        robots.terminate();
        robots.waitForFinished();
        LoggerManager().flush();
    }
    TestSupport::tearDownTemporaryHome();
    return status;
}
