#pragma once

#include <QString>

class RoundedDialog;
class QWidget;

// The dialogs a robot page asks for with alert(), confirm(), prompt() and a
// "beforeunload" handler (the leave-page confirmation), in the program's
// own look (RoundedDialog) with the catalog's Confirm and Cancel. The page's
// text is shown as plain text, exactly as given. The title names the page's
// origin, so the user sees who asks.
//
// A dialog made here is a widget inside `parent`, not a window of its own:
// it blocks nothing else of the program (PageDialogs shows it over the web
// view and waits for it). Enter confirms, Escape cancels.
namespace PageDialog {

enum class Kind { alert, confirm, prompt, leavePage };

// With `offerSuppression`, the dialog also offers "Don't show more dialogs
// from this page" (a check box; see suppressionChosen()).
RoundedDialog *create(QWidget *parent, Kind kind, const QString &origin, const QString &message,
                      const QString &defaultValue, bool offerSuppression);

// After the dialog has finished: the text a prompt holds, and whether the
// user chose to see no more dialogs from the page.
QString enteredText(const RoundedDialog *dialog);
bool suppressionChosen(const RoundedDialog *dialog);

} // namespace PageDialog
