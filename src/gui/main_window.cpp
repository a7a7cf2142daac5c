#include "gui/main_window.h"

#include "core/settings/saved_locale.h"
#include "gui/app_frame.h"
#include "gui/pages/log_viewer/log_viewer_page.h"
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

MainWindow::MainWindow(std::optional<AppLocale> savedLocale, ProgramCollaborators collaborators,
                       const QLocale &systemLocale, QWidget *parent)
    : QMainWindow(parent)
    , m_systemLocale(systemLocale)
    , m_locale(std::move(savedLocale))
    , m_toolkitTranslations(std::make_unique<ToolkitTranslations>())
    , m_frame(new AppFrame(this))
    , m_wiring(nullptr)
{
    setWindowTitle(u"Kestrova"_s);
    setCentralWidget(m_frame);
    placeWindow();
    applyLocale();
    collaborators.toggleLanguage = [this] { toggleLanguage(); };
    if (!collaborators.logViewerPage)
        collaborators.logViewerPage = [] { return static_cast<Page *>(new LogViewerPage); };
    m_wiring = new ProgramWiring(pageStack(), std::move(collaborators), this);
    m_wiring->showSplashScreen();
}

MainWindow::~MainWindow() = default;

std::optional<AppLocale> MainWindow::loadSavedLocale()
{
    return SavedLocale::load();
}

AppLocale MainWindow::resolveLocale(const std::optional<AppLocale> &chosen, const QLocale &system)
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

void MainWindow::placeWindow()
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

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (std::exchange(m_shown, true))
        return;
    // Where the window system draws a frame, its size is known only now.
    QTimer::singleShot(0, this, &MainWindow::keepFrameOnScreen);
}

void MainWindow::keepFrameOnScreen()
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

WindowPlacement MainWindow::placement() const
{
    return WindowPlacement{normalGeometry(), isMaximized()};
}

void MainWindow::rememberPlacement() const
{
    SavedWindowPlacement::save(placement());
}

PageStack *MainWindow::pageStack() const
{
    return m_frame->pageStack();
}

void MainWindow::toggleLanguage()
{
    // Decided from the language on screen: on a system shown in English
    // because nothing was chosen yet, the first press gives Chinese.
    const bool english = resolveLocale(m_locale, m_systemLocale).languageCode == u"en";
    const AppLocale next = english ? AppLocale{u"zh"_s, std::nullopt, u"CN"_s}
                                   : AppLocale{u"en"_s, std::nullopt, u"US"_s};
    m_locale = next;
    applyLocale();
    SavedLocale::save(next);
}

void MainWindow::applyLocale()
{
    const AppLocale shown = resolveLocale(m_locale, m_systemLocale);
    if (m_delegate.isSupported(shown))
        m_delegate.load(shown);
    m_toolkitTranslations->use(shown.languageCode);
    // Every screen sets its texts anew on LanguageChange.
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::LanguageChange));
}
