#pragma once

#include <cstdint>
#include <string>

namespace win32 {

// What a window message says about the end of the user's session (log off,
// shutdown, restart, or an installer's restart manager closing programs).
enum class SessionMessage {
    other,         // anything else
    queryEnd,      // WM_QUERYENDSESSION: may the session end?
    ending,        // WM_ENDSESSION, TRUE: it ends; the process is ended once
                   // the message has been answered
    endCancelled,  // WM_ENDSESSION, FALSE: it does not end after all
};

// Reads `message`, a pointer to the MSG the window system hands a program's
// native event filter. `window`, when given, receives the window the
// message was sent to (its HWND as an integer).
SessionMessage sessionMessage(const void *message, std::uintptr_t *window = nullptr);

// While it lives, a user who ends the session is shown `reason` for this
// program, which the system waits for (ShutdownBlockReasonCreate on
// `window`, a top-level window of the calling thread). Without a window, or
// where the system refuses, it does nothing.
class ShutdownBlock
{
public:
    ShutdownBlock(std::uintptr_t window, const std::wstring &reason);
    ~ShutdownBlock();
    ShutdownBlock(const ShutdownBlock &) = delete;
    ShutdownBlock &operator=(const ShutdownBlock &) = delete;

    // Whether the system took the reason.
    bool isActive() const { return m_active; }

private:
    std::uintptr_t m_window;
    bool m_active = false;
};

} // namespace win32
