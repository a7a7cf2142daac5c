#include "platform/win32/version_resource.h"

#include <windows.h>
#include <winver.h>

#include <vector>

namespace win32 {

std::wstring executablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return std::wstring();
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        // Truncated: the path is longer than the buffer.
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring versionResourceString(const wchar_t *name)
{
    const std::wstring file = executablePath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0)
        return std::wstring();
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return std::wstring();
    struct Translation
    {
        WORD language;
        WORD codePage;
    } *translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations),
                        &length)
        || length < sizeof(Translation))
        return std::wstring();
    wchar_t query[128];
    swprintf_s(query, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage,
               name);
    wchar_t *value = nullptr;
    UINT valueLength = 0;
    if (!VerQueryValueW(data.data(), query, reinterpret_cast<void **>(&value), &valueLength) || !value)
        return std::wstring();
    return value;
}

} // namespace win32
