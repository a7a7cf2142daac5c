#include "gui/dialog/manual_connect_dialog.h"

#include "core/generated/l10n.h"
#include "gui/dialog/address_form.h"
#include "gui/dialog/rounded_dialog.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

RoundedDialog *showManualConnectDialog(QWidget *context, const QString &text,
                                       std::function<void(const QString &text)> onTextEdited,
                                       std::function<void(const ManualAddress::Address &address)> onConnect)
{
    auto *dialog = new RoundedDialog(context);
    dialog->setObjectName(u"manualConnectDialog"_s);
    dialog->setTitle(QString(), S::current().manualConnection());

    auto *form = new AddressForm(text);
    if (onTextEdited)
        QObject::connect(form, &AddressForm::textEdited, dialog, std::move(onTextEdited));
    dialog->setContent(form);

    dialog->addTextButton(S::current().cancel());
    // Enter in the field reaches the dialog, which presses this default
    // button: one path for the button and the key.
    QPushButton *connectButton = dialog->addConfirmButton(S::current().connect(), false);
    connectButton->setObjectName(u"connectButton"_s);
    QObject::connect(connectButton, &QPushButton::clicked, dialog,
                     [dialog, form, onConnect = std::move(onConnect)] {
                         const std::optional<ManualAddress::Address> typed = form->validate();
                         if (!typed)
                             return;
                         dialog->accept();
                         if (onConnect)
                             onConnect(*typed);
                     });
    dialog->open();
    form->field()->setFocus(Qt::PopupFocusReason);
    return dialog;
}
