#pragma once

#include <string>

namespace win32 {

// The full path of this process's executable; empty when the system does
// not say.
std::wstring executablePath();

// One string of the executable's version resource (StringFileInfo, for
// example "ProductVersion"), in the first language the resource lists, as
// it is written there. Empty when the executable has no version resource or
// no such string.
std::wstring versionResourceString(const wchar_t *name);

} // namespace win32
