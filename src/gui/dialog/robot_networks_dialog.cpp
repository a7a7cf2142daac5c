#include "gui/dialog/robot_networks_dialog.h"

#include "core/generated/l10n.h"
#include "gui/dialog/rounded_dialog.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

RoundedDialog *showRobotNetworksDialog(QWidget *context, RobotNetworkStore *store)
{
    auto *dialog = new RoundedDialog(context);
    dialog->setObjectName(u"robotNetworksDialog"_s);
    dialog->setTitle(u"lan"_s, S::current().robotNetworks());

    auto *form = new RobotNetworksForm(store);
    dialog->setContent(form);

    QPushButton *close = dialog->addConfirmButton(S::current().close());
    close->setObjectName(u"closeButton"_s);
    // Enter belongs to the field's Add button.
    close->setDefault(false);
    close->setAutoDefault(false);
    form->addButton()->setDefault(true);

    dialog->open();
    form->field()->setFocus(Qt::PopupFocusReason);
    return dialog;
}
