#pragma once

#include "core/connection/manual_address.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class RoundedDialog;

// The form of the manual-connection dialog: the hint "Please enter robot IP
// address (e.g., 192.168.1.1)", 16 pixels of space, and one outlined field
// with the hint "IP Address", showing the text it is given. Nothing is
// checked while typing; validate() checks the text (ManualAddress) and
// shows the message under the field.
class AddressForm : public QWidget
{
    Q_OBJECT

public:
    explicit AddressForm(const QString &text, QWidget *parent = nullptr);

    // Checks the field; shows "Please enter IP address" or the two-line
    // "Invalid IP address format" message under it, or clears the message.
    // The address typed when it passed.
    std::optional<ManualAddress::Address> validate();

    QLineEdit *field() const { return m_field; }
    // The message under the field; empty while there is none.
    QString errorText() const;

Q_SIGNALS:
    // The user changed the text.
    void textEdited(const QString &text);

private:
    void showError(const QString &text);

    QLineEdit *m_field;
    QLabel *m_error;
};

// Connecting to an address typed by hand: "Manual Connection", the address
// form showing `text`, and the actions Cancel (closes) and Connect. Each
// edit of the text is reported to onTextEdited, so that its owner can show
// it again next time. Connect (also Enter in the field or anywhere in the
// dialog) checks the form: the dialog stays open with the message when the
// text does not pass, else it closes and hands onConnect the address the
// user meant (ManualAddress: "192.168.001.020" is 192.168.1.20), parsed
// once here. Escape cancels. The field has the keyboard focus when the
// dialog opens. Opens over `context`'s window and returns the open dialog
// (deletes itself on close).
RoundedDialog *showManualConnectDialog(QWidget *context, const QString &text,
                                       std::function<void(const QString &text)> onTextEdited,
                                       std::function<void(const ManualAddress::Address &address)> onConnect);
