#include "gui/dialog/history_dialog.h"

#include "core/connection/history_store.h"
#include "core/generated/l10n.h"
#include "core/outside_text.h"
#include "core/when_finished.h"
#include "gui/dialog/rounded_dialog.h"
#include "gui/palette.h"
#include "gui/widgets/click_area.h"
#include "gui/widgets/icon_label.h"
#include "gui/widgets/styling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int contentWidth = 400;

// One dense row: the icon, the name, the address below it.
ClickArea *historyRow(const RobotDevice &entry)
{
    auto *row = new ClickArea;
    row->setObjectName(u"historyRow"_s);
    row->setAttribute(Qt::WA_Hover);
    row->setStyleSheet(u"ClickArea:hover { background-color: %1; border-radius: 6px; }"_s
                           .arg(Palette::headerBackground.color().name()));
    row->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(16);

    layout->addWidget(new IconLabel(u"precision_manufacturing"_s, Palette::text.color(), 24, row));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *name = Styling::label(row, 15, QFont::Normal, Palette::text.color());
    name->setObjectName(u"historyName"_s);
    name->setTextFormat(Qt::PlainText);
    name->setText(OutsideText::visible(entry.name()));
    QLabel *ip = Styling::label(row, 13, QFont::Normal, Palette::cancelHighlighted.color());
    ip->setObjectName(u"historyIp"_s);
    ip->setTextFormat(Qt::PlainText);
    ip->setText(entry.ip());
    texts->addWidget(name);
    texts->addWidget(ip);
    layout->addLayout(texts, 1);
    return row;
}
} // namespace

RoundedDialog *showHistoryDialog(QWidget *context, HistoryStore *history, AddressCallback onConnect)
{
    auto *dialog = new RoundedDialog(context);
    dialog->setObjectName(u"historyDialog"_s);
    dialog->setTitle(QString(), S::current().connectionHistory());

    const int height = (context && context->window() ? context->window()->height() : 600) / 2;
    QWidget *content = nullptr;
    const QList<RobotDevice> entries = history->entries();
    if (entries.isEmpty()) {
        QLabel *empty = Styling::label(nullptr, 14, QFont::Normal, Palette::text.color());
        empty->setObjectName(u"noConnectionRecords"_s);
        empty->setText(S::current().noConnectionRecordsAvailable());
        empty->setAlignment(Qt::AlignCenter);
        content = empty;
    } else {
        auto *list = new QWidget;
        list->setObjectName(u"historyList"_s);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const RobotDevice &entry : entries) {
            ClickArea *row = historyRow(entry);
            QObject::connect(row, &ClickArea::clicked, dialog, [dialog, ip = entry.ip(), onConnect] {
                dialog->accept();
                if (onConnect)
                    onConnect(ip);
            });
            rows->addWidget(row);
        }
        rows->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(list);
        content = scroll;
    }
    content->setFixedSize(contentWidth, height);
    dialog->setContent(content);

    QPushButton *clear = dialog->addTextButton(S::current().clearHistory(), false);
    clear->setObjectName(u"clearHistoryButton"_s);
    QPushButton *close = dialog->addConfirmButton(S::current().close());
    close->setObjectName(u"closeButton"_s);

    QObject::connect(clear, &QPushButton::clicked, dialog, [dialog, context, history, onConnect] {
        dialog->setEnabled(false);
        // Reopened once the removal is stored; `context` carries the
        // continuation, so nothing runs after the screen has gone.
        const QPointer<QWidget> owner(context);
        whenFinished(context, history->clear(), [dialog = QPointer<RoundedDialog>(dialog), owner, history, onConnect] {
            if (dialog)
                dialog->accept();
            if (owner)
                showHistoryDialog(owner, history, onConnect);
        });
    });
    dialog->open();
    return dialog;
}
