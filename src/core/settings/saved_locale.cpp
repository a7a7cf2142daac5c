#include "core/settings/saved_locale.h"

#include "core/settings/preferences.h"

using namespace Qt::StringLiterals;

namespace {
const QString languageKey = u"language_code"_s;
const QString countryKey = u"country_code"_s;
} // namespace

namespace SavedLocale {

std::optional<AppLocale> load()
{
    const Preferences &preferences = Preferences::instance();
    const QString languageCode = preferences.getString(languageKey);
    if (languageCode.isNull())
        return std::nullopt;
    const QString countryCode = preferences.getString(countryKey);
    return AppLocale{languageCode, std::nullopt, countryCode.isNull() ? QString() : countryCode};
}

void save(const AppLocale &locale)
{
    Preferences &preferences = Preferences::instance();
    preferences.setString(languageKey, locale.languageCode);
    preferences.setString(countryKey, locale.countryCode.value_or(QString()));
}

} // namespace SavedLocale
