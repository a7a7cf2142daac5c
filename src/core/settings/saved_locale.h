#pragma once

#include "core/generated/l10n.h"

#include <optional>

// The interface language chosen in an earlier run, as the preferences store
// keeps it under "language_code" and "country_code".
namespace SavedLocale {

// None without a language code; an empty country when none is stored.
std::optional<AppLocale> load();

} // namespace SavedLocale
