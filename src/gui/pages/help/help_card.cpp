#include "gui/pages/help/help_card.h"

#include "gui/palette.h"
#include "gui/widgets/styling.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HelpCard::HelpCard(QWidget *parent)
    : QFrame(parent)
    , m_body(new QVBoxLayout(this))
{
    setObjectName(u"helpCard"_s);
    setStyleSheet(u"#helpCard { background: white; border: 1px solid #e0e0e0; border-radius: 8px; }"_s);
    m_body->setContentsMargins(16, 16, 16, 16);
    m_body->setSpacing(0);
}

QLabel *HelpCard::makeTitle(QWidget *parent)
{
    QLabel *title = Styling::label(parent, 18, QFont::Bold, Palette::text.color());
    title->setWordWrap(true);
    return title;
}

void HelpCard::addDivider()
{
    m_body->addSpacing(12);
    auto *line = new QFrame(this);
    line->setObjectName(u"divider"_s);
    line->setFixedHeight(1);
    line->setStyleSheet(u"#divider { background: #e0e0e0; border: none; }"_s);
    m_body->addWidget(line);
    m_body->addSpacing(12);
}
