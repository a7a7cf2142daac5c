#pragma once

#include <string>

namespace win32 {

enum class RegistryOverride {
    done,
    // The key could not be created.
    keyNotCreated,
    // The key exists but HKEY_CURRENT_USER could not be mapped onto it.
    notRedirected,
};

// For tests: creates the key `subKey` below HKEY_CURRENT_USER and maps
// HKEY_CURRENT_USER onto it for this process (RegOverridePredefKey), so that
// what the program stores in the registry is real but private.
RegistryOverride overrideCurrentUser(const std::wstring &subKey);

// Ends the mapping and deletes the key `subKey` with everything below it.
void restoreCurrentUser(const std::wstring &subKey);

} // namespace win32
