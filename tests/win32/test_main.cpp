// The Win32 helpers' test program (doctest), for Windows and for Wine.
//
// With one of these arguments it is instead a child process of the tests:
//   --wait-to-be-ended    the process that the process tests end: it waits,
//                         and exits by itself with 0 after a minute if
//                         nobody ends it;
//   --request-landscape   asks for the landscape orientations
//                         (win32::requestLandscapeOrientation), prints the
//                         preference the process then has and exits with 0
//                         ("not asked" where the helper does not ask);
//                         an exception ends it with the exception's code.

#define DOCTEST_CONFIG_IMPLEMENT
#include "platform/win32/shell.h"
#include "win32_test.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
LONG WINAPI exitWithExceptionCode(EXCEPTION_POINTERS *exception)
{
    ExitProcess(exception->ExceptionRecord->ExceptionCode);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--wait-to-be-ended") == 0) {
        Sleep(60000);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--request-landscape") == 0) {
        SetUnhandledExceptionFilter(exitWithExceptionCode);
        if (!win32::requestLandscapeOrientation()) {
            std::fputs("not asked", stdout);
            return 0;
        }
        ORIENTATION_PREFERENCE preference = ORIENTATION_PREFERENCE_NONE;
        if (!GetDisplayAutoRotationPreferences(&preference))
            return 3;
        std::printf("%d\n", int(preference));
        return 0;
    }

    using GetWineVersion = const char *(*)();
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (const auto wineVersion = reinterpret_cast<GetWineVersion>(
            reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_version"))))
        std::printf("kestrova_win32_tests: under Wine %s\n", wineVersion());
    // What cannot be run here is said, so that nobody takes it for checked:
    // what needs a desktop shell, under Wine or a Windows service account
    // alike, and a program path longer than MAX_PATH, from which neither
    // Wine nor Windows (without long paths enabled) starts a program.
    std::printf("kestrova_win32_tests: not run here, left to Windows with a desktop: win32::showInFolder "
                "(Explorer: SHOpenFolderAndSelectItems, ShellExecuteW \"explore\")\n"
                "kestrova_win32_tests: not run here: win32::executablePath for a program path longer than "
                "MAX_PATH (its growing buffer)\n");
    std::fflush(stdout);

    doctest::Context context(argc, argv);
    return context.run();
}
