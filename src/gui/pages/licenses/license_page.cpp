#include "gui/pages/licenses/license_page.h"

#include "core/generated/l10n.h"
#include "gui/pages/licenses/license_catalog.h"
#include "gui/palette.h"
#include "gui/widgets/page_title_bar.h"
#include "gui/widgets/styling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QColor grey(0x75, 0x75, 0x75);
} // namespace

LicensePage::LicensePage(const QString &applicationName, const QString &version, QWidget *parent)
    : TitledPage(parent)
    , m_name(Styling::label(this, 24, QFont::Bold, Palette::text.color()))
    , m_version(Styling::label(this, 14, QFont::Normal, grey))
    , m_caption(Styling::label(this, 13, QFont::Normal, grey))
    , m_list(new QListWidget(this))
    , m_componentTitle(Styling::label(this, 18, QFont::Bold, Palette::text.color()))
    , m_text(new QPlainTextEdit(this))
    , m_components(LicenseCatalog::components())
{
    setObjectName(u"licensePage"_s);
    titleBar()->setTitle(applicationName);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    content()->addLayout(body, 1);

    // Left: who we are, then the components.
    auto *master = new QWidget(this);
    master->setObjectName(u"licenseMaster"_s);
    master->setFixedWidth(340);
    auto *masterLayout = new QVBoxLayout(master);
    masterLayout->setContentsMargins(0, 24, 0, 0);
    masterLayout->setSpacing(4);
    m_name->setObjectName(u"applicationName"_s);
    m_name->setText(applicationName);
    m_name->setAlignment(Qt::AlignHCenter);
    masterLayout->addWidget(m_name);
    m_version->setObjectName(u"applicationVersion"_s);
    m_version->setText(version);
    m_version->setAlignment(Qt::AlignHCenter);
    masterLayout->addWidget(m_version);
    m_caption->setAlignment(Qt::AlignHCenter);
    m_caption->setWordWrap(true);
    m_caption->setContentsMargins(16, 8, 16, 8);
    masterLayout->addWidget(m_caption);
    m_list->setObjectName(u"licenseComponents"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWordWrap(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(u"QListWidget { outline: none; }"
                          "QListWidget::item { padding: 10px 16px; border-bottom: 1px solid #f0f0f0; color: %1; }"
                          "QListWidget::item:selected { background: %2; color: %3; }"
                          "QListWidget::item:hover:!selected { background: #fafafa; }"_s
                              .arg(Palette::text.color().name(), Palette::headerBackground.color().name(),
                                   Palette::primaryColor.color().name()));
    for (const LicenseComponent &component : std::as_const(m_components))
        new QListWidgetItem(component.name + u'\n' + component.license, m_list);
    masterLayout->addWidget(m_list, 1);
    body->addWidget(master);
    auto *line = new QFrame(this);
    line->setObjectName(u"licenseDivider"_s);
    line->setFixedWidth(1);
    line->setStyleSheet(u"#licenseDivider { background: #e0e0e0; border: none; }"_s);
    body->addWidget(line);

    // Right: the chosen component's texts.
    auto *detail = new QVBoxLayout;
    detail->setContentsMargins(24, 16, 24, 16);
    detail->setSpacing(12);
    m_componentTitle->setObjectName(u"componentTitle"_s);
    detail->addWidget(m_componentTitle);
    m_text->setObjectName(u"licenseText"_s);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setFrameShape(QFrame::NoFrame);
    QFont mono(u"monospace"_s);
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(12);
    m_text->setFont(mono);
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::Text, Palette::text.color());
    textPalette.setColor(QPalette::Base, QColor(0xFA, 0xFA, 0xFA));
    m_text->setPalette(textPalette);
    detail->addWidget(m_text, 1);
    body->addLayout(detail, 1);

    connect(m_list, &QListWidget::currentRowChanged, this, &LicensePage::showComponent);
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    retranslate();
}

void LicensePage::showComponent(int row)
{
    if (row < 0 || row >= m_components.size())
        return;
    const LicenseComponent &component = m_components.at(row);
    m_componentTitle->setText(component.name);
    m_text->setAccessibleName(component.name);
    m_text->setPlainText(LicenseCatalog::text(component));
}

QString LicensePage::shownText() const
{
    return m_text->toPlainText();
}

QString LicensePage::applicationName() const
{
    return m_name->text();
}

QString LicensePage::versionText() const
{
    return m_version->text();
}

void LicensePage::retranslate()
{
    m_caption->setText(S::current().thirdPartyDisclaimer());
    m_list->setAccessibleName(S::current().thirdPartyDisclaimer());
}
