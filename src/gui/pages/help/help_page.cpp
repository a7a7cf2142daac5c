#include "gui/pages/help/help_page.h"

#include "core/when_finished.h"
#include "gui/pages/help/help_card.h"
#include "gui/palette.h"
#include "gui/widgets/click_area.h"
#include "gui/widgets/page_title_bar.h"
#include "gui/widgets/paragraph_label.h"
#include "gui/widgets/styling.h"

#include <QClipboard>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
QLabel *wrappedLabel(QWidget *parent, int pixelSize, QFont::Weight weight, const QColor &color)
{
    QLabel *label = Styling::label(parent, pixelSize, weight, color);
    label->setWordWrap(true);
    return label;
}

// Ease in and out as cubic(0.42, 0, 0.58, 1).
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

const QColor nearBlack(0x21, 0x21, 0x21);
} // namespace

HelpPage::HelpPage(QWidget *parent)
    : TitledPage(parent)
{
    setObjectName(u"helpPage"_s);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildNavigation());
    row->addWidget(buildContent(), 1);
    content()->addLayout(row, 1);

    m_scrollAnimation = new QPropertyAnimation(m_scrollArea->verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(scrollDurationMsecs);
    m_scrollAnimation->setEasingCurve(easeInOut());

    retranslate();
}

QLabel *HelpPage::translated(QLabel *label, Text text)
{
    m_labels.append({label, text});
    return label;
}

ParagraphLabel *HelpPage::paragraph(Text text, QWidget *parent)
{
    auto *label = new ParagraphLabel(parent);
    label->setPixelSize(14);
    label->setLineHeight(1.6);
    label->setColor(Palette::text.color());
    m_paragraphs.append({label, text});
    return label;
}

QWidget *HelpPage::buildNavigation()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"helpNavigation"_s);
    scroll->setFixedWidth(navigationWidth);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"#helpNavigation { border: none; border-right: 1px solid #e0e0e0; background: white; }"_s);
    auto *column = new QWidget;
    column->setObjectName(u"helpNavigationColumn"_s);
    column->setStyleSheet(u"#helpNavigationColumn { background: white; }"_s);
    auto *entries = new QVBoxLayout(column);
    entries->setContentsMargins(0, 8, 0, 8);
    entries->setSpacing(0);

    buildNavSection(&S::helpOverview, Section::overview, entries);
    buildNavSection(&S::commonIssues, Section::commonIssues, entries);
    buildNavItem(&S::deviceNotFoundTitle, Section::commonIssues, entries);
    buildNavItem(&S::connectionFailedTitle, Section::commonIssues, entries);
    buildNavItem(&S::webviewNotLoadingTitle, Section::commonIssues, entries);
    buildNavSection(&S::logManagement, Section::logManagement, entries);
    buildNavItem(&S::logDirectoryTitle, Section::logManagement, entries);
    buildNavItem(&S::logViewerTitle, Section::logManagement, entries);
    buildNavItem(&S::logAnalysisTitle, Section::logManagement, entries);
    buildNavSection(&S::faq, Section::faq, entries);
    buildNavItem(&S::faq1Question, Section::faq, entries);
    buildNavItem(&S::faq2Question, Section::faq, entries);
    buildNavItem(&S::faq3Question, Section::faq, entries);
    entries->addStretch(1);

    scroll->setWidget(column);
    return scroll;
}

void HelpPage::buildNavSection(Text text, Section section, QVBoxLayout *column)
{
    QLabel *label = addNavEntry(QMargins(16, 12, 16, 8), section, column);
    Styling::setText(label, 16, QFont::Bold, Palette::primaryColor.color());
    translated(label, text);
}

void HelpPage::buildNavItem(Text text, Section section, QVBoxLayout *column)
{
    QLabel *label = addNavEntry(QMargins(32, 6, 16, 6), section, column);
    Styling::setText(label, 14, QFont::Normal, nearBlack);
    translated(label, text);
}

QLabel *HelpPage::addNavEntry(const QMargins &margins, Section section, QVBoxLayout *column)
{
    auto *entry = new ClickArea;
    auto *box = new QHBoxLayout(entry);
    box->setContentsMargins(margins);
    auto *label = new QLabel(entry);
    label->setWordWrap(true);
    box->addWidget(label);
    connect(entry, &ClickArea::clicked, this, [this, section] { scrollToSection(section); });
    column->addWidget(entry);
    m_navEntries.append(entry);
    m_navTargets.append(section);
    return label;
}

QString HelpPage::navigationText(int entry) const
{
    const auto *label = m_navEntries.at(entry)->findChild<QLabel *>();
    return label ? label->text() : QString();
}

QLabel *HelpPage::buildSectionTitle(Text text, QWidget *parent)
{
    return translated(wrappedLabel(parent, 20, QFont::Bold, Palette::primaryColor.color()), text);
}

QWidget *HelpPage::buildHelpCard(Text title, Text content, QWidget *parent)
{
    auto *card = new HelpCard(parent);
    card->body()->addWidget(translated(HelpCard::makeTitle(card), title));
    card->addDivider();
    card->body()->addWidget(paragraph(content, card));
    return card;
}

