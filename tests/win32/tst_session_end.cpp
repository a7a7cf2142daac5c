// win32::sessionMessage and win32::ShutdownBlock: the end of the user's
// session as a GUI program's native event filter sees it.

#include "platform/win32/session_end.h"
#include "win32_test.h"

#include <windows.h>

#include <string>

namespace {

// A top-level window of this thread, never shown.
class TopLevelWindow
{
public:
    TopLevelWindow()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"KestrovaSessionEndTest";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, windowClass.lpszClassName, L"session end test", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                   100, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~TopLevelWindow()
    {
        if (m_window)
            DestroyWindow(m_window);
    }
    TopLevelWindow(const TopLevelWindow &) = delete;
    TopLevelWindow &operator=(const TopLevelWindow &) = delete;

    HWND handle() const { return m_window; }
    std::uintptr_t id() const { return reinterpret_cast<std::uintptr_t>(m_window); }

private:
    HWND m_window = nullptr;
};

} // namespace

TEST_CASE("session end: the messages of a session that ends, and of one that does not")
{
    struct Row
    {
        std::string name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        win32::SessionMessage expected;
    };
    const Row rows[] = {
        {"shutdown asked", WM_QUERYENDSESSION, 0, 0, win32::SessionMessage::queryEnd},
        {"log off asked", WM_QUERYENDSESSION, 0, LPARAM(ENDSESSION_LOGOFF), win32::SessionMessage::queryEnd},
        {"restart manager asks", WM_QUERYENDSESSION, 0, LPARAM(ENDSESSION_CLOSEAPP), win32::SessionMessage::queryEnd},
        {"session ends", WM_ENDSESSION, TRUE, 0, win32::SessionMessage::ending},
        {"log off goes on", WM_ENDSESSION, TRUE, LPARAM(ENDSESSION_LOGOFF), win32::SessionMessage::ending},
        {"cancelled by another program", WM_ENDSESSION, FALSE, 0, win32::SessionMessage::endCancelled},
        {"window closed", WM_CLOSE, 0, 0, win32::SessionMessage::other},
        {"program asked to quit", WM_QUIT, 0, 0, win32::SessionMessage::other},
    };
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x1234));
    for (const Row &row : rows) {
        CAPTURE(row.name);
        MSG msg{};
        msg.hwnd = window;
        msg.message = row.message;
        msg.wParam = row.wParam;
        msg.lParam = row.lParam;
        std::uintptr_t target = 0;
        CHECK(win32::sessionMessage(&msg, &target) == row.expected);
        CHECK(target == 0x1234);
        CHECK(win32::sessionMessage(&msg) == row.expected);
    }
    CHECK(win32::sessionMessage(nullptr) == win32::SessionMessage::other);
}

TEST_CASE("session end: a shutdown block names its reason while it lives")
{
    TopLevelWindow window;
    if (win32test::underWine() && !window.handle()) {
        win32test::wineDiffers("without a display it makes no top-level window: the block is left to Windows");
        return;
    }
    REQUIRE(window.handle());
    const std::wstring reason = L"Kestrova is leaving the robot " + win32test::newGuid();
    {
        win32::ShutdownBlock block(window.id(), reason);
        wchar_t shown[256] = {};
        DWORD size = DWORD(std::size(shown));
        const bool queried = ShutdownBlockReasonQuery(window.handle(), shown, &size) != 0;
        if (win32test::underWine() && !block.isActive()) {
            win32test::wineDiffers("ShutdownBlockReasonCreate is a stub that refuses: the block does nothing");
            CHECK(!queried);
        } else {
            CHECK(block.isActive());
            REQUIRE(queried);
            CHECK(std::wstring(shown) == reason);
        }
    }
    wchar_t shown[256] = {};
    DWORD size = DWORD(std::size(shown));
    CHECK(ShutdownBlockReasonQuery(window.handle(), shown, &size) == 0);
}

TEST_CASE("session end: without a window there is no block")
{
    win32::ShutdownBlock block(0, L"no window");
    CHECK(!block.isActive());
}
