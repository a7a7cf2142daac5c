// win32::terminateProcess (a web view's renderer that stopped answering),
// win32::processHasEnded (a renderer gone while its page's dialog is open)
// and win32::stackFrames (the call stack of a log entry).

#include "platform/win32/process.h"
#include "win32_test.h"

#include <windows.h>

#include <climits>

using win32test::besideThisProgram;
using win32test::ChildProcess;

namespace {

ChildProcess waitingChild()
{
    return ChildProcess(besideThisProgram(L"kestrova_win32_tests.exe"), L"--wait-to-be-ended");
}

} // namespace

TEST_CASE("process: a running process is ended at once, with exit code 1")
{
    ChildProcess child = waitingChild();
    REQUIRE(child.started());
    REQUIRE(child.running());
    CHECK(win32::terminateProcess(child.pid()));
    REQUIRE(child.waitForEnd(30000));
    CHECK(child.exitCode() == 1);
}

TEST_CASE("process: identifiers that name no process are refused, and no other process is ended")
{
    ChildProcess child = waitingChild();
    REQUIRE(child.started());
    struct Row
    {
        std::string name;
        std::int64_t pid;
    };
    const Row rows[] = {
        {"zero", 0},
        {"negative", -4},
        {"the smallest", LLONG_MIN},
        {"no such process", 0x7FFFFFF0},
        // Beyond what Windows process identifiers hold (32 bits): must not
        // be cut down to the running child's.
        {"the child's beyond 32 bits", child.pid() + (std::int64_t(1) << 32)},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        CHECK(!win32::terminateProcess(row.pid));
        CHECK(child.running());
    }
}

TEST_CASE("process: an ended process is seen as ended, a running one and no identifier as not")
{
    ChildProcess child = waitingChild();
    REQUIRE(child.started());
    CHECK(!win32::processHasEnded(child.pid()));
    CHECK(!win32::processHasEnded(0));
    CHECK(!win32::processHasEnded(-4));
    CHECK(!win32::processHasEnded(child.pid() + (std::int64_t(1) << 32)));
    REQUIRE(win32::terminateProcess(child.pid()));
    REQUIRE(child.waitForEnd(30000));
    // Ended, while the child's handle keeps its object: signalled.
    CHECK(win32::processHasEnded(child.pid()));
    CHECK(win32::processHasEnded(0x7FFFFFF0));
}

namespace {

// Where a return address lies: the start of the function that holds it
// (from the module's unwind table), or 0.
std::uintptr_t functionHolding(std::uintptr_t address)
{
    DWORD64 imageBase = 0;
    const PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(address, &imageBase, nullptr);
    return function ? std::uintptr_t(imageBase + function->BeginAddress) : 0;
}

struct TwoCalls
{
    std::vector<std::uintptr_t> all;
    std::vector<std::uintptr_t> withoutCaller;
};

DECLSPEC_NOINLINE TwoCalls framesFromHere()
{
    TwoCalls calls;
    calls.all = win32::stackFrames(0);
    calls.withoutCaller = win32::stackFrames(1);
    return calls;
}

DECLSPEC_NOINLINE TwoCalls framesFromCaller()
{
    // A store after the call keeps it from becoming a tail call, which
    // would leave this function's frame out of the stack.
    static volatile int calls = 0;
    TwoCalls frames = framesFromHere();
    calls = calls + 1;
    return frames;
}

} // namespace

TEST_CASE("process: the stack starts with the calling function; skipped frames are left out")
{
    const TwoCalls calls = framesFromCaller();
    REQUIRE(calls.all.size() >= 3);
    CHECK(calls.all.size() <= 64);
    // skip 0 starts with the function that asks (not stackFrames itself) ...
    CHECK(functionHolding(calls.all[0]) == reinterpret_cast<std::uintptr_t>(&framesFromHere));
    // ... followed by its caller.
    CHECK(functionHolding(calls.all[1]) == reinterpret_cast<std::uintptr_t>(&framesFromCaller));
    // skip 1 leaves out the asking function: the same stack from its caller on.
    REQUIRE(calls.withoutCaller.size() == calls.all.size() - 1);
    CHECK(std::equal(calls.withoutCaller.begin(), calls.withoutCaller.end(), calls.all.begin() + 1));
}
