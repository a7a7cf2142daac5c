#pragma once

#include "platform/win32/system_error.h"

#include <string>

namespace win32 {

// Renames the file `from` over `to` (full paths, native separators, on one
// volume) in one step: whatever the directory entry `to` holds (a file, a
// shell shortcut, a symbolic link) is replaced, and nothing it points to is
// opened or written. The rename is on the disk when the call returns. On
// failure `to` is as it was; returns false and fills `error` (when given).
bool replaceFile(const std::wstring &from, const std::wstring &to, SystemError *error);

} // namespace win32