QWidget *HelpPage::buildLogDirectoryCard(QWidget *parent)
{
    auto *card = new HelpCard(parent);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(translated(HelpCard::makeTitle(card), &S::logDirectoryTitle), 1);
    m_copyButton = new QPushButton(card);
    m_copyButton->setObjectName(u"copyButton"_s);
    m_copyButton->setCursor(Qt::PointingHandCursor);
    m_copyButton->setMinimumHeight(36);
    m_copyButton->setStyleSheet(
        u"#copyButton { color: %1; background: transparent; border: 1px solid #bdbdbd;"
        " border-radius: 18px; padding: 0px 20px; font-weight: 500; }"
        "#copyButton:hover { background: %2; }"
        "#copyButton:disabled { color: #9e9e9e; border-color: #e0e0e0; }"_s
            .arg(Palette::primaryColor.color().name(), Palette::headerBackground.color().name()));
    m_copyButton->setEnabled(false);
    connect(m_copyButton, &QPushButton::clicked, this, &HelpPage::copyPath);
    titleRow->addWidget(m_copyButton, 0, Qt::AlignVCenter);
    card->body()->addLayout(titleRow);
    card->addDivider();

    card->body()->addWidget(paragraph(&S::logDirectoryContent, card));
    card->body()->addSpacing(8);
    m_pathLabel = new QLabel(card);
    m_pathLabel->setObjectName(u"logDirectoryPath"_s);
    m_pathLabel->setTextFormat(Qt::PlainText);
    m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pathLabel->setCursor(Qt::IBeamCursor);
    m_pathLabel->setWordWrap(true);
    QFont mono(u"monospace"_s);
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(14);
    m_pathLabel->setFont(mono);
    m_pathLabel->setStyleSheet(u"#logDirectoryPath { background: #f5f5f5; border-radius: 4px; padding: 12px; color: %1; }"_s
                                   .arg(Palette::primaryColor.color().name()));
    m_pathLabel->setMinimumHeight(QFontMetrics(mono).height() + 24);
    card->body()->addWidget(m_pathLabel);
    card->body()->addSpacing(12);
    card->body()->addWidget(paragraph(&S::logDirectoryDescription, card));
    return card;
}

QWidget *HelpPage::buildContent()
{
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(u"helpContent"_s);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    column->setObjectName(u"helpContentColumn"_s);
    column->setStyleSheet(u"#helpContentColumn { background: white; }"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);

    // A section: its title, 12 pixels, then each card followed by 16 pixels.
    auto section = [&](Text title, const QList<QWidget *> &cards) {
        auto *widget = new QWidget(column);
        auto *box = new QVBoxLayout(widget);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        box->addWidget(buildSectionTitle(title, widget));
        box->addSpacing(12);
        for (QWidget *card : cards) {
            box->addWidget(card);
            box->addSpacing(16);
        }
        layout->addWidget(widget);
        return widget;
    };
    m_overviewSection = section(&S::helpOverview,
                           {buildHelpCard(&S::helpOverviewTitle, &S::helpOverviewContent, column)});
    m_commonIssuesSection = section(&S::commonIssues,
                               {buildHelpCard(&S::deviceNotFoundTitle, &S::deviceNotFoundContent, column),
                                buildHelpCard(&S::connectionFailedTitle, &S::connectionFailedContent, column),
                                buildHelpCard(&S::webviewNotLoadingTitle, &S::webviewNotLoadingContent, column)});
    m_logManagementSection = section(&S::logManagement,
                                {buildLogDirectoryCard(column),
                                 buildHelpCard(&S::logViewerTitle, &S::logViewerContent, column),
                                 buildHelpCard(&S::logAnalysisTitle, &S::logAnalysisContent, column)});
    m_faqSection = section(&S::faq, {buildHelpCard(&S::faq1Question, &S::faq1Answer, column),
                                buildHelpCard(&S::faq2Question, &S::faq2Answer, column),
                                buildHelpCard(&S::faq3Question, &S::faq3Answer, column)});
    layout->addStretch(1);
    m_scrollArea->setWidget(column);
    return m_scrollArea;
}

QWidget *HelpPage::sectionWidget(Section section) const
{
    switch (section) {
    case Section::overview:
        return m_overviewSection;
    case Section::commonIssues:
        return m_commonIssuesSection;
    case Section::logManagement:
        return m_logManagementSection;
    case Section::faq:
        return m_faqSection;
    }
    return nullptr;
}

void HelpPage::pageEntered()
{
    requestLogDirectoryPath();
}

void HelpPage::requestLogDirectoryPath()
{
    whenFinished(
        this, m_logger.getLogDirectoryPath(),
        [this](const QString &path) {
            if (!isMounted())
                return;
            m_logDirectoryPath = path;
            showPath();
        },
        [this](const QString &error) { m_logger.error(u"获取日志目录路径失败: "_s + error); });
}

void HelpPage::showPath()
{
    m_pathLabel->setText(m_logDirectoryPath);
    m_copyButton->setEnabled(!m_logDirectoryPath.isEmpty());
}

void HelpPage::scrollToSection(Section section)
{
    QWidget *target = sectionWidget(section);
    if (!target || !target->isVisible())
        return;
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    const int top = target->mapTo(m_scrollArea->widget(), QPoint(0, 0)).y();
    // As far as the column can scroll.
    const int value = qBound(bar->minimum(), top, bar->maximum());
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(value);
    m_scrollAnimation->start();
}

void HelpPage::copyPath()
{
    QGuiApplication::clipboard()->setText(m_logDirectoryPath);
    setCopied(true);
    // Each press schedules its own return to "Copy".
    QTimer::singleShot(copiedMsecs, Qt::PreciseTimer, this, [this] {
        if (isMounted())
            setCopied(false);
    });
}

void HelpPage::setCopied(bool copied)
{
    m_isCopied = copied;
    m_copyButton->setText(m_isCopied ? S::current().copied() : S::current().copy());
}

void HelpPage::retranslate()
{
    const S &s = S::current();
    titleBar()->setTitle(s.help());
    for (const auto &[label, text] : std::as_const(m_labels))
        label->setText((s.*text)());
    for (const auto &[label, text] : std::as_const(m_paragraphs))
        label->setParagraph((s.*text)());
    setCopied(m_isCopied);
}
