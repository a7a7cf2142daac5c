// win32::requestLandscapeOrientation. win32::showInFolder opens Explorer
// and needs a desktop: not run here (the test program says so when it starts).

#include "platform/win32/shell.h"
#include "win32_test.h"

#include <windows.h>

#include <string>

TEST_CASE("shell: the landscape request returns without a desktop and is what the process then prefers")
{
    // In a child process: under Wine the request ends the process.
    win32test::ChildProcess child(win32test::besideThisProgram(L"kestrova_win32_tests.exe"), L"--request-landscape");
    REQUIRE(child.started());
    const std::string output = child.output();
    REQUIRE(child.waitForEnd(30000));
    // Raised by Wine's placeholder for a function it does not implement.
    const unsigned long wineStub = 0x80000100;
    if (win32test::underWine() && child.exitCode() == wineStub) {
        win32test::wineDiffers("SetDisplayAutoRotationPreferences is an unimplemented stub in Wine 8: calling it "
                               "ends the process, so the request is checked on Windows only");
        CHECK(output.empty());
    } else {
        CHECK(child.exitCode() == 0);
        CHECK(output == std::to_string(ORIENTATION_PREFERENCE_LANDSCAPE | ORIENTATION_PREFERENCE_LANDSCAPE_FLIPPED)
                            + "\n");
    }
}
