#pragma once

// Has the destructors of a thread's thread-local objects run before the
// storage of those objects is freed, on every thread of the process.
//
// Where the C++ runtime keeps a thread's list of thread-local destructors in
// a thread-specific key of the threads library, and the compiler emulates
// thread-local storage with a key of its own, the two are destroyed when a
// thread ends in whatever order the threads library chooses. MinGW-w64's
// winpthreads (10.0, as Debian 12 ships it with GCC 12) calls them in the
// order the keys were made, and the emulated storage makes its key at the
// first use of any thread-local variable, before the C++ runtime makes its
// own: a thread that ends frees its thread-local objects and then runs
// their destructors on the freed memory. That is seen, not only in our
// code: Qt's regular expressions keep a JIT stack in a thread-local object,
// so any thread that matched one and then ends frees garbage. The access
// violation that follows inside the thread's detach notification is
// swallowed by the loader, leaving the threads library's key lock taken,
// and the C++ runtime's own clean-up then waits for that lock for ever when
// the process ends.
//
// Making the C++ runtime's key first, before anything uses thread-local
// storage, puts the destructors first. Called by the platform library's
// static initialisation, which comes before main() and after the libraries'
// own; does nothing where the runtimes need no help (Linux, MSVC).
void orderThreadExitDestructors();
