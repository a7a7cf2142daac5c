#include "gui/pages/about/about_page.h"

#include "core/generated/l10n.h"
#include "core/when_finished.h"
#include "gui/app_version_query.h"
#include "gui/palette.h"
#include "gui/widgets/click_area.h"
#include "gui/widgets/icon_label.h"
#include "gui/widgets/page_title_bar.h"
#include "gui/widgets/styling.h"
#include "platform/platform.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QColor grey(0x75, 0x75, 0x75);
} // namespace

AboutPage::AboutPage(QWidget *parent)
    : TitledPage(parent)
    , m_description(Styling::label(this, 16, QFont::Normal, grey))
    , m_version(Styling::label(this, 16, QFont::Normal, grey))
    , m_website(Styling::label(this, 16, QFont::Normal, Palette::primaryColor.color()))
    , m_copyright(Styling::label(this, 13, QFont::Normal, grey))
    , m_link(new ClickArea(this))
{
    setObjectName(u"aboutPage"_s);
    QVBoxLayout *layout = content();
    layout->addStretch(1);

    // The centred block, 650 wide: two columns 50 apart.
    auto *block = new QWidget(this);
    block->setFixedWidth(650);
    auto *columns = new QHBoxLayout(block);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(50);

    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    left->addStretch(1);
    auto *logo = new QLabel(block);
    logo->setObjectName(u"logo"_s);
    const QPixmap logoPicture(QString::fromLatin1(logoPath));
    const qreal dpr = devicePixelRatioF();
    QPixmap scaledLogo = logoPicture.scaledToHeight(qRound(40 * dpr), Qt::SmoothTransformation);
    scaledLogo.setDevicePixelRatio(dpr);
    logo->setPixmap(scaledLogo);
    left->addWidget(logo, 0, Qt::AlignLeft);
    left->addSpacing(20);
    m_description->setObjectName(u"appDescription"_s);
    m_description->setWordWrap(true);
    left->addWidget(m_description);
    left->addSpacing(8);
    m_version->setObjectName(u"versionLine"_s);
    left->addWidget(m_version);
    left->addStretch(1);
    columns->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(12);
    auto *card = new QLabel(block);
    card->setObjectName(u"qrCode"_s);
    card->setFixedSize(120 + 16, 120 + 16);
    card->setAlignment(Qt::AlignCenter);
    card->setStyleSheet(u"#qrCode { background: white; border-radius: 8px; }"_s);
    QPixmap qr = QPixmap(QString::fromLatin1(qrCodePath))
                     .scaled(QSize(120, 120) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    qr.setDevicePixelRatio(dpr);
    card->setPixmap(qr);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 40));
    card->setGraphicsEffect(shadow);
    right->addWidget(card, 0, Qt::AlignHCenter);

    m_link->setObjectName(u"websiteLink"_s);
    auto *linkRow = new QHBoxLayout(m_link);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->setSpacing(6);
    linkRow->addWidget(new IconLabel(u"public"_s, Palette::primaryColor.color(), 18, m_link));
    QFont linkFont = m_website->font();
    linkFont.setUnderline(true);
    m_website->setFont(linkFont);
    linkRow->addWidget(m_website);
    connect(m_link, &ClickArea::clicked, this, &AboutPage::launchWebsite);
    right->addWidget(m_link, 0, Qt::AlignHCenter);
    columns->addLayout(right, 0);

    layout->addWidget(block, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    m_copyright->setObjectName(u"copyright"_s);
    m_copyright->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_copyright);
    layout->addSpacing(40);

    retranslate();
    loadVersion();
}

QString AboutPage::unifyVersion(const QString &version, const QString &buildNumber)
{
    return u"v"_s + Platform::AppVersion{QString(), version, buildNumber}.versionWithBuild();
}

QUrl AboutPage::websiteUrl()
{
    return QUrl(u"https://"_s + S::current().website());
}

QString AboutPage::versionLine() const
{
    return m_version->text();
}

void AboutPage::loadVersion()
{
    whenFinished(this, AppVersionQuery::query(), [this](const Platform::AppVersion &version) {
        // The answer may come before the page is placed on the stack (it
        // is kept from an earlier query); only a page that left drops it.
        if (m_left)
            return;
        m_versionText = unifyVersion(version.version, version.buildNumber);
        retranslate();
    });
}

void AboutPage::pageRemoved()
{
    m_left = true;
}

void AboutPage::launchWebsite()
{
    const QUrl url = websiteUrl();
    if (!Platform::instance().canLaunchUrl(url))
        return;
    Platform::instance().launchUrl(url);
}

void AboutPage::retranslate()
{
    const S &s = S::current();
    titleBar()->setTitle(s.about());
    m_description->setText(s.appDescription());
    // The message ends in a blank itself: two blanks before the version.
    m_version->setText(s.version(QString()) + u' ' + m_versionText);
    m_website->setText(s.website());
    m_copyright->setText(s.copyright());
}
