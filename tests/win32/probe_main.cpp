// Prints, one per line in UTF-8, what the Win32 helpers read about this
// program's own executable: its full path, then the version resource string
// named by the first argument (an empty line when there is none). Built
// without a version resource; the tests run copies of it from folders of
// their choosing.

#include "platform/win32/version_resource.h"
#include "utf8.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    const std::string name = argc > 1 ? argv[1] : "ProductVersion";
    std::printf("%s\n%s\n", win32test::utf8(win32::executablePath()).c_str(),
                win32test::utf8(win32::versionResourceString(std::wstring(name.begin(), name.end()).c_str())).c_str());
    return 0;
}
