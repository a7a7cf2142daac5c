#pragma once

#include "gui/dialog/robot_networks_form.h"

class QWidget;
class RobotNetworkStore;
class RoundedDialog;

// The robot-networks dialog: "Robot Networks", its form (RobotNetworksForm)
// and Close.
// Opens over `context`'s window with the keyboard in the field and returns
// the open dialog (deletes itself on close). Escape or Close closes it;
// every change was stored already. `store` must outlive the dialog.
RoundedDialog *showRobotNetworksDialog(QWidget *context, RobotNetworkStore *store);
