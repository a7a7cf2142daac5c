// The application root: title, theme, palette, locale resolution and the
// language switch, read back from the real preferences store.

#include "core/generated/intl/messages_all.h"
#include "core/settings/preferences.h"
#include "core/settings/window_placement.h"
#include "gui/main_window.h"
#include "gui/palette.h"
#include "gui/pages/home/home_screen.h"
#include "gui/theme.h"
#include "gui/widgets/page.h"
#include "gui/widgets/page_stack.h"
#include "platform/platform.h"
#include "support/loopback_robots.h"
#include "gui/support/gui_test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <map>
#include <memory>

#include "app_version.h"

using namespace Qt::StringLiterals;

namespace {

// What the store holds on disk, read past the program's own cache.
QString stored(const QString &key)
{
    Preferences::instance().waitForWrites();
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(KESTROVA_COMPANY_NAME),
                       QStringLiteral(KESTROVA_APP_NAME));
    return settings.value(key).toString();
}

void verifyStored(const QString &language, const QString &country)
{
    QCOMPARE(stored(u"language_code"_s), language);
    QCOMPARE(stored(u"country_code"_s), country);
}

void clearStore()
{
    Preferences::instance().remove(u"language_code"_s);
    Preferences::instance().remove(u"country_code"_s);
    Preferences::instance().remove(QString::fromLatin1(SavedWindowPlacement::storageKey));
    Preferences::instance().waitForWrites();
}

// As at the next start: the placement stored, the store read anew.
// A rectangle of `size` in the middle of `area` (where the room left over
// is odd, the odd pixel is left of it and above it).
QRect centredOn(const QRect &area, const QSize &size)
{
    return QRect(area.x() + (area.width() - size.width() + 1) / 2, area.y() + (area.height() - size.height() + 1) / 2,
                 size.width(), size.height());
}

void storePlacement(const WindowPlacement &placement)
{
    SavedWindowPlacement::save(placement);
    Preferences::instance().waitForWrites();
    Preferences::instance().reload();
}

// A page whose only text comes from the catalog.
class LabelPage : public Page
{
public:
    LabelPage()
        : label(new QLabel(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(label);
        retranslate();
    }
    void retranslate() override { label->setText(S::current().about()); }
    QLabel *label;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
    }
    void init() { clearStore(); }

