#pragma once

#include "gui/widgets/page_stack.h"

#include <QList>
#include <QString>

#include <functional>

class HomeScreen;

// What the program does when the user acts, in one place: the named routes
// of the page stack, and the answers to the home screen's requests.
//
//   a connectable robot chosen (click or Enter)  -> confirmation dialog
//   the manual-connection button                 -> manual-connection dialog
//   the history button                           -> history dialog
//   each dialog's connect                        -> HomeScreen::_addToHistory
//                                                   (not from the history),
//                                                   HomeScreen::_openWebView
//   _openWebView                                 -> the connection page
//                                                   (WebViewPage) over the list
//   "Log Viewer" (home menu, connection page)    -> the route "/logViewer",
//                                                   offered only while it is
//                                                   registered
//
// Help, about and the licences are opened by the home screen itself.
namespace ProgramWiring {

// The name of the log viewer's route.
inline const QString logViewerRoute = QStringLiteral("/logViewer");

struct Route
{
    QString name;
    PageStack::RouteFactory factory;
};

// The named routes of the program ("/logViewer": the log viewer);
// registerRoutes() puts them on a stack (the application root does). Screens
// ask the stack (PageStack::hasRoute) before they offer a route, so an entry
// whose route is not registered is not shown.
QList<Route> routes();
void registerRoutes(PageStack *stack);

// A home screen with all its requests answered.
HomeScreen *makeHomeScreen(std::function<void()> onToggleLanguage);

// Answers the requests of an existing home screen (tests and tools that
// make the screen themselves).
void wireHomeScreen(HomeScreen *home);

} // namespace ProgramWiring
