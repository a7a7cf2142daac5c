#include "gui/widgets/titled_page.h"

#include "gui/palette.h"
#include "gui/widgets/page_title_bar.h"
#include "gui/widgets/styling.h"

#include <QVBoxLayout>

TitledPage::TitledPage(QWidget *parent)
    : Page(parent)
    , m_titleBar(new PageTitleBar(this))
    , m_content(new QVBoxLayout)
{
    Styling::setBackground(this, Qt::white);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar->setBackground(Palette::headerBackground.color());
    connect(m_titleBar, &PageTitleBar::backClicked, this, [this] { leave(); });
    layout->addWidget(m_titleBar);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    layout->addLayout(m_content, 1);
}
