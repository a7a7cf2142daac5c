#include "platform/win32/file_replace.h"

#include <windows.h>

namespace win32 {

bool replaceFile(const std::wstring &from, const std::wstring &to, SystemError *error)
{
    // MoveFileEx works on directory entries: a .lnk is a file like any
    // other to it (only the shell reads it as a shortcut), and a symbolic
    // link is replaced, not followed. No MOVEFILE_COPY_ALLOWED: a copy
    // would write into the file at `to`.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (error)
        *error = systemError(GetLastError());
    return false;
}

} // namespace win32
