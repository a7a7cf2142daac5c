// win32::knownFolderPath: the user's folders from the shell, and the test
// root that moves them out of the user's way.

#include "platform/win32/known_folders.h"
#include "win32_test.h"

#include <windows.h>
#include <shlobj.h>

using win32::KnownFolder;
using win32test::environment;
using win32test::isFolder;

namespace {

// The same folder through the shell's older interface (SHGetFolderPathW),
// which does not go through SHGetKnownFolderPath.
std::wstring shellFolder(int csidl)
{
    wchar_t path[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return std::wstring();
    return path;
}

struct UserFolder
{
    std::string name;
    KnownFolder folder;
    // Below a test root.
    const wchar_t *belowTestRoot;
};

const UserFolder folders[] = {
    {"Documents", KnownFolder::documents, L"\\Documents"},
    {"Downloads", KnownFolder::downloads, L"\\Downloads"},
    {"roaming application data", KnownFolder::roamingAppData, L"\\AppData\\Roaming"},
};

} // namespace

TEST_CASE("known folders: Documents, Downloads and roaming application data resolve to the user's folders")
{
    const std::wstring profile = environment(L"USERPROFILE");
    REQUIRE(!profile.empty());
    // In a profile as Windows makes it: Documents and roaming data as the
    // older interface and the environment name them, Downloads beside them
    // in the profile (it has no older name).
    const std::wstring expected[] = {shellFolder(CSIDL_PERSONAL), profile + L"\\Downloads", environment(L"APPDATA")};
    for (size_t i = 0; i < std::size(folders); ++i) {
        CAPTURE(folders[i].name);
        const std::wstring path = win32::knownFolderPath(folders[i].folder, std::wstring());
        CHECK(!expected[i].empty());
        CHECK(win32test::sameIgnoringCase(path, expected[i]));
        CHECK(isFolder(path));
        CHECK(path.find(L'/') == std::wstring::npos);
    }
}

TEST_CASE("known folders: a test root moves them below it, an empty one puts them back")
{
    const std::wstring roots[] = {
        L"C:\\kestrova-test\\home",
        // Non-ASCII, as a Chinese user's profile path is: kept as given.
        L"C:\\Users\\\u6d4b\u8bd5\\AppData\\Local\\Temp\\kestrova-test-1",
        // A network path is not looked at either.
        L"\\\\server\\share\\home",
    };
    for (const UserFolder &folder : folders) {
        CAPTURE(folder.name);
        const std::wstring before = win32::knownFolderPath(folder.folder, std::wstring());
        REQUIRE(!before.empty());
        for (const std::wstring &root : roots) {
            CAPTURE(root);
            const std::wstring moved = win32::knownFolderPath(folder.folder, root);
            CHECK(moved == root + folder.belowTestRoot);
            // Answered, not made: the folder need not exist.
            CHECK(!isFolder(moved));
            CHECK(win32::knownFolderPath(folder.folder, std::wstring()) == before);
        }
    }
}
