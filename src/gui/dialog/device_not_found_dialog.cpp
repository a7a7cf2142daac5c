#include "gui/dialog/device_not_found_dialog.h"

#include "core/generated/l10n.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/palette.h"
#include "gui/widgets/paragraph_label.h"

#include <QScrollArea>

using namespace Qt::StringLiterals;

RoundedDialog *showDeviceNotFoundHelpDialog(QWidget *parent)
{
    auto *dialog = new RoundedDialog(parent);
    dialog->setObjectName(u"deviceNotFoundDialog"_s);
    dialog->setTitle(u"help_outline"_s, S::current().deviceNotFoundTitle());

    auto *text = new ParagraphLabel;
    text->setObjectName(u"deviceNotFoundContent"_s);
    text->setPixelSize(14);
    text->setLineHeight(1.6);
    text->setColor(Palette::text.color());
    text->setParagraph(S::current().deviceNotFoundContent());
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(text);
    scroll->setMinimumWidth(520);
    // As high as the text, up to a limit; beyond it the text scrolls.
    scroll->setMinimumHeight(qMin(text->heightForWidth(520), 320));
    dialog->setContent(scroll);
    dialog->setAccessibleDescription(text->paragraph());

    dialog->addConfirmButton(S::current().confirm());
    dialog->open();
    return dialog;
}
