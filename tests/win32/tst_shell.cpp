// win32::requestLandscapeOrientation. win32::showInFolder opens Explorer
// and needs a desktop: not run here (the test program says so when it starts).

#include "platform/win32/shell.h"
#include "win32_test.h"

#include <windows.h>

#include <string>

TEST_CASE("shell: the landscape request returns without a desktop and is what the process then prefers")
{
    // In a child process: a request that ended the process (as Wine 8's
    // placeholder for the function does) shows as its exception's code.
    win32test::ChildProcess child(win32test::besideThisProgram(L"kestrova_win32_tests.exe"), L"--request-landscape");
    REQUIRE(child.started());
    const std::string output = child.output();
    REQUIRE(child.waitForEnd(30000));
    CHECK(child.exitCode() == 0);
    if (win32test::underWine()) {
        win32test::wineDiffers("SetDisplayAutoRotationPreferences is an unimplemented stub in Wine 8 that ends the "
                               "process: the helper does not ask there, and the request is checked on Windows only");
        CHECK(output == "not asked");
    } else {
        CHECK(output == std::to_string(ORIENTATION_PREFERENCE_LANDSCAPE | ORIENTATION_PREFERENCE_LANDSCAPE_FLIPPED)
                            + "\n");
    }
}
