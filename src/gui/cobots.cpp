#include "gui/cobots.h"

#include "core/settings/saved_locale.h"
#include "gui/app_frame.h"
#include "gui/toolkit_translations.h"
#include "gui/widgets/page_stack.h"

#include <QApplication>
#include <QEvent>

using namespace Qt::StringLiterals;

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
    resize(1280, 800);
    setMinimumSize(900, 560);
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
