#include "gui/dialog/page_dialog.h"

#include "core/generated/l10n.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/palette.h"
#include "gui/widgets/styling.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString promptFieldName = u"promptField"_s;
const QString suppressName = u"suppressDialogs"_s;
} // namespace

RoundedDialog *PageDialog::create(QWidget *parent, Kind kind, const QString &origin, const QString &message,
                                  const QString &defaultValue, bool offerSuppression)
{
    auto *dialog = new RoundedDialog(parent);
    // A widget of its page, not a window: nothing else is blocked by it.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(u"pageDialog"_s);
    dialog->setTitle(QString(), origin);
    dialog->setMinimumWidth(360);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = Styling::label(content, 15, QFont::Normal, Palette::text.color());
    text->setObjectName(u"pageDialogText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The engine's own wording of the leave-page question is English; the
    // catalog's is in the language shown.
    text->setText(kind == Kind::leavePage ? S::current().leavePageConfirmation() : message);
    layout->addWidget(text);
    QLineEdit *field = nullptr;
    if (kind == Kind::prompt) {
        field = new QLineEdit(defaultValue, content);
        field->setObjectName(promptFieldName);
        field->setMinimumHeight(36);
        field->setAccessibleName(message);
        layout->addWidget(field);
    }
    if (offerSuppression) {
        auto *suppress = new QCheckBox(S::current().suppressPageDialogs(), content);
        suppress->setObjectName(suppressName);
        layout->addWidget(suppress);
    }
    dialog->setContent(content);
    dialog->setAccessibleDescription(message);

    if (kind != Kind::alert) {
        // Before Confirm; Enter stays Confirm's even while Cancel holds the
        // focus, as in every dialog of the program.
        dialog->addTextButton(S::current().cancel())->setObjectName(u"cancelButton"_s);
    }
    QPushButton *confirm = dialog->addConfirmButton(S::current().confirm());
    // The keyboard goes to the field, or to Confirm.
    dialog->setFocusProxy(field ? static_cast<QWidget *>(field) : confirm);
    return dialog;
}

QString PageDialog::enteredText(const RoundedDialog *dialog)
{
    const auto *field = dialog->findChild<QLineEdit *>(promptFieldName);
    return field ? field->text() : QString();
}

bool PageDialog::suppressionChosen(const RoundedDialog *dialog)
{
    const auto *suppress = dialog->findChild<QCheckBox *>(suppressName);
    return suppress && suppress->isChecked();
}
