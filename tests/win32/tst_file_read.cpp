// win32::openForReading: how the log viewer and the log export open a log
// file, so that reading it keeps nobody from appending to it, renaming it or
// deleting it (Clear Old Logs while the viewer reads the file).

#include "platform/win32/file_read.h"
#include "win32_test.h"

#include <windows.h>

#include <io.h>

using win32test::readFile;
using win32test::ScratchFolder;

namespace {

const std::string content = "2024-05-05 10:00:00.000\n\xF0\x9F\x92\xA1 read me\r\n";

// The descriptor's bytes from the start.
std::string readAll(int descriptor)
{
    std::string bytes;
    char buffer[16];
    _lseeki64(descriptor, 0, SEEK_SET);
    for (int n; (n = _read(descriptor, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, std::size_t(n));
    return bytes;
}

} // namespace

TEST_CASE("file read: the bytes as they are, in binary")
{
    ScratchFolder folder;
    const std::wstring path = folder.writeFile(L"20240505.log", content);
    const int descriptor = win32::openForReading(path, nullptr);
    REQUIRE(descriptor >= 0);
    CHECK(readAll(descriptor) == content);
    // Read-only.
    CHECK(_write(descriptor, "x", 1) == -1);
    CHECK(_close(descriptor) == 0);
    CHECK(readFile(path) == content);
}

TEST_CASE("file read: while it is open the file can be appended to, renamed and deleted")
{
    ScratchFolder folder;
    const std::wstring path = folder.writeFile(L"20240505.log", content);
    const int descriptor = win32::openForReading(path, nullptr);
    REQUIRE(descriptor >= 0);

    // The log manager appends to the day's file while the viewer reads it.
    HANDLE writer = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(writer != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    CHECK(WriteFile(writer, "more\n", 5, &written, nullptr));
    CloseHandle(writer);
    CHECK(readAll(descriptor) == content + "more\n");

    const std::wstring renamed = folder.path() + L"\\20240505.old";
    CHECK(MoveFileExW(path.c_str(), renamed.c_str(), 0));
    CHECK(readAll(descriptor) == content + "more\n");

    CHECK(DeleteFileW(renamed.c_str()));
    // What is open stays readable until it is closed.
    CHECK(readAll(descriptor) == content + "more\n");
    CHECK(_close(descriptor) == 0);
    CHECK(!win32test::isFile(renamed));
}

TEST_CASE("file read: a missing file is reported and not created")
{
    ScratchFolder folder;
    const std::wstring path = folder.path() + L"\\20240504.log";
    win32::SystemError error;
    CHECK(win32::openForReading(path, &error) == -1);
    CHECK(error.code == ERROR_FILE_NOT_FOUND);
    CHECK(!error.message.empty());
    CHECK(!win32test::isFile(path));
    CHECK(win32::openForReading(path, nullptr) == -1);
}
