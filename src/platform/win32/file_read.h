#pragma once

#include "platform/win32/system_error.h"

#include <string>

namespace win32 {

// Opens the existing file `path` (native separators) for reading only,
// sharing reading, writing and deletion with every other handle: while it is
// open, others may still append to the file, rename it or delete it (a file
// deleted while open goes once its last handle is closed). Returns a C
// runtime file descriptor, read-only and binary, whose closing closes the
// file; -1 on failure, with `error` (when given) filled.
int openForReading(const std::wstring &path, SystemError *error);

// Closes a descriptor openForReading gave that nothing else took over.
void closeDescriptor(int descriptor);

} // namespace win32
