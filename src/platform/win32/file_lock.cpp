#include "platform/win32/file_lock.h"

#include <windows.h>

namespace win32 {

bool lockAndReleaseFile(const std::wstring &path, SystemError *error)
{
    // OPEN_EXISTING with write access and no truncation: the content stays.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error)
            *error = systemError(GetLastError());
        return false;
    }
    OVERLAPPED whole{};
    const bool locked =
        LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) != 0;
    if (!locked && error)
        *error = systemError(GetLastError());
    if (locked)
        UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    return locked;
}

} // namespace win32
