#pragma once

#include <string>

namespace win32 {

// Opens Explorer on the folder that holds `file` (a full path, native
// separators) with the file selected; when that fails (the file may have
// gone), opens `folder` instead. Returns whether the request was handed to
// the shell. Initialises COM on the calling thread for the call.
bool showInFolder(const std::wstring &file, const std::wstring &folder);

// Asks for the two landscape orientations. Only tablets honour it;
// elsewhere the call has no effect. Returns false, without asking, under
// Wine: its SetDisplayAutoRotationPreferences (Wine 8) is a placeholder that
// ends the process.
bool requestLandscapeOrientation();

} // namespace win32
