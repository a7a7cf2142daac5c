#include "gui/dialog/address_form.h"

#include "core/generated/l10n.h"
#include "gui/palette.h"
#include "gui/widgets/styling.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AddressForm::AddressForm(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_error(Styling::label(this, 12, QFont::Normal, Palette::unavailable.color()))
{
    setObjectName(u"addressForm"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QLabel *hint = Styling::label(this, 14, QFont::Normal, Palette::text.color());
    hint->setObjectName(u"enterIpAddressText"_s);
    hint->setText(S::current().enterIpAddress());
    layout->addWidget(hint);
    layout->addSpacing(16);

    m_field->setObjectName(u"ipAddressField"_s);
    m_field->setPlaceholderText(S::current().ipAddress());
    m_field->setAccessibleName(S::current().ipAddress());
    m_field->setAccessibleDescription(S::current().enterIpAddress());
    m_field->setMinimumHeight(48);
    m_field->setMinimumWidth(360);
    m_field->setText(text);
    Styling::setOutlinedField(m_field);
    layout->addWidget(m_field);

    m_error->setObjectName(u"ipAddressError"_s);
    m_error->setContentsMargins(12, 6, 0, 0);
    m_error->setTextFormat(Qt::PlainText);
    m_error->hide();
    layout->addWidget(m_error);
    connect(m_field, &QLineEdit::textEdited, this, &AddressForm::textEdited);
}

std::optional<ManualAddress::Address> AddressForm::validate()
{
    if (m_field->text().isEmpty()) {
        showError(S::current().pleaseEnterIpAddress());
        return std::nullopt;
    }
    // From here on, only the address the user meant: each part in decimal,
    // without the leading zeros that would make it octal elsewhere.
    const std::optional<ManualAddress::Address> typed = ManualAddress::parse(m_field->text());
    showError(typed ? QString() : S::current().invalidIpAddress());
    return typed;
}

QString AddressForm::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void AddressForm::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    // Said with the field the keyboard stays in: what is wrong, else what to type.
    m_field->setAccessibleDescription(text.isEmpty() ? S::current().enterIpAddress() : text);
    Styling::setOutlinedField(m_field, !text.isEmpty());
}
