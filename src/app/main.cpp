// The entry point: toolkit, logging, saved language, orientation, root.

#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/presence/mqtt_client_host.h"
#include "core/settings/preferences.h"
#include "gui/main_window.h"
#include "gui/pages/webview/shared_gl_context.h"
#ifdef KESTROVA_WEBVIEW
#include "gui/pages/webview/webview_pages.h"
#else
#include "gui/pages/robot_page_notice/robot_page_notice.h"
#endif
#include "gui/theme.h"
#include "platform/platform.h"
#include "platform/quit_requests.h"

#include "app_version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QThreadPool>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// How long the end of the program waits for the work still running on the
// shared thread pool before the preferences and the log are written for the
// last time (the presence channel's departure waits on its own host).
constexpr int backgroundWorkWaitMs = 2000;

const char helpText[] =
    "Usage: kestrova [options]\n"
    "Finds collaborative-robot controllers on the local network, lists them live\n"
    "and opens a chosen controller's web interface.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and build number and exit.\n"
    "\n"
    "The toolkit's own options (-platform, -display, -style, ...) are accepted too,\n"
    "and web-engine switches after --webEngineArgs.\n";

// What --version adds to name the build.
#ifdef KESTROVA_WEBVIEW
constexpr char buildNote[] = "";
#else
constexpr char buildNote[] = ", Windows test build without the robot page";
#endif

// --help and --version answer before the toolkit starts, so that they work
// without a display (in a terminal, a package check, a script).
std::optional<int> answerInformationOptions(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--webEngineArgs") == 0)
            break;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "-?") == 0) {
            std::fputs(helpText, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-v") == 0) {
            std::printf("%s %s (build %s)%s\n", KESTROVA_APP_NAME, KESTROVA_VERSION, KESTROVA_BUILD_NUMBER,
                        buildNote);
            return 0;
        }
    }
    return std::nullopt;
}

// What is left once the toolkit has taken its own options must be empty,
// but for the web engine's switches, which follow --webEngineArgs.
bool rejectUnknownArguments(QStringList arguments)
{
    const qsizetype engineArgs = arguments.indexOf(QStringLiteral("--webEngineArgs"));
    if (engineArgs >= 0)
        arguments.resize(engineArgs);
    QCommandLineParser parser;
    parser.addOptions({{{QStringLiteral("h"), QStringLiteral("help")}, QString()},
                       {{QStringLiteral("v"), QStringLiteral("version")}, QString()}});
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "kestrova: %s\nTry 'kestrova --help'.\n", qPrintable(parser.errorText()));
        return true;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "kestrova: unexpected argument '%s'\nTry 'kestrova --help'.\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> answered = answerInformationOptions(argc, argv))
        return *answered;

    // 1. The toolkit first, so that platform services work before any screen.
    //    The OpenGL context the web pages share is made with the first robot
    //    page, not here (it loads the system's OpenGL).
    SharedGlContext::deferCreation();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral(KESTROVA_COMPANY_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(KESTROVA_APP_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));
    if (rejectUnknownArguments(QCoreApplication::arguments()))
        return 2;
    // The desktop entry's name ties the window to its launcher icon on Linux.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrova"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icons/hicolor/256x256/apps/kestrova.png")));

    // 2. Logging: the first use starts the retention sweep and opens the
    //    day's file in the background.
    LoggerManager().reopenDayFile();

    // 3. The language chosen in an earlier run (the store is read here,
    //    before any window exists).
    const std::optional<AppLocale> savedLocale = MainWindow::loadSavedLocale();

    // 4. Landscape only, where the system has orientations.
    Platform::instance().requestLandscapeOrientation();

    // 5. The application root.
    Theme::apply(app);
    ProgramCollaborators collaborators;
#ifdef KESTROVA_WEBVIEW
    collaborators.connectionPages = webViewPages();
#else
    // The Windows test build has no web view: a notice stands for the page.
    collaborators.connectionPages = robotPageNotices();
#endif
    auto root = std::make_unique<MainWindow>(savedLocale, std::move(collaborators));

    // The program's departure, once, however it ends: the window's place is
    // remembered, the root goes (an open connection page tells the robot
    // "Exited" and closes its channel, the web profile writes its cookies
    // and storage), the channel's last messages leave, the shared pool's
    // work ends, the preferences and the log are written.
    bool departed = false;
    const auto depart = [&] {
        if (departed)
            return;
        departed = true;
        root->rememberPlacement();
        root.reset();
        MqttClientHost::drain();
        QThreadPool::globalInstance()->waitForDone(backgroundWorkWaitMs);
        Preferences::instance().waitForWrites();
        LoggerManager().flush();
    };

    // Asked to end by the system (a signal, the end of the session): as
    // when the user closes the window.
    QuitRequests quitRequests;
    quitRequests.setSessionEndReason([] { return S::current().sessionEndReason(); });
    QObject::connect(&quitRequests, &QuitRequests::quitRequested, &app, [](const QString &reason) {
        LoggerManager().info(QStringLiteral("收到退出请求: ") + reason);
        QCoreApplication::quit();
    });
    // The session ends with the return from this handler: depart now.
    QObject::connect(
        &quitRequests, &QuitRequests::sessionEnding, &app,
        [&depart] {
            LoggerManager().info(QStringLiteral("收到退出请求: 会话结束"));
            depart();
        },
        Qt::DirectConnection);

    root->show();
    const int exitCode = app.exec();
    depart();
    return exitCode;
}
