// open-robot-page: opens the connection page for a robot address, in the
// application's own window, for developers until robots are opened from the
// robot list. Not part of the program.
//
//   open-robot-page [--version V] URL     the robot interface at URL
//   open-robot-page [--version V] --sim   the simulated robot's web interface,
//                                         served by this process on loopback
//
// --version is the robot's software version (default "v0.0.0.0", as for a
// robot entered by hand; below 7.5.0 the mouse reaches the page as touch).
// When the page leaves, the window shows a button that opens it again.

#include "core/presence/connection_presence.h"
#include "core/device/robot_device.h"
#include "core/logger/logger_manager.h"
#include "gui/main_window.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/theme.h"
#include "gui/widgets/page_stack.h"
#include "web_interface.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"open-robot-page"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Opens the connection page for a robot address."_s);
    parser.addHelpOption();
    const QCommandLineOption version(u"version"_s, u"The robot's software version."_s, u"version"_s,
                                     RobotDevice::unknownVersion);
    const QCommandLineOption sim(u"sim"_s, u"Serve the simulated robot's web interface on loopback."_s);
    parser.addOptions({version, sim});
    parser.addPositionalArgument(u"url"_s, u"The robot interface's address, e.g. http://10.0.0.3:5613?lang=en"_s);
    parser.process(app);

    WebInterface robot;
    QString url;
    if (parser.isSet(sim)) {
        QString error;
        if (!robot.listen(QHostAddress::LocalHost, 0, 0, &error)) {
            std::fprintf(stderr, "open-robot-page: %s\n", qPrintable(error));
            return 1;
        }
        url = u"http://127.0.0.1:%1?lang=en"_s.arg(robot.port());
    } else if (parser.positionalArguments().size() == 1) {
        url = parser.positionalArguments().constFirst();
    } else {
        parser.showHelp(2);
    }

    LoggerManager().reopenDayFile();
    Theme::apply(app);
    // The robot list never comes up here (the page below stays on top of the
    // start-up screen); its discovery would look on no network anyway.
    ProgramCollaborators collaborators;
    collaborators.discovery.interfaces = &NetworkInterfaces::none;
    MainWindow root(MainWindow::loadSavedLocale(), collaborators);
    PageStack *stack = root.pageStack();

    // The bottom page stands in for the robot list.
    auto *list = new Page;
    auto *layout = new QVBoxLayout(list);
    auto *reopen = new QPushButton(u"Open %1"_s.arg(url), list);
    layout->addStretch();
    layout->addWidget(reopen, 0, Qt::AlignCenter);
    layout->addStretch();
    stack->push(list);
    const QString robotVersion = parser.value(version);
    const auto openPage = [stack, url, robotVersion, presence = collaborators.presence] {
        auto *page = new WebViewPage(url, robotVersion, WebViewPage::Timings(), ConnectionPresence::start(presence, url));
        stack->removeWhenAsked(page);
        stack->push(page);
    };
    QObject::connect(reopen, &QPushButton::clicked, reopen, openPage);

    root.show();
    openPage();
    const int result = app.exec();
    LoggerManager().flush();
    return result;
}
