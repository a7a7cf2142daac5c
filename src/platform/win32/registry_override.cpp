#include "platform/win32/registry_override.h"

#include <windows.h>

namespace win32 {

RegistryOverride overrideCurrentUser(const std::wstring &subKey)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return RegistryOverride::keyNotCreated;
    const bool redirected = RegOverridePredefKey(HKEY_CURRENT_USER, key) == ERROR_SUCCESS;
    RegCloseKey(key);
    return redirected ? RegistryOverride::done : RegistryOverride::notRedirected;
}

void restoreCurrentUser(const std::wstring &subKey)
{
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, subKey.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, subKey.c_str());
}

} // namespace win32
