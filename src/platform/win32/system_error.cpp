#include "platform/win32/system_error.h"

#include <windows.h>

namespace win32 {

SystemError systemError(unsigned long code)
{
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, DWORD(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    SystemError error{code, text ? std::wstring(text) : std::wstring()};
    LocalFree(text);
    return error;
}

} // namespace win32
