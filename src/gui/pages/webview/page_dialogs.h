#pragma once

#include "core/connection/page_dialog_rules.h"
#include "gui/dialog/page_dialog.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWebEnginePage>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

// The robot page's own dialogs (alert, confirm, prompt, the leave-page
// confirmation, the file chooser) on the connection page. Each is shown
// over the web view, behind a veil that keeps the pointer off the page,
// never as a window of its own: the title bar (Back to List) and the
// window's close keep working while one is open. Each call waits in a
// nested event loop until the user answers or the dialog is closed; the
// engine's call returns into the page when it ends.
//
// So nothing may delete the page, its web view or its web page while one
// of those loops runs. whenNoneOpen() closes the dialogs that are open (a
// confirm answered "cancel", a prompt with no text, no file chosen) and
// runs its action from the event loop once the last of them has returned
// (at once when none is open); until it has run, and for good after
// refuseAll() (the page leaves), a new dialog is answered at once in the
// same way, without being shown.
//
// From the PageDialogRules::offerFrom-th dialog within a few seconds on,
// the dialog offers to show no more dialogs from this page; once chosen,
// later ones are answered at once (a leave-page confirmation as "leave",
// so that the page cannot keep the user on it), until this object goes.
// A dialog closed by the program is logged with its kind.
//
// Lives on the GUI thread, a child of the widget the dialogs cover.
class PageDialogs : public QObject
{
    Q_OBJECT

public:
    explicit PageDialogs(QWidget *host);

    void alert(const QString &origin, const QString &message);
    bool confirm(const QString &origin, const QString &message);
    // The engine asks whether the page may be left (a "beforeunload"
    // handler asked for it): true to leave.
    bool confirmLeave(const QString &origin);
    // The entered text; nothing when cancelled.
    std::optional<QString> prompt(const QString &origin, const QString &message, const QString &defaultValue);
    // The chosen files (or folder); none when cancelled.
    QStringList chooseFiles(const QString &origin, QWebEnginePage::FileSelectionMode mode,
                            const QStringList &oldFiles, const QStringList &acceptedMimeTypes);

    bool isOpen() const { return !m_open.isEmpty(); }
    int openCount() const { return int(m_open.size()); }
    const PageDialogRules &rules() const { return m_rules; }

    // Closes every open dialog as if it was cancelled.
    void closeAll();
    // Runs `action` at once when no dialog is open; otherwise closes the
    // open ones and runs it from the event loop once the last of them has
    // returned (not when `context` has gone meanwhile).
    void whenNoneOpen(QObject *context, std::function<void()> action);
    // From now on, every dialog is answered at once as if cancelled.
    void refuseAll();

Q_SIGNALS:
    // A dialog is shown; it has ended (each shown dialog once).
    void opened();
    void closed();

private:
    struct Pending
    {
        QPointer<QObject> context;
        std::function<void()> action;
    };
    enum class Outcome { answered, cancelled, suppressed };

    // Whether a dialog of `kind` may be shown now; with `offer` whether it
    // offers suppression.
    bool mayShow(const QString &kind, bool *offer, Outcome *refusal);
    // A veil over the host, for one dialog (its child).
    QWidget *newVeil();
    // Shows `dialog` on its veil and waits for it; `read` gets its result
    // while it still exists. The veil and the dialog go once the caller
    // has returned to the event loop.
    void run(QWidget *veil, QDialog *dialog, const QString &kind, const std::function<void(int result)> &read);
    struct Answer
    {
        Outcome outcome;
        QString text;
        bool suppress = false;
    };
    Answer ask(PageDialog::Kind kind, const QString &origin, const QString &message, const QString &defaultValue);
    void runPending();

    QWidget *m_host;
    PageDialogRules m_rules;
    struct Open
    {
        QPointer<QDialog> dialog;
        QString kind;
        bool closing = false;  // closed by the program, not yet returned
    };
    QList<Open> m_open;
    QList<Pending> m_pending;
    bool m_refusing = false;
};
