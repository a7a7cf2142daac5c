#pragma once

#include "gui/dialog/connection_callbacks.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class RoundedDialog;
class TextController;

// The form of the manual-connection dialog: the hint "Please enter robot IP
// address (e.g., 192.168.1.1)", 16 pixels of space, and one outlined field
// bound to a TextController, with the hint "IP Address". Nothing is checked
// while typing; validate() checks the text (ManualAddress) and shows the
// message under the field.
class AddressForm : public QWidget
{
    Q_OBJECT

public:
    AddressForm(TextController *controller, QWidget *parent = nullptr);

    // Checks the field; shows "Please enter IP address" or the two-line
    // "Invalid IP address format" message under it, or clears the message.
    bool validate();

    QLineEdit *field() const { return m_field; }
    // The message under the field; empty while there is none.
    QString errorText() const;

private:
    void showError(const QString &text);

    QPointer<TextController> m_controller;
    QLineEdit *m_field;
    QLabel *m_error;
};

// Identifies the manual-connection form, the way its owner reaches the form
// that is open now (if any). The owner keeps one between openings.
class FormKey
{
public:
    AddressForm *currentState() const { return m_form; }
    void attach(AddressForm *form) { m_form = form; }

private:
    QPointer<AddressForm> m_form;
};

// Connecting to an address typed by hand: "Manual Connection", the address
// form, and the actions Cancel (closes; the typed text stays in `controller`
// and is shown next time) and Connect (runs handleConnect). Enter in the
// field or anywhere in the dialog runs handleConnect too; Escape cancels.
// The field has the keyboard focus when the dialog opens. Opens over
// `context`'s window and returns the open dialog (deletes itself on close).
RoundedDialog *showManualConnectDialog(QWidget *context, TextController *controller, FormKey *formKey,
                                       AddToHistoryCallback onAddToHistory, ConnectCallback onConnect);

// The manual dialog's connect step: validate the form (stop when it is not
// valid: the dialog stays open with the message); make the record named
// "Manual Add" in the interface language of this moment, with the typed
// address in its canonical form (ManualAddress: "192.168.001.020" becomes
// "192.168.1.20") as its address, version "v0.0.0.0", status connectable;
// call onAddToHistory with it; close `context`; call onConnect with that
// address and "v0.0.0.0"; clear the field.
void handleConnect(QDialog *context, FormKey *formKey, TextController *controller,
                    const AddToHistoryCallback &onAddToHistory, const ConnectCallback &onConnect);
