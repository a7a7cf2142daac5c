#include "gui/program_wiring.h"

#include "gui/dialog/connect_dialog.h"
#include "gui/dialog/history_dialog.h"
#include "gui/dialog/manual_connect_dialog.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/log_viewer/log_viewer_page.h"
#include "gui/pages/webview/webview_page.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace ProgramWiring {

QList<Route> routes()
{
    return {
        {logViewerRoute, [] { return static_cast<Page *>(new LogViewerPage); }},
    };
}

void registerRoutes(PageStack *stack)
{
    for (const Route &route : routes())
        stack->registerRoute(route.name, route.factory);
}

namespace {
bool logViewerAvailable(const HomeScreen *home)
{
    return home->isMounted() && home->pageStack()->hasRoute(logViewerRoute);
}

Page *makeConnectionPage(HomeScreen *home, const QString &url, const QString &version)
{
    auto *page = new WebViewPage(url, version);
    // The page's log button leads to the log viewer's route: shown only
    // while that route exists.
    if (auto *logButton = page->findChild<QWidget *>(u"logViewerButton"_s))
        logButton->setVisible(logViewerAvailable(home));
    return page;
}
} // namespace

void wireHomeScreen(HomeScreen *home)
{
    const QPointer<HomeScreen> screen(home);
    const auto addToHistory = [screen](const RobotDevice &device) {
        if (screen)
            screen->_addToHistory(device);
    };
    const auto openWebView = [screen](const QString &address, const QString &version) {
        if (screen)
            screen->_openWebView(address, version);
    };

    home->setConnectionPageFactory([screen](const QString &url, const QString &version) -> Page * {
        return screen ? makeConnectionPage(screen, url, version) : nullptr;
    });
    QObject::connect(home, &HomeScreen::connectRequested, home,
                     [home, addToHistory, openWebView](const RobotDevice &device) {
                         showConnectDialog(home, device, addToHistory, openWebView);
                     });
    QObject::connect(home, &HomeScreen::manualConnectionRequested, home, [home, addToHistory, openWebView] {
        showManualConnectDialog(home, home->ipController(), home->formKey(), addToHistory, openWebView);
    });
    QObject::connect(home, &HomeScreen::historyRequested, home, [home, openWebView] {
        showHistoryDialog(home, home->history(), openWebView);
    });
}

HomeScreen *makeHomeScreen(std::function<void()> onToggleLanguage)
{
    auto *home = new HomeScreen(std::move(onToggleLanguage));
    wireHomeScreen(home);
    return home;
}

} // namespace ProgramWiring
