#pragma once

#include "platform/win32/system_error.h"

#include <string>

namespace win32 {

// Opens the existing file `path` (native separators) for writing without
// truncating it, takes an exclusive lock on the whole file without waiting,
// releases it and closes the file. On failure returns false and fills
// `error` (when given) from the call that failed.
bool lockAndReleaseFile(const std::wstring &path, SystemError *error);

} // namespace win32
