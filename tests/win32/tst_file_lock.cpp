// win32::lockAndReleaseFile: what the log cleaner does to an old log file
// before deleting it (open for writing without truncating, take an exclusive
// lock on the whole file without waiting, release, close).

#include "platform/win32/file_lock.h"
#include "win32_test.h"

#include <windows.h>

#include <chrono>
#include <future>

using win32test::readFile;
using win32test::ScratchFolder;

namespace {

const std::string content = "2024-05-05 10:00:00.000 [INFO] keep me\n";

// Another handle on the file, as another process (or Qt in this one) holds it.
struct Holder
{
    std::string name;
    // No handle at all when false.
    bool open;
    DWORD share;
    bool lockWholeFile;
    // What lockAndReleaseFile then answers.
    bool released;
    unsigned long error;
};

const Holder holders[] = {
    {"nobody else holds the file", false, 0, false, true, 0},
    // As Qt opens files on Windows: read and write shared, deletion not.
    {"held open sharing read and write, unlocked", true, FILE_SHARE_READ | FILE_SHARE_WRITE, false, true, 0},
    {"held with a lock on the whole file", true, FILE_SHARE_READ | FILE_SHARE_WRITE, true, false,
     ERROR_LOCK_VIOLATION},
    {"held open for writing, sharing reading only", true, FILE_SHARE_READ, false, false, ERROR_SHARING_VIOLATION},
};

// lockAndReleaseFile on another thread, so that a call that waited for the
// lock instead of failing at once shows as a failure, not as a hung run.
struct Attempt
{
    bool finished = false;
    bool released = false;
    win32::SystemError error;
};

Attempt attemptLock(const std::wstring &path, HANDLE holder)
{
    Attempt attempt;
    auto call = std::async(std::launch::async, [&path, &attempt] {
        attempt.released = win32::lockAndReleaseFile(path, &attempt.error);
    });
    // Generous: failing at once takes microseconds, waiting takes forever.
    attempt.finished = call.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!attempt.finished && holder != INVALID_HANDLE_VALUE)
        CloseHandle(holder); // lets the waiting call finish, so the thread can end
    call.wait();
    return attempt;
}

} // namespace

TEST_CASE("file lock: taken without truncating and without waiting; refused at once while another handle holds it")
{
    for (const Holder &holder : holders) {
        CAPTURE(holder.name);
        ScratchFolder folder;
        const std::wstring path = folder.writeFile(L"20240505.log", content);

        HANDLE other = INVALID_HANDLE_VALUE;
        if (holder.open) {
            other = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, holder.share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
            REQUIRE(other != INVALID_HANDLE_VALUE);
            OVERLAPPED whole{};
            if (holder.lockWholeFile)
                REQUIRE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                                   &whole));
        }

        const Attempt attempt = attemptLock(path, other);
        REQUIRE_MESSAGE(attempt.finished, "lockAndReleaseFile waited for the lock");
        CHECK(attempt.released == holder.released);
        if (!holder.released) {
            CHECK(attempt.error.code == holder.error);
            CHECK(!attempt.error.message.empty());
        }
        // The content survives, whatever the answer.
        CHECK(readFile(path) == content);

        if (holder.open) {
            // The log cleaner relies on this: a file another handle holds
            // (without sharing deletion) cannot be deleted meanwhile.
            CHECK(!DeleteFileW(path.c_str()));
            CHECK(GetLastError() == ERROR_SHARING_VIOLATION);
            CHECK(readFile(path) == content);
            CloseHandle(other);
            // Released by its holder, the file is taken and released.
            CHECK(win32::lockAndReleaseFile(path, nullptr));
        }
        // Nothing of lockAndReleaseFile's stays open: the file can go at once.
        CHECK(DeleteFileW(path.c_str()));
    }
}

TEST_CASE("file lock: a missing file is reported and not created")
{
    ScratchFolder folder;
    const std::wstring path = folder.path() + L"\\20240504.log";
    win32::SystemError error;
    CHECK(!win32::lockAndReleaseFile(path, &error));
    CHECK(error.code == ERROR_FILE_NOT_FOUND);
    CHECK(!error.message.empty());
    CHECK(!win32test::isFile(path));
    // The error is optional.
    CHECK(!win32::lockAndReleaseFile(path, nullptr));
}
