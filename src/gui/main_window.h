#pragma once

#include "core/generated/l10n.h"
#include "core/settings/window_placement.h"
#include "gui/program_wiring.h"

#include <QLocale>
#include <QMainWindow>

#include <memory>
#include <optional>

class AppFrame;
class PageStack;
class ToolkitTranslations;

// The application root: the main window titled "Kestrova", its frame (page
// stack and message bars), the display language and the language switch.
// The program's wiring (ProgramWiring) is made here, from `collaborators`
// (with the log viewer page when they bring none), and starts the first
// screen.
//
// The window opens where the user left it in an earlier run (moved onto a
// screen that is there now), else fitted to the screen it opens on
// (WindowFit); rememberPlacement() keeps its place for the next start.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // `savedLocale` is the language chosen in an earlier run, if any;
    // `collaborators` what the program is made of (ProgramCollaborators()
    // for the product's); `systemLocale` the operating system's preferred
    // locale. The language switch is the root's own.
    MainWindow(std::optional<AppLocale> savedLocale, ProgramCollaborators collaborators,
               const QLocale &systemLocale = QLocale::system(), QWidget *parent = nullptr);
    ~MainWindow() override;

    // Reads the locale saved under "language_code" and "country_code": none
    // without a language code, an empty country when none is stored.
    static std::optional<AppLocale> loadSavedLocale();

    // Which locale the interface shows: the chosen one; else the first
    // supported locale with the system's language; else Chinese for China.
    static AppLocale resolveLocale(const std::optional<AppLocale> &chosen, const QLocale &system);

    // Switches from the language shown to the other one (English to Chinese
    // "zh"/"CN", anything else to English "en"/"US"), redraws every screen
    // and remembers the choice.
    void toggleLanguage();

    const std::optional<AppLocale> &locale() const { return m_locale; }

    // Where the window is now (its size and place when not maximised), as
    // the next start restores it.
    WindowPlacement placement() const;
    // Stores placement() for the next start. The program calls it once as
    // it ends, whichever way it ends.
    void rememberPlacement() const;

    PageStack *pageStack() const;
    AppFrame *frame() const { return m_frame; }
    ProgramWiring *wiring() const { return m_wiring; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyLocale();
    // Places the window before it is first shown.
    void placeWindow();
    // Once the window system has drawn its frame: the whole window, frame
    // and all, on a screen; at a first start where the frame leaves no room
    // for the preferred size, maximised where the system does that.
    void keepFrameOnScreen();

    const QLocale m_systemLocale;
    // The language chosen (in an earlier run or since), if any.
    std::optional<AppLocale> m_locale;
    AppLocalizationDelegate m_delegate;
    std::unique_ptr<ToolkitTranslations> m_toolkitTranslations;
    AppFrame *m_frame;
    ProgramWiring *m_wiring;
    bool m_shown = false;
    // No placement was remembered: the window opened as at its first start.
    bool m_firstStart = false;
};
