#include "gui/cobots.h"

#include "core/settings/saved_locale.h"
#include "gui/app_frame.h"
#include "gui/toolkit_translations.h"
#include "gui/widgets/page_stack.h"

#include "platform/platform.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
// The available areas of the screens there are (without taskbars, docks and
// panels), and which of them is the primary screen's.
QList<QRect> availableAreas(int *primary)
{
    QList<QRect> areas;
    *primary = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen())
            *primary = int(areas.size());
        areas.append(screen->availableGeometry());
    }
    return areas;
}
} // namespace

Cobots::Cobots(std::optional<AppLocale> savedLocale, ProgramCollaborators collaborators,
               const QLocale &systemLocale, QWidget *parent)
    : QMainWindow(parent)
    , savedLocale(std::move(savedLocale))
    , m_systemLocale(systemLocale)
    , _locale(this->savedLocale)
    , m_toolkitTranslations(std::make_unique<ToolkitTranslations>())
    , m_frame(new AppFrame(this))
    , m_wiring(nullptr)
{
    setWindowTitle(u"Kestrova"_s);
    setCentralWidget(m_frame);
    placeWindow();
    applyLocale();
    collaborators.toggleLanguage = [this] { toggleLanguage(); };
    m_wiring = new ProgramWiring(pageStack(), std::move(collaborators), this);
    m_wiring->registerRoutes();
    m_wiring->showSplashScreen();
}

Cobots::~Cobots() = default;

std::optional<AppLocale> Cobots::_loadSavedLocale()
{
    return SavedLocale::load();
}

AppLocale Cobots::resolveLocale(const std::optional<AppLocale> &chosen, const QLocale &system)
{
    if (chosen)
        return *chosen;
    if (system.language() != QLocale::C) {
        const QString systemLanguage = system.name().section(u'_', 0, 0);
        for (const AppLocale &supported : AppLocalizationDelegate::supportedLocales()) {
            if (supported.languageCode == systemLanguage)
                return supported;
        }
    }
    return AppLocale{u"zh"_s, std::nullopt, u"CN"_s};
}

void Cobots::placeWindow()
{
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    int primary = 0;
    const QList<QRect> areas = availableAreas(&primary);
    QScreen *opensOn = screen();
    const std::optional<WindowPlacement> saved = SavedWindowPlacement::load();
    m_firstStart = !saved;
    const WindowPlacement placement =
        saved ? WindowFit::restore(*saved, areas, primary, frame)
              : WindowFit::firstStart(opensOn->availableGeometry(), frame,
                                      Platform::instance().maximisesWindowsThatDoNotFit());
    const QScreen *target = QGuiApplication::screenAt(placement.geometry.center());
    setMinimumSize(WindowFit::minimumSizeOn((target ? target : opensOn)->availableGeometry(), frame));
    setGeometry(placement.geometry);
    if (placement.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void Cobots::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (std::exchange(m_shown, true))
        return;
    // Where the window system draws a frame, its size is known only now.
    QTimer::singleShot(0, this, &Cobots::keepFrameOnScreen);
}

void Cobots::keepFrameOnScreen()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    // At the first start the window was placed before its frame was known:
    // where the frame leaves the preferred size no room, it opens as the
    // first start has it then (maximised where that is the system's habit).
    if (m_firstStart) {
        const WindowPlacement first = WindowFit::firstStart(screen()->availableGeometry(), frame,
                                                            Platform::instance().maximisesWindowsThatDoNotFit());
        if (first.maximized) {
            setWindowState(windowState() | Qt::WindowMaximized);
            return;
        }
    }
    int primary = 0;
    const WindowPlacement placed =
        WindowFit::restore(WindowPlacement{inner, false}, availableAreas(&primary), primary, frame);
    if (placed.geometry != inner)
        setGeometry(placed.geometry);
}

WindowPlacement Cobots::placement() const
{
    return WindowPlacement{normalGeometry(), isMaximized()};
}

void Cobots::rememberPlacement() const
{
    SavedWindowPlacement::save(placement());
}

PageStack *Cobots::pageStack() const
{
    return m_frame->pageStack();
}

void Cobots::toggleLanguage()
{
    // Decided from the language on screen: on a system shown in English
    // because nothing was chosen yet, the first press gives Chinese.
    const bool english = resolveLocale(_locale, m_systemLocale).languageCode == u"en";
    const AppLocale next = english ? AppLocale{u"zh"_s, std::nullopt, u"CN"_s}
                                   : AppLocale{u"en"_s, std::nullopt, u"US"_s};
    _locale = next;
    applyLocale();
    SavedLocale::save(next);
}

void Cobots::applyLocale()
{
    const AppLocale shown = resolveLocale(_locale, m_systemLocale);
    if (m_delegate.isSupported(shown))
        m_delegate.load(shown);
    m_toolkitTranslations->use(shown.languageCode);
    // Every screen sets its texts anew on LanguageChange.
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::LanguageChange));
}
