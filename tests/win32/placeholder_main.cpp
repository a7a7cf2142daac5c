// A placeholder, not the program: the stand-in for kestrova.exe in the
// installer that scripts/test_windows.sh builds and installs under Wine (Qt
// for Windows is not available there). It carries the program's version
// resource and prints the version it reads back from it.

#include "platform/win32/version_resource.h"
#include "utf8.h"

#include <cstdio>

int main()
{
    std::printf("Kestrova placeholder, the installer check's stand-in for the program: ProductVersion %s\n",
                win32test::utf8(win32::versionResourceString(L"ProductVersion")).c_str());
    return 0;
}
