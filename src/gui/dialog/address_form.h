#pragma once

#include "core/connection/manual_address.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

// The form of the manual-connection dialog: a hint, and one outlined field
// for the address, showing the text it is given. Nothing is
// checked while typing; validate() checks the text (ManualAddress) and
// shows the message under the field.
class AddressForm : public QWidget
{
    Q_OBJECT

public:
    explicit AddressForm(const QString &text, QWidget *parent = nullptr);

    // Checks the field; shows why it does not pass under it (nothing typed,
    // or not an address), or clears the message. The address typed when it
    // passed.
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
