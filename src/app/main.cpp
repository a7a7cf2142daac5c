// The entry point: toolkit, logging, saved language, orientation, root.

#include "core/logger/logger_manager.h"
#include "core/settings/preferences.h"
#include "gui/cobots.h"
#include "gui/theme.h"
#include "platform/platform.h"

#include "app_version.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // 1. The toolkit first, so that platform services work before any screen.
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral(KESTROVA_COMPANY_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(KESTROVA_APP_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));

    // 2. Logging: the first use starts the retention sweep and opens the
    //    day's file in the background.
    LoggerManager().initLogger().waitForFinished();

    // 3. The language chosen in an earlier run (the store is read here,
    //    before any window exists).
    const std::optional<AppLocale> savedLocale = Cobots::_loadSavedLocale();

    // 4. Landscape only, where the system has orientations.
    Platform::instance().requestLandscapeOrientation();

    // 5. The application root.
    Theme::apply(app);
    int exitCode = 0;
    {
        Cobots root(savedLocale);
        root.show();
        exitCode = app.exec();
    }

    Preferences::instance().waitForWrites();
    LoggerManager().flush();
    return exitCode;
}
