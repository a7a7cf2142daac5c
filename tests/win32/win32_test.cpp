#include "win32_test.h"

#include "utf8.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace doctest {
String StringMaker<std::wstring>::convert(const std::wstring &text)
{
    return ("L\"" + win32test::utf8(text) + "\"").c_str();
}
} // namespace doctest

namespace win32test {

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

void wineDiffers(const char *what)
{
    std::printf("Wine differs: %s\n", what);
    std::fflush(stdout);
}

std::wstring environment(const wchar_t *name)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return std::wstring();
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

bool sameIgnoringCase(const std::wstring &a, const std::wstring &b)
{
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

bool isFolder(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool isFile(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring newGuid()
{
    GUID guid{};
    CoCreateGuid(&guid);
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

ScratchFolder::ScratchFolder()
{
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    REQUIRE(length > 0);
    m_path = std::wstring(temp, length) + L"kestrova-win32-" + newGuid();
    REQUIRE(CreateDirectoryW(m_path.c_str(), nullptr));
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(m_path), ignored);
}

std::wstring ScratchFolder::writeFile(const std::wstring &name, const std::string &content) const
{
    const std::wstring path = m_path + L"\\" + name;
    std::ofstream(std::filesystem::path(path), std::ios::binary) << content;
    return path;
}

std::string readFile(const std::wstring &path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::wstring besideThisProgram(const std::wstring &name)
{
    wchar_t self[32768];
    const DWORD length = GetModuleFileNameW(nullptr, self, 32768);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

ChildProcess::ChildProcess(const std::wstring &program, const std::wstring &arguments)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE write = nullptr;
    if (!CreatePipe(&m_outputRead, &write, &inherit, 0)) {
        m_startError = GetLastError();
        return;
    }
    SetHandleInformation(m_outputRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        m_process = process.hProcess;
        m_pid = process.dwProcessId;
    } else {
        m_startError = GetLastError();
    }
    // The child holds the only write end now: reading ends when it ends.
    CloseHandle(write);
}

ChildProcess::~ChildProcess()
{
    if (m_process) {
        if (running())
            TerminateProcess(m_process, 99);
        WaitForSingleObject(m_process, 10000);
        CloseHandle(m_process);
    }
    if (m_outputRead)
        CloseHandle(m_outputRead);
}

bool ChildProcess::running() const
{
    return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

bool ChildProcess::waitForEnd(unsigned long milliseconds) const
{
    return m_process && WaitForSingleObject(m_process, milliseconds) == WAIT_OBJECT_0;
}

unsigned long ChildProcess::exitCode() const
{
    DWORD code = 0;
    GetExitCodeProcess(m_process, &code);
    return code;
}

std::string ChildProcess::output()
{
    std::string result;
    char buffer[4096];
    DWORD read = 0;
    while (m_outputRead && ReadFile(m_outputRead, buffer, sizeof buffer, &read, nullptr) && read > 0)
        result.append(buffer, read);
    return result;
}

} // namespace win32test
