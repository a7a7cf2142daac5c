#include "platform/win32/shell.h"

#include "platform/win32/system_facts.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

namespace win32 {

bool showInFolder(const std::wstring &file, const std::wstring &folder)
{
    // COM must be usable on this (GUI) thread; Qt initialises it for its
    // own dialogs, and a second initialisation is harmless.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool shown = false;
    PIDLIST_ABSOLUTE item = nullptr;
    if (SUCCEEDED(SHParseDisplayName(file.c_str(), nullptr, &item, 0, nullptr)) && item) {
        shown = SUCCEEDED(SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
        CoTaskMemFree(item);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    if (shown)
        return true;
    return reinterpret_cast<INT_PTR>(
               ShellExecuteW(nullptr, L"explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL))
           > 32;
}

bool requestLandscapeOrientation()
{
    if (underWine())
        return false;
    return SetDisplayAutoRotationPreferences(static_cast<ORIENTATION_PREFERENCE>(
        ORIENTATION_PREFERENCE_LANDSCAPE | ORIENTATION_PREFERENCE_LANDSCAPE_FLIPPED));
}

} // namespace win32
