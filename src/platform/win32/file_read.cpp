#include "platform/win32/file_read.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>

namespace win32 {

int openForReading(const std::wstring &path, SystemError *error)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error)
            *error = systemError(GetLastError());
        return -1;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        // The C runtime's table of descriptors is full.
        CloseHandle(file);
        if (error)
            *error = systemError(ERROR_TOO_MANY_OPEN_FILES);
    }
    return descriptor;
}

void closeDescriptor(int descriptor)
{
    _close(descriptor);
}

} // namespace win32
