#include "gui/widgets/page_title_bar.h"

#include "core/generated/l10n.h"
#include "gui/widgets/accessibility.h"
#include "gui/widgets/icon_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

PageTitleBar::PageTitleBar(QWidget *parent)
    : QWidget(parent)
    , m_back(new IconButton(u"arrow_back"_s, this))
    , m_title(new QLabel(this))
    , m_actions(new QHBoxLayout)
    , m_layout(new QHBoxLayout(this))
{
    setFixedHeight(height);
    setAutoFillBackground(true);
    Accessibility::setRole(this, QAccessible::ToolBar);
    m_back->setObjectName(u"pageBackButton"_s);
    m_layout->setContentsMargins(8, 0, 8, 0);
    m_layout->setSpacing(8);
    m_layout->addWidget(m_back);
    QFont font = m_title->font();
    font.setPixelSize(20);
    font.setWeight(QFont::Medium);
    m_title->setFont(font);
    m_layout->addWidget(m_title, 1);
    m_actions->setSpacing(0);
    m_layout->addLayout(m_actions);
    connect(m_back, &IconButton::clicked, this, &PageTitleBar::backClicked);
    retranslate();
}

void PageTitleBar::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void PageTitleBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PageTitleBar::retranslate()
{
    m_back->setLabel(S::current().back());
}

QString PageTitleBar::title() const
{
    return m_title->text();
}

void PageTitleBar::setBackground(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void PageTitleBar::addAction(QWidget *widget)
{
    m_actions->addWidget(widget);
}

void PageTitleBar::setLeading(QWidget *widget)
{
    m_back->hide();
    m_layout->insertWidget(0, widget);
}

void PageTitleBar::setMiddle(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    m_layout->insertWidget(m_layout->indexOf(m_title), widget, 1);
    m_layout->removeWidget(m_title);
    m_title->hide();
}
