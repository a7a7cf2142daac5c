#include "gui/dialog/robot_networks_form.h"

#include "core/device/robot_network_store.h"
#include "core/generated/l10n.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/palette.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/styling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int contentWidth = 480;
constexpr int listHeight = 240;

QString addressCount(const RobotNetwork &network)
{
    const int count = network.probedCount();
    return count == 1 ? S::current().robotNetworkOneAddress() : S::current().robotNetworkAddresses(QString::number(count));
}
} // namespace

RobotNetworksForm::RobotNetworksForm(RobotNetworkStore *store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_field(new QLineEdit(this))
    , m_add(new QPushButton(this))
    , m_cancelEdit(new QPushButton(this))
    , m_error(Styling::label(this, 12, QFont::Normal, Palette::unavailable.color()))
    , m_list(new QWidget)
    , m_rows(new QVBoxLayout(m_list))
{
    setObjectName(u"robotNetworksForm"_s);
    setFixedWidth(contentWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QLabel *hint = Styling::label(this, 14, QFont::Normal, Palette::text.color());
    hint->setObjectName(u"robotNetworksHint"_s);
    hint->setWordWrap(true);
    hint->setText(S::current().robotNetworksHint());
    layout->addWidget(hint);
    layout->addSpacing(16);

    auto *entry = new QHBoxLayout;
    entry->setSpacing(8);
    m_field->setObjectName(u"robotNetworkField"_s);
    m_field->setPlaceholderText(S::current().robotNetworkPlaceholder());
    m_field->setMinimumHeight(44);
    // The longest network text is 31 characters; anything longer is no network.
    m_field->setMaxLength(64);
    Styling::setOutlinedField(m_field);
    entry->addWidget(m_field, 1);

    m_cancelEdit->setObjectName(u"robotNetworkCancelEdit"_s);
    m_cancelEdit->setText(S::current().cancel());
    RoundedDialog::styleTextButton(m_cancelEdit);
    m_cancelEdit->setAutoDefault(false);
    m_cancelEdit->hide();
    entry->addWidget(m_cancelEdit);

    m_add->setObjectName(u"robotNetworkAddButton"_s);
    m_add->setText(S::current().add());
    RoundedDialog::styleConfirmButton(m_add);
    // Enter in the field presses it (the dialog's default button).
    m_add->setDefault(true);
    entry->addWidget(m_add);
    layout->addLayout(entry);

    m_error->setObjectName(u"robotNetworkError"_s);
    m_error->setContentsMargins(12, 6, 0, 0);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
    layout->addSpacing(12);

    m_list->setObjectName(u"robotNetworkList"_s);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_list);
    scroll->setFixedHeight(listHeight);
    layout->addWidget(scroll);

    connect(m_add, &QPushButton::clicked, this, &RobotNetworksForm::submit);
    connect(m_cancelEdit, &QPushButton::clicked, this, &RobotNetworksForm::cancelEdit);
    connect(m_field, &QLineEdit::textEdited, this, [this] { showError(QString()); });
    if (store)
        connect(store, &RobotNetworkStore::changed, this, &RobotNetworksForm::rebuildList);
    rebuildList();
}

QString RobotNetworksForm::problemText(const RobotNetworks::Problem &problem)
{
    using Kind = RobotNetworks::Problem::Kind;
    const S &s = S::current();
    switch (problem.kind) {
    case Kind::empty:
        return s.robotNetworkEmpty();
    case Kind::invalid:
        break;
    case Kind::reversed:
        return s.robotNetworkReversed();
    case Kind::tooLarge:
        return s.robotNetworkTooLarge();
    case Kind::reserved:
        return s.robotNetworkReserved();
    case Kind::overlapping:
        return s.robotNetworkOverlaps(problem.other);
    case Kind::tooMany:
        return s.robotNetworkTooMany();
    }
    return s.robotNetworkInvalid();
}

QString RobotNetworksForm::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void RobotNetworksForm::submit()
{
    if (!m_store)
        return;
    const int editing = m_editing;
    const std::optional<RobotNetworks::Problem> problem = editing >= 0 ? m_store->replace(editing, m_field->text())
                                                                       : m_store->add(m_field->text());
    if (problem) {
        showError(problemText(*problem));
        m_field->setFocus();
        return;
    }
    showError(QString());
    m_field->clear();
    if (editing >= 0)
        cancelEdit();
    m_field->setFocus();
}

void RobotNetworksForm::edit(int row)
{
    if (!m_store || row < 0 || row >= m_store->networks().size())
        return;
    m_editing = row;
    m_field->setText(m_store->networks().at(row).text());
    m_field->selectAll();
    m_field->setFocus();
    m_add->setText(S::current().save());
    m_cancelEdit->show();
    showError(QString());
    rebuildList();
}

void RobotNetworksForm::cancelEdit()
{
    if (m_editing < 0)
        return;
    endEditing();
    m_field->clear();
    showError(QString());
    rebuildList();
}

void RobotNetworksForm::endEditing()
{
    m_editing = -1;
    m_add->setText(S::current().add());
    m_cancelEdit->hide();
}

void RobotNetworksForm::remove(int row)
{
    if (!m_store)
        return;
    // The places of the others may move: an edit in progress ends.
    cancelEdit();
    m_store->remove(row);
}

void RobotNetworksForm::rebuildList()
{
    // The rows go once the event being handled returns: it may be a click
    // on one of their own buttons.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QList<RobotNetwork> networks = m_store ? m_store->networks() : QList<RobotNetwork>();
    if (m_editing >= networks.size())
        endEditing();
    if (networks.isEmpty()) {
        QLabel *empty = Styling::label(m_list, 14, QFont::Normal, Palette::cancelHighlighted.color());
        empty->setObjectName(u"noRobotNetworks"_s);
        empty->setWordWrap(true);
        empty->setAlignment(Qt::AlignCenter);
        empty->setText(S::current().noRobotNetworks());
        m_rows->addWidget(empty, 1);
        return;
    }
    for (int i = 0; i < networks.size(); ++i) {
        auto *row = new QWidget(m_list);
        row->setObjectName(u"robotNetworkRow"_s);
        row->setAttribute(Qt::WA_StyledBackground);
        if (i == m_editing)
            row->setStyleSheet(u"QWidget#robotNetworkRow { background-color: %1; border-radius: 6px; }"_s
                                   .arg(Palette::headerBackground.color().name()));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 4, 4, 4);
        line->setSpacing(8);
        QLabel *text = Styling::label(row, 15, QFont::Medium, Palette::text.color());
        text->setObjectName(u"robotNetworkText"_s);
        text->setTextFormat(Qt::PlainText);
        text->setText(networks.at(i).text());
        line->addWidget(text, 1);
        QLabel *count = Styling::label(row, 13, QFont::Normal, Palette::cancelHighlighted.color());
        count->setObjectName(u"robotNetworkCount"_s);
        count->setText(addressCount(networks.at(i)));
        line->addWidget(count);
        line->addSpacing(8);
        auto *editButton = new IconButton(u"edit"_s, row);
        editButton->setObjectName(u"robotNetworkEdit"_s);
        editButton->setIconSize(20);
        editButton->setLabel(S::current().edit());
        editButton->setAccessibleDescription(networks.at(i).text());
        line->addWidget(editButton);
        auto *removeButton = new IconButton(u"delete"_s, row);
        removeButton->setObjectName(u"robotNetworkRemove"_s);
        removeButton->setIconSize(20);
        removeButton->setLabel(S::current().remove());
        removeButton->setAccessibleDescription(networks.at(i).text());
        line->addWidget(removeButton);
        connect(editButton, &IconButton::clicked, this, [this, i] { edit(i); });
        connect(removeButton, &IconButton::clicked, this, [this, i] { remove(i); });
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
}

void RobotNetworksForm::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    Styling::setOutlinedField(m_field, !text.isEmpty());
}
