#pragma once

#include <string>

namespace win32 {

enum class KnownFolder {
    downloads,
    documents,
    roamingAppData,
};

// The user's folder from the shell (SHGetKnownFolderPath), native
// separators; empty when the shell knows none. A non-empty `testRoot` keeps
// tests away from the user's own folders: the answer is then
// "<testRoot>\Downloads", "<testRoot>\Documents" or
// "<testRoot>\AppData\Roaming", whether or not it exists.
std::wstring knownFolderPath(KnownFolder folder, const std::wstring &testRoot);

} // namespace win32
