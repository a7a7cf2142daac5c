#pragma once

// What the Win32 helpers' tests share: doctest, with wide strings shown as
// text in failure reports; whether the run is under Wine, and a one-line
// note where Wine behaves differently from Windows; a scratch folder; a
// child process with its output.

#include <doctest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace doctest {
template<>
struct StringMaker<std::wstring>
{
    static String convert(const std::wstring &text);
};
} // namespace doctest

namespace win32test {

// Whether this process runs under Wine (ntdll exports wine_get_version).
bool underWine();

// Prints "Wine differs: <what>" on one line: said where a check follows
// what Wine does instead of what Windows does.
void wineDiffers(const char *what);

// The variable's value; empty when unset.
std::wstring environment(const wchar_t *name);

// Case-insensitive comparison, as Windows compares paths and names.
bool sameIgnoringCase(const std::wstring &a, const std::wstring &b);

bool isFolder(const std::wstring &path);
bool isFile(const std::wstring &path);

// "{xxxxxxxx-...}": for names no earlier run can have left behind.
std::wstring newGuid();

// A new folder below the temporary folder, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::wstring &path() const { return m_path; }
    // Creates `name` in the folder with `content`; returns its full path.
    std::wstring writeFile(const std::wstring &name, const std::string &content) const;

private:
    std::wstring m_path;
};

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::wstring &path);

// The full path of a program built beside this test program.
std::wstring besideThisProgram(const std::wstring &name);

// A child process started from `program` with `arguments` (the command line
// after the program's quoted name). Its standard output is collected;
// a child still running when this object goes is ended.
class ChildProcess
{
public:
    ChildProcess(const std::wstring &program, const std::wstring &arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Whether it started; when not, startError() is GetLastError()'s code.
    bool started() const { return m_process != nullptr; }
    unsigned long startError() const { return m_startError; }
    std::int64_t pid() const { return m_pid; }
    bool running() const;
    // Waits up to `milliseconds` for the child to end; returns whether it did.
    bool waitForEnd(unsigned long milliseconds) const;
    // The exit code once ended.
    unsigned long exitCode() const;
    // Everything the child wrote to its standard output, once ended.
    std::string output();

private:
    void *m_process = nullptr;
    void *m_outputRead = nullptr;
    unsigned long m_startError = 0;
    std::int64_t m_pid = 0;
};

} // namespace win32test
