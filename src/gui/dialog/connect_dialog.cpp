#include "gui/dialog/connect_dialog.h"

#include "core/generated/l10n.h"
#include "core/outside_text.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/palette.h"
#include "gui/widgets/styling.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

RoundedDialog *showConnectDialog(QWidget *context, const RobotDevice &device,
                                 AddToHistoryCallback onAddToHistory, ConnectCallback onConnect)
{
    auto *dialog = new RoundedDialog(context);
    dialog->setObjectName(u"connectDialog"_s);
    dialog->setTitle(QString(), S::current().connectionConfirmation());

    QLabel *content = Styling::label(nullptr, 16, QFont::Normal, Palette::text.color());
    content->setObjectName(u"connectingText"_s);
    content->setText(S::current().connecting(OutsideText::visible(device.name())));
    content->setTextFormat(Qt::PlainText);
    content->setWordWrap(true);
    content->setMinimumWidth(360);
    dialog->setContent(content);
    dialog->setAccessibleDescription(content->text());

    dialog->addTextButton(S::current().cancel());
    QPushButton *confirm = dialog->addConfirmButton(S::current().confirm(), false);
    QObject::connect(confirm, &QPushButton::clicked, dialog,
                     [dialog, device, onAddToHistory = std::move(onAddToHistory),
                      onConnect = std::move(onConnect)] {
                         dialog->accept();
                         if (onAddToHistory)
                             onAddToHistory(device);
                         if (onConnect)
                             onConnect(device.ip(), device.version());
                     });
    dialog->open();
    return dialog;
}