    void windowTitleAndFont()
    {
        MainWindow root(std::nullopt, m_collaborators, QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(root.windowTitle(), u"Kestrova"_s);
        QCOMPARE(QApplication::font().family(), u"SourceHanSansSC"_s);
        // Served by the same design under its Noto name, so Chinese renders.
        QCOMPARE(QFontInfo(QApplication::font()).family(), u"Noto Sans CJK SC"_s);
    }

    // Every kind of widget the screens use is drawn in the program's font
    // once it is shown, also those the platform has fonts of its own for
    // (on Windows: menus, item views, labels, buttons, tool tips).
    void everyKindOfWidgetTakesTheFont_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"QLabel", "QPushButton", "QToolButton", "QCheckBox", "QMenu", "QMessageBox",
                                 "QTableView", "QLineEdit"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void everyKindOfWidgetTakesTheFont()
    {
        QFETCH(QString, kind);
        const std::map<QString, std::function<QWidget *()>> make{
            {u"QLabel"_s, [] { return new QLabel; }},
            {u"QPushButton"_s, [] { return new QPushButton; }},
            {u"QToolButton"_s, [] { return new QToolButton; }},
            {u"QCheckBox"_s, [] { return new QCheckBox; }},
            {u"QMenu"_s, [] { return new QMenu; }},
            {u"QMessageBox"_s, [] { return new QMessageBox; }},
            {u"QTableView"_s, [] { return new QTableView; }},
            {u"QLineEdit"_s, [] { return new QLineEdit; }},
        };
        const std::unique_ptr<QWidget> widget(make.at(kind)());
        widget->ensurePolished();
        QCOMPARE(widget->font().family(), Theme::fontFamily());
        QCOMPARE(widget->font().pixelSize(), 14);
    }

    void palette()
    {
        QCOMPARE(Palette::values.size(), std::size_t(15));
        for (std::size_t i = 0; i < Palette::values.size(); ++i)
            QCOMPARE(Palette::values[i].index, int(i));
        QCOMPARE(Palette::text.color().rgba(), 0xFF4A4A4Au);
        QCOMPARE(Palette::confirmDisabled.color(), Palette::cancelDisabled.color());
        QCOMPARE(Palette::confirmDisabled.color().rgba(), 0xFF646464u);
        QCOMPARE(Palette::headerBackground.color(), Palette::splashBackground.color());
        QCOMPARE(Palette::splashBackground.color().rgba(), 0xFFFFF5F0u);
        for (const PaletteColor &orange : {Palette::primaryColor, Palette::highlight,
                                          Palette::statusBar, Palette::confirmDefault})
            QCOMPARE(orange.color().rgba(), 0xFFD65E39u);
        QCOMPARE(PaletteColor(0, 256 + 1, -1, 512).color().rgba(), 0xFF01FF00u);
    }

    void resolveLocale_data()
    {
        QTest::addColumn<std::optional<AppLocale>>("chosen");
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<AppLocale>("shown");
        const AppLocale zhCN{u"zh"_s, std::nullopt, u"CN"_s};
        const AppLocale en{u"en"_s, std::nullopt, std::nullopt};
        QTest::newRow("german system") << std::optional<AppLocale>() << QLocale(QLocale::German) << zhCN;
        QTest::newRow("english system") << std::optional<AppLocale>() << QLocale(QLocale::English, QLocale::UnitedKingdom) << en;
        QTest::newRow("chinese taiwan system") << std::optional<AppLocale>() << QLocale(QLocale::Chinese, QLocale::Taiwan)
                                               << AppLocale{u"zh"_s, std::nullopt, std::nullopt};
        QTest::newRow("no system locale") << std::optional<AppLocale>() << QLocale::c() << zhCN;
        QTest::newRow("chosen wins") << std::optional<AppLocale>(zhCN) << QLocale(QLocale::English) << zhCN;
    }

    void resolveLocale()
    {
        QFETCH(std::optional<AppLocale>, chosen);
        QFETCH(QLocale, system);
        QFETCH(AppLocale, shown);
        QCOMPARE(MainWindow::resolveLocale(chosen, system), shown);
    }

    void germanSystemStartsChineseAndFirstToggleGivesEnglish()
    {
        MainWindow root(MainWindow::loadSavedLocale(), m_collaborators, QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(Intl::currentLocaleName(), u"zh_CN"_s);
        QCOMPARE(S::current().about(), u"关于"_s);
        root.toggleLanguage();
        QCOMPARE(S::current().about(), u"About"_s);
        verifyStored(u"en"_s, u"US"_s);
    }

    void englishSystemFirstToggleSwitchesToChinese()
    {
        // Nothing chosen yet, English shown because of the system: the first
        // press switches, as the button promises.
        MainWindow root(MainWindow::loadSavedLocale(), m_collaborators, QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(S::current().about(), u"About"_s);
        QVERIFY(!root.locale().has_value());

        root.toggleLanguage();
        QCOMPARE(S::current().about(), u"关于"_s);
        QCOMPARE(Intl::currentLocaleName(), u"zh_CN"_s);
        verifyStored(u"zh"_s, u"CN"_s);

        root.toggleLanguage();
        QCOMPARE(S::current().about(), u"About"_s);
        verifyStored(u"en"_s, u"US"_s);
    }

    void storedChineseWinsOverSystem()
    {
        Preferences::instance().setString(u"language_code"_s, u"zh"_s);
        Preferences::instance().setString(u"country_code"_s, u"CN"_s);
        Preferences::instance().waitForWrites();
        Preferences::instance().reload();  // as at the next start
        MainWindow root(MainWindow::loadSavedLocale(), m_collaborators, QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(Intl::currentLocaleName(), u"zh_CN"_s);
        QCOMPARE(S::current().switchLanguage(), u"Switch to English"_s);
    }

    void storedEnglishWithoutCountry()
    {
        Preferences::instance().setString(u"language_code"_s, u"en"_s);
        Preferences::instance().waitForWrites();
        Preferences::instance().reload();
        const std::optional<AppLocale> saved = MainWindow::loadSavedLocale();
        QVERIFY(saved.has_value());
        QCOMPARE(saved->countryCode, std::optional<QString>(QString()));
        MainWindow root(saved, m_collaborators, QLocale(QLocale::German));
        QCOMPARE(Intl::currentLocaleName(), u"en"_s);
        QCOMPARE(S::current().about(), u"About"_s);
        root.toggleLanguage();
        QCOMPARE(S::current().about(), u"关于"_s);
        verifyStored(u"zh"_s, u"CN"_s);
    }

    void openScreenIsRedrawnInTheNewLanguage()
    {
        MainWindow root(std::nullopt, m_collaborators, QLocale(QLocale::English));
        auto *page = new LabelPage;
        root.pageStack()->push(page);
        root.show();
        QCOMPARE(page->label->text(), u"About"_s);
        root.toggleLanguage();  // en -> zh
        QTRY_COMPARE(page->label->text(), u"关于"_s);
    }

    // On whatever screen the test has: 1280x800 in the middle of its
    // available area where that has room for it, otherwise as large as fits
    // there (maximised where the system does that). Once the frame is drawn
    // the whole window is on the screen; where the frame leaves no room for
    // 1280x800 and the system maximises such windows, it is maximised.
    void firstStartFitsTheScreen()
    {
        MainWindow root(std::nullopt, m_collaborators, QLocale(QLocale::English));
        const QRect area = root.screen()->availableGeometry();
        const bool maximises = Platform::instance().maximisesWindowsThatDoNotFit();
        QCOMPARE(root.geometry(), centredOn(area, QSize(1280, 800).boundedTo(area.size())));
        const bool fits = area.width() >= 1280 && area.height() >= 800;
        QCOMPARE(root.isMaximized(), !fits && maximises);
        QCOMPARE(root.minimumSize(), QSize(900, 560).boundedTo(area.size()));
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        const QMargins frame = root.windowHandle()->frameMargins();
        const bool fitsWithFrame = area.width() >= 1280 + frame.left() + frame.right()
                                   && area.height() >= 800 + frame.top() + frame.bottom();
        QTRY_VERIFY(root.isMaximized() || area.contains(root.frameGeometry()));
        QCOMPARE(root.isMaximized(), !fitsWithFrame && maximises);
    }

    void sizeAndPlaceTheUserSetAreThereAtTheNextStart()
    {
        const QRect chosen(100, 80, 1000, 640);
        {
            MainWindow root(std::nullopt, m_collaborators, QLocale(QLocale::English));
            root.show();
            QVERIFY(QTest::qWaitForWindowExposed(&root));
            root.setGeometry(chosen);
            QTRY_COMPARE(root.geometry(), chosen);
            root.rememberPlacement();
        }
        Preferences::instance().waitForWrites();
        Preferences::instance().reload();
        MainWindow next(std::nullopt, m_collaborators, QLocale(QLocale::English));
        QCOMPARE(next.geometry(), chosen);
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QTRY_COMPARE(next.geometry(), chosen);
    }

    void placeOnAScreenThatIsGoneMovesOntoThisOne()
    {
        // Left on a second screen right of this one, unplugged since: it
        // opens in the middle of this one, as large as it was.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(area.width() >= 1100 && area.height() >= 700, "a screen with room for the window");
        storePlacement(WindowPlacement{{area.right() + 280, area.top() + 100, 1100, 700}, false});
        MainWindow root(std::nullopt, m_collaborators, QLocale(QLocale::English));
        QCOMPARE(root.geometry(), centredOn(area, QSize(1100, 700)));
    }

    void maximisedStaysMaximised()
    {
        storePlacement(WindowPlacement{{150, 120, 1000, 640}, true});
        MainWindow root(std::nullopt, m_collaborators, QLocale(QLocale::English));
        QVERIFY(root.windowState() & Qt::WindowMaximized);
        // The place it returns to when it is no longer maximised.
        QCOMPARE(root.placement(), (WindowPlacement{{150, 120, 1000, 640}, true}));
    }

private:
    // The root opens on the start-up screen, which brings up the home screen
    // and its discovery after two seconds: keep that on loopback.
    LoopbackRobots m_robots;
    const ProgramCollaborators m_collaborators = m_robots.collaborators();
};

KESTROVA_GUI_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
