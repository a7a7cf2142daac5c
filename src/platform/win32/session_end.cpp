#include "platform/win32/session_end.h"

#include <windows.h>

namespace win32 {

SessionMessage sessionMessage(const void *message, std::uintptr_t *window)
{
    if (!message)
        return SessionMessage::other;
    const MSG *msg = static_cast<const MSG *>(message);
    if (window)
        *window = reinterpret_cast<std::uintptr_t>(msg->hwnd);
    switch (msg->message) {
    case WM_QUERYENDSESSION:
        return SessionMessage::queryEnd;
    case WM_ENDSESSION:
        // wParam: whether the session is being ended.
        return msg->wParam ? SessionMessage::ending : SessionMessage::endCancelled;
    default:
        return SessionMessage::other;
    }
}

ShutdownBlock::ShutdownBlock(std::uintptr_t window, const std::wstring &reason)
    : m_window(window)
{
    if (m_window)
        m_active = ShutdownBlockReasonCreate(reinterpret_cast<HWND>(m_window), reason.c_str()) != 0;
}

ShutdownBlock::~ShutdownBlock()
{
    if (m_active)
        ShutdownBlockReasonDestroy(reinterpret_cast<HWND>(m_window));
}

} // namespace win32
