#pragma once

#include <QString>

class QWidget;

// The dialogs a robot page asks for with alert(), confirm() and prompt(),
// in the program's own look (RoundedDialog) with the catalog's Confirm and
// Cancel. The page's text is shown as plain text, exactly as given. The
// title names the page's origin, so the user sees who asks.
//
// Each call is modal and returns when the user has answered; the engine
// waits for the answer (the page's script is paused meanwhile).
namespace PageDialog {

void alert(QWidget *parent, const QString &origin, const QString &message);
// True for Confirm.
bool confirm(QWidget *parent, const QString &origin, const QString &message);
// True for Confirm, with the entered text in `result` (preset to `defaultValue`).
bool prompt(QWidget *parent, const QString &origin, const QString &message, const QString &defaultValue,
            QString *result);

} // namespace PageDialog
