#include "platform/win32/known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace win32 {

std::wstring knownFolderPath(KnownFolder folder, const std::wstring &testRoot)
{
    if (!testRoot.empty()) {
        switch (folder) {
        case KnownFolder::downloads:
            return testRoot + L"\\Downloads";
        case KnownFolder::documents:
            return testRoot + L"\\Documents";
        case KnownFolder::roamingAppData:
            break;
        }
        return testRoot + L"\\AppData\\Roaming";
    }
    REFKNOWNFOLDERID id = folder == KnownFolder::downloads   ? FOLDERID_Downloads
                          : folder == KnownFolder::documents ? FOLDERID_Documents
                                                             : FOLDERID_RoamingAppData;
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path)
        result = path;
    CoTaskMemFree(path);
    return result;
}

} // namespace win32
