#pragma once

#include "gui/dialog/connection_callbacks.h"

class QWidget;
class RoundedDialog;

// Asks before connecting to a discovered robot: "Connection Confirmation",
// "Connecting to: " + the robot's name, and the actions Cancel (closes) and
// Confirm (closes, then onAddToHistory(device), then onConnect(ip, version)).
// Enter confirms, Escape cancels. Opens over `context`'s window and returns
// the open dialog, which deletes itself when closed.
RoundedDialog *showConnectDialog(QWidget *context, const RobotDevice &device,
                                 AddToHistoryCallback onAddToHistory, ConnectCallback onConnect);
