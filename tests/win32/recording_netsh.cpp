// Stands in for Windows' netsh.exe while the installer runs under Wine: the
// firewall itself is Windows-only, so what is checked is the command line
// the installer would run. Appends to the file named by the environment
// variable KESTROVA_RECORDED_COMMANDS, in UTF-8, one line per call: the
// arguments as the program receives them (CommandLineToArgvW, which is how
// netsh splits its command line), separated by " | ". Exits 0 like netsh
// after a successful command; 2 when it has nowhere to record.

#include "utf8.h"

#include <shellapi.h>

#include <cstdio>
#include <string>

int main()
{
    wchar_t record[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"KESTROVA_RECORDED_COMMANDS", record, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 2;
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return 2;
    std::wstring line;
    // The first argument is the program's own name.
    for (int i = 1; i < count; ++i)
        line += (i > 1 ? L" | " : L"") + std::wstring(arguments[i]);
    LocalFree(arguments);
    FILE *file = _wfopen(record, L"ab");
    if (!file)
        return 2;
    std::fprintf(file, "%s\n", win32test::utf8(line).c_str());
    std::fclose(file);
    return 0;
}
