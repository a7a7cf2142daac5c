// win32::overrideCurrentUser / restoreCurrentUser: the tests' private
// HKEY_CURRENT_USER. What the program writes there must land in the private
// key, and the user's own hive must stay as it was.

#include "platform/win32/registry_override.h"
#include "win32_test.h"

#include <windows.h>
#include <sddl.h>

namespace {

// The signed-in user's hive as HKEY_USERS\<SID>: the same keys as
// HKEY_CURRENT_USER, but not a predefined handle, so it shows the user's
// own hive whatever HKEY_CURRENT_USER is mapped onto.
class UserHive
{
public:
    UserHive()
    {
        HANDLE token = nullptr;
        REQUIRE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<char> user(size);
        REQUIRE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
        CloseHandle(token);
        wchar_t *sid = nullptr;
        REQUIRE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid, &sid));
        const LSTATUS opened = RegOpenKeyExW(HKEY_USERS, sid, 0, KEY_ALL_ACCESS, &m_key);
        LocalFree(sid);
        REQUIRE(opened == ERROR_SUCCESS);
    }
    ~UserHive() { RegCloseKey(m_key); }
    UserHive(const UserHive &) = delete;
    UserHive &operator=(const UserHive &) = delete;

    HKEY key() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

bool keyExists(HKEY root, const std::wstring &subKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::wstring readText(HKEY root, const std::wstring &subKey, const wchar_t *name)
{
    wchar_t value[256];
    DWORD size = sizeof value;
    if (RegGetValueW(root, subKey.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::wstring();
    return value;
}

LSTATUS writeText(HKEY root, const std::wstring &subKey, const wchar_t *name, const std::wstring &value)
{
    return RegSetKeyValueW(root, subKey.c_str(), name, REG_SZ, value.c_str(),
                           DWORD((value.size() + 1) * sizeof(wchar_t)));
}

} // namespace

TEST_CASE("registry override: writes land in the private key; the user's hive is untouched and comes back")
{
    const UserHive hive;
    const std::wstring run = win32test::newGuid();
    const std::wstring privateKey = L"Software\\KestrovaTest-" + run;
    // A preferences key as the program writes it (organisation\application),
    // named for this run so that a real user's own stays out of it.
    const std::wstring storeKey = L"Software\\KestrovaWin32Test-" + run + L"\\Kestrova";
    // A value the user already has.
    const std::wstring userKey = L"Software\\KestrovaWin32TestUser-" + run;
    REQUIRE(writeText(HKEY_CURRENT_USER, userKey, L"language_code", L"en") == ERROR_SUCCESS);

    REQUIRE(win32::overrideCurrentUser(privateKey) == win32::RegistryOverride::done);
    CHECK(writeText(HKEY_CURRENT_USER, storeKey, L"language_code", L"zh") == ERROR_SUCCESS);
    // The program reads back what it wrote ...
    CHECK(readText(HKEY_CURRENT_USER, storeKey, L"language_code") == L"zh");
    // ... which is in the private key, not in the user's hive ...
    CHECK(readText(hive.key(), privateKey + L"\\" + storeKey, L"language_code") == L"zh");
    CHECK(!keyExists(hive.key(), storeKey));
    // ... where the user's own value is as it was, and out of the program's sight.
    CHECK(readText(hive.key(), userKey, L"language_code") == L"en");
    CHECK(!keyExists(HKEY_CURRENT_USER, userKey));

    win32::restoreCurrentUser(privateKey);
    // The private key is gone with everything below it ...
    CHECK(!keyExists(hive.key(), privateKey));
    // ... and HKEY_CURRENT_USER is the user's own again.
    CHECK(readText(HKEY_CURRENT_USER, userKey, L"language_code") == L"en");
    CHECK(!keyExists(HKEY_CURRENT_USER, storeKey));

    RegDeleteTreeW(HKEY_CURRENT_USER, userKey.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, userKey.c_str());
}

TEST_CASE("registry override: a key that cannot be created is reported and nothing is mapped")
{
    const UserHive hive;
    const std::wstring userKey = L"Software\\KestrovaWin32TestUser-" + win32test::newGuid();
    REQUIRE(writeText(HKEY_CURRENT_USER, userKey, L"language_code", L"en") == ERROR_SUCCESS);
    // A key name is at most 255 characters.
    const std::wstring tooLong = L"Software\\" + std::wstring(300, L'k');
    CHECK(win32::overrideCurrentUser(tooLong) == win32::RegistryOverride::keyNotCreated);
    CHECK(readText(HKEY_CURRENT_USER, userKey, L"language_code") == L"en");
    RegDeleteKeyW(HKEY_CURRENT_USER, userKey.c_str());
}
