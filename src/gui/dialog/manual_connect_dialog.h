#pragma once

#include "core/connection/manual_address.h"

#include <QString>

#include <functional>

class QWidget;
class RoundedDialog;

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
