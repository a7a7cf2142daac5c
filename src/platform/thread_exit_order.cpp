#include "platform/thread_exit_order.h"

#include <cstddef>  // the C++ runtime's configuration

// libstdc++ without the C library's thread-exit hook keeps its list of
// destructors in a key of the threads library.
#if defined(__MINGW32__) && defined(__GLIBCXX__) && !defined(_GLIBCXX_HAVE___CXA_THREAD_ATEXIT_IMPL) \
    && !defined(_GLIBCXX_HAVE___CXA_THREAD_ATEXIT)
#define KESTROVA_THREAD_EXIT_BY_KEY 1
#include <cxxabi.h>
#endif

namespace {
#ifdef KESTROVA_THREAD_EXIT_BY_KEY
void nothing(void *)
{
}
#endif
} // namespace

void orderThreadExitDestructors()
{
#ifdef KESTROVA_THREAD_EXIT_BY_KEY
    // The first registration makes the runtime's key. What is registered is
    // nothing, for this thread (run when the process ends).
    static const int registered = abi::__cxa_thread_atexit(&nothing, nullptr, nullptr);
    (void)registered;
#endif
}
