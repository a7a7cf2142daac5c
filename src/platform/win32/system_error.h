#pragma once

#include <string>

namespace win32 {

// A failed system call: its error code and the system's description of it.
struct SystemError
{
    unsigned long code = 0;
    // As FormatMessage gives it, line break included; empty when the system
    // has no text for the code.
    std::wstring message;
};

// The error `code` (from GetLastError or WSAGetLastError) with its description.
SystemError systemError(unsigned long code);

} // namespace win32
