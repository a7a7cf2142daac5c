#include "core/settings/saved_locale.h"

#include "core/settings/preferences.h"

using namespace Qt::StringLiterals;

namespace SavedLocale {

std::optional<AppLocale> load()
{
    const Preferences &preferences = Preferences::instance();
    const QString languageCode = preferences.getString(u"language_code"_s);
    if (languageCode.isNull())
        return std::nullopt;
    const QString countryCode = preferences.getString(u"country_code"_s);
    return AppLocale{languageCode, std::nullopt, countryCode.isNull() ? QString() : countryCode};
}

} // namespace SavedLocale
