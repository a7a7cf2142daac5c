#include "platform/win32/process.h"

#include <windows.h>

namespace win32 {

bool terminateProcess(std::int64_t pid)
{
    // Process identifiers are 32 bits: a larger one must not be cut down
    // to another process's.
    if (pid <= 0 || pid > std::int64_t(MAXDWORD))
        return false;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (!process)
        return false;
    const bool terminated = TerminateProcess(process, 1) != 0;
    CloseHandle(process);
    return terminated;
}

bool processHasEnded(std::int64_t pid)
{
    if (pid <= 0 || pid > std::int64_t(MAXDWORD))
        return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process) {
        // No process holds that identifier any more.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Never inlined: the frame skipped below must be this function's own.
DECLSPEC_NOINLINE std::vector<std::uintptr_t> stackFrames(unsigned skip)
{
    void *frames[64];
    const USHORT count = CaptureStackBackTrace(DWORD(skip) + 1, 64, frames, nullptr);
    std::vector<std::uintptr_t> result;
    result.reserve(count);
    for (USHORT i = 0; i < count; ++i)
        result.push_back(reinterpret_cast<std::uintptr_t>(frames[i]));
    return result;
}

} // namespace win32
