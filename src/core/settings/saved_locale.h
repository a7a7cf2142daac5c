#pragma once

#include "core/generated/l10n.h"

#include <optional>

// The interface language chosen by the user, as the preferences store keeps
// it under "language_code" and "country_code". The only reader and writer of
// those two keys.
namespace SavedLocale {

// None without a language code; an empty country when none is stored.
std::optional<AppLocale> load();

// Stores `locale` in the background, language first (the store keeps call
// order); a locale without a country stores an empty one.
void save(const AppLocale &locale);

} // namespace SavedLocale
