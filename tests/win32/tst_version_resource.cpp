// win32::versionResourceString / executablePath: the program's version as
// its executable's version resource gives it. This test program carries
// the program's own resource (src/app/kestrova.rc.in, filled in as the
// program's build does); the expected texts come from the CMake project.

#include "platform/win32/version_resource.h"
#include "utf8.h"
#include "win32_test.h"

#include <windows.h>

#include <sstream>

using win32test::besideThisProgram;
using win32test::ChildProcess;
using win32test::sameIgnoringCase;
using win32test::ScratchFolder;

namespace {

std::wstring widen(const char *ascii)
{
    return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii));
}

// The probe's two lines: its executable's path and the string asked for.
struct ProbeAnswer
{
    std::string path;
    std::string value;
};

ProbeAnswer readProbe(ChildProcess &probe)
{
    std::istringstream lines(probe.output());
    ProbeAnswer answer;
    std::getline(lines, answer.path);
    std::getline(lines, answer.value);
    // Written in text mode: each line ends with a carriage return too.
    for (std::string *line : {&answer.path, &answer.value}) {
        if (!line->empty() && line->back() == '\r')
            line->pop_back();
    }
    return answer;
}

} // namespace

TEST_CASE("version resource: an executable carrying the program's resource reports the project's version")
{
    struct Row
    {
        const wchar_t *name;
        std::wstring expected;
    };
    const Row rows[] = {
        {L"ProductVersion", widen(KESTROVA_PRODUCT_VERSION)},
        {L"FileVersion", widen(KESTROVA_FILE_VERSION)},
        {L"CompanyName", widen(KESTROVA_COMPANY_NAME)},
        {L"ProductName", L"Kestrova"},
        {L"OriginalFilename", L"kestrova.exe"},
        {L"NoSuchString", std::wstring()},
    };
    for (const Row &row : rows) {
        CAPTURE(std::wstring(row.name));
        CHECK(win32::versionResourceString(row.name) == row.expected);
    }
}

TEST_CASE("version resource: the executable's own path")
{
    const std::wstring path = win32::executablePath();
    CHECK(path.size() > 3);
    CHECK(path.substr(1, 2) == L":\\");
    CHECK(sameIgnoringCase(path.substr(path.find_last_of(L'\\') + 1), L"kestrova_win32_tests.exe"));
    CHECK(win32test::isFile(path));
}

TEST_CASE("version resource: a program without one reads empty texts and its own path")
{
    ScratchFolder folder;
    const std::wstring copy = folder.path() + L"\\\u6d4b\u8bd5 probe.exe";
    REQUIRE(CopyFileW(besideThisProgram(L"kestrova_win32_probe.exe").c_str(), copy.c_str(), FALSE));
    for (const wchar_t *name : {L"ProductVersion", L"CompanyName"}) {
        CAPTURE(std::wstring(name));
        ChildProcess probe(copy, name);
        REQUIRE(probe.started());
        const ProbeAnswer answer = readProbe(probe);
        CHECK(probe.waitForEnd(30000));
        CHECK(probe.exitCode() == 0);
        CHECK(answer.path == win32test::utf8(copy));
        CHECK(answer.value.empty());
    }
}
