#include "gui/pages/home/home_bottom_bar.h"

#include "core/generated/l10n.h"
#include "core/when_finished.h"
#include "gui/app_version_query.h"
#include "gui/pages/about/about_page.h"
#include "gui/palette.h"
#include "gui/widgets/accessibility.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/icon_font.h"
#include "gui/widgets/styling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>

using namespace Qt::StringLiterals;

namespace {
// The "more" menu draws its icons at 24 pixels.
class MenuIconStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_SmallIconSize)
            return 24;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};
} // namespace

HomeBottomBar::HomeBottomBar(const HomeActions &actions, QWidget *parent)
    : QWidget(parent)
    , m_version(Styling::label(this, 16, QFont::Medium, Palette::text.color()))
    , m_menu(new QMenu(this))
    , m_actions(actions)
{
    setObjectName(u"homeBottomBar"_s);
    Accessibility::setRole(this, QAccessible::ToolBar);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(0);

    m_version->setObjectName(u"versionLabel"_s);
    m_version->setFixedWidth(versionPlaceWidth);
    layout->addWidget(m_version);
    layout->addStretch(1);

    m_language = addButton(u"translate"_s, u"switchLanguageButton"_s, m_actions.language);
    m_manual = addButton(u"rss_feed"_s, u"manualConnectionButton"_s, m_actions.manualConnection);
    m_history = addButton(u"history"_s, u"connectionHistoryButton"_s, m_actions.history);
    m_help = addButton(u"help_outline"_s, u"helpButton"_s, m_actions.help);
    m_about = addButton(u"info_outline"_s, u"aboutButton"_s, m_actions.about);
    m_more = addButton(u"more_vert"_s, u"moreButton"_s, nullptr);
    for (IconButton *button : {m_language, m_manual, m_history, m_help, m_about}) {
        layout->addWidget(button);
        layout->addSpacing(10);
    }
    layout->addWidget(m_more);

    connect(m_more, &IconButton::clicked, this, &HomeBottomBar::openMoreMenu);

    m_menu->setObjectName(u"moreMenu"_s);
    auto *menuStyle = new MenuIconStyle;
    menuStyle->setParent(m_menu);
    m_menu->setStyle(menuStyle);
    const QColor iconColor = Palette::text.color();
    m_actions.licenses->setIcon(IconFont::icon(u"verified"_s, iconColor));
    m_actions.licenses->setData(u"license"_s);
    m_actions.logViewer->setIcon(IconFont::icon(u"description"_s, iconColor));
    m_actions.logViewer->setData(u"log_viewer"_s);
    m_actions.robotNetworks->setIcon(IconFont::icon(u"lan"_s, iconColor));
    m_actions.robotNetworks->setData(u"robot_networks"_s);
    m_menu->addActions({m_actions.licenses, m_actions.logViewer, m_actions.robotNetworks});

    // The version is asked once per run; until it is known the place
    // stays empty at its fixed width.
    whenFinished(this, AppVersionQuery::query(), [this](const Platform::AppVersion &version) {
        m_version->setText(AboutPage::unifyVersion(version.version, version.buildNumber));
        m_version->setMinimumWidth(0);
        m_version->setMaximumWidth(QWIDGETSIZE_MAX);
    });
    retranslate();
}

IconButton *HomeBottomBar::addButton(const QString &icon, const QString &objectName, QAction *action)
{
    auto *button = new IconButton(icon, this);
    button->setObjectName(objectName);
    button->setIconSize(24);
    if (action)
        connect(button, &IconButton::clicked, action, &QAction::trigger);
    return button;
}

void HomeBottomBar::retranslate()
{
    const S &s = S::current();
    setAccessibleName(s.toolbar());
    m_actions.language->setText(s.switchLanguage());
    m_actions.manualConnection->setText(s.manualConnection());
    m_actions.history->setText(s.connectionHistory());
    m_actions.help->setText(s.help());
    m_actions.about->setText(s.about());
    m_actions.licenses->setText(s.thirdPartyDisclaimer());
    m_actions.logViewer->setText(s.logViewer());
    m_actions.robotNetworks->setText(s.robotNetworks());
    m_language->setLabel(m_actions.language->text());
    m_manual->setLabel(m_actions.manualConnection->text());
    m_history->setLabel(m_actions.history->text());
    m_help->setLabel(m_actions.help->text());
    m_about->setLabel(m_actions.about->text());
    m_more->setLabel(s.more());
    // What the menu holds, which the button's look does not tell.
    m_more->setAccessibleDescription(
        QStringList{s.thirdPartyDisclaimer(), s.logViewer(), s.robotNetworks()}.join(u", "_s));
    m_menu->setAccessibleName(s.more());
}

QString HomeBottomBar::versionText() const
{
    return m_version->text();
}

QPoint HomeBottomBar::moreMenuPosition() const
{
    // 10 to the right of and 130 above the button, kept 8 pixels inside the
    // window (the button sits at the window's right edge).
    QPoint position = m_more->mapToGlobal(QPoint(10, -130));
    const QRect window = m_more->window()->geometry();
    const QSize menu = m_menu->sizeHint();
    position.setX(qMax(window.left() + 8, qMin(position.x(), window.right() - 8 - menu.width())));
    position.setY(qMax(window.top() + 8, qMin(position.y(), window.bottom() - 8 - menu.height())));
    return position;
}

void HomeBottomBar::openMoreMenu()
{
    m_menu->popup(moreMenuPosition());
    // Opened from the keyboard (the mouse does not focus the button): the
    // first entry is marked, so that Enter takes it and the arrows move on.
    if (m_more->hasFocus() && !m_menu->actions().isEmpty())
        m_menu->setActiveAction(m_menu->actions().constFirst());
}

void HomeBottomBar::paintEvent(QPaintEvent *)
{
    // The thin light-grey line that separates the bar from the table.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(QRect(0, 0, width(), 1), QColor(0xE0, 0xE0, 0xE0));
}
