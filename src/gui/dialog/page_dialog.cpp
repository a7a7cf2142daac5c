#include "gui/dialog/page_dialog.h"

#include "core/generated/l10n.h"
#include "gui/colors.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/widgets/styling.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

enum class Kind { alert, confirm, prompt };

bool ask(QWidget *parent, Kind kind, const QString &origin, const QString &message, const QString &defaultValue,
         QString *result)
{
    QPointer<RoundedDialog> dialog = new RoundedDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(u"pageDialog"_s);
    dialog->setTitle(QString(), origin);
    dialog->setMinimumWidth(360);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = Styling::label(content, 15, QFont::Normal, CobotsColors::text.color());
    text->setObjectName(u"pageDialogText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setText(message);
    layout->addWidget(text);
    QLineEdit *field = nullptr;
    if (kind == Kind::prompt) {
        field = new QLineEdit(defaultValue, content);
        field->setObjectName(u"promptField"_s);
        field->setMinimumHeight(36);
        field->setAccessibleName(message);
        layout->addWidget(field);
    }
    dialog->setContent(content);
    dialog->setAccessibleDescription(message);

    if (kind != Kind::alert) {
        auto *cancel = new QPushButton(S::current().cancel(), dialog);
        cancel->setObjectName(u"cancelButton"_s);
        cancel->setCursor(Qt::PointingHandCursor);
        cancel->setMinimumHeight(40);
        // Enter is the primary action here as in every dialog of the
        // program, even while Cancel holds the focus.
        cancel->setAutoDefault(false);
        cancel->setStyleSheet(u"QPushButton { color: %1; background: transparent; border: none;"
                              " border-radius: 20px; padding: 0px 20px; font-weight: 500; }"
                              "QPushButton:hover { background-color: #F0F0F0; }"_s
                                  .arg(CobotsColors::text.color().name()));
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        // The action row is the dialog's last row; Cancel goes before Confirm.
        dialog->layout()->itemAt(dialog->layout()->count() - 1)->layout()->addWidget(cancel);
    }
    QPushButton *confirmButton = dialog->addConfirmButton(S::current().confirm());
    confirmButton->setDefault(true);
    if (field)
        field->setFocus();

    const int answer = dialog->exec();
    const bool accepted = answer == QDialog::Accepted;
    if (dialog) {
        if (field && result)
            *result = field->text();
        delete dialog;
    }
    return accepted;
}

} // namespace

void PageDialog::alert(QWidget *parent, const QString &origin, const QString &message)
{
    ask(parent, Kind::alert, origin, message, QString(), nullptr);
}

bool PageDialog::confirm(QWidget *parent, const QString &origin, const QString &message)
{
    return ask(parent, Kind::confirm, origin, message, QString(), nullptr);
}

bool PageDialog::prompt(QWidget *parent, const QString &origin, const QString &message, const QString &defaultValue,
                        QString *result)
{
    return ask(parent, Kind::prompt, origin, message, defaultValue, result);
}
