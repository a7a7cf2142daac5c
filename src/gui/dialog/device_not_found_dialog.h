#pragma once

class QWidget;
class RoundedDialog;

// Opens the "Robot Not Found" help over `parent`'s window: a help icon and
// the title, the list of checks (scrollable), and "Confirm", which closes
// it. Returns the open dialog; it deletes itself when closed.
RoundedDialog *showDeviceNotFoundHelpDialog(QWidget *parent);
