#pragma once

class QAction;

// The home screen's commands (HomeScreen makes and owns them). The bottom bar
// shows them as its buttons and its "more" menu; the program's wiring answers
// their `triggered` and sets their availability (setVisible).
struct HomeActions
{
    QAction *language = nullptr;
    QAction *manualConnection = nullptr;
    QAction *history = nullptr;
    QAction *help = nullptr;
    QAction *about = nullptr;
    // The "more" menu's entries, in its order.
    QAction *licenses = nullptr;
    QAction *logViewer = nullptr;
    QAction *robotNetworks = nullptr;
};
