// Stack size of the web server's worker threads. The packaged civetweb gives its workers 100 KB
// stacks; the library's requests run database engines (embedded Firebird prepares a statement
// with a few hundred parameters in deep recursion) that overflow that. Defined in the executable,
// this function takes the place of the C library's for civetweb and raises a requested size to
// what Apache's workers and the main thread get.

#include <dlfcn.h>
#include <pthread.h>

#include <cstddef>

namespace {

constexpr std::size_t cWorkerStackSize = std::size_t(8) << 20;

using TSetStackSize = int (*)(pthread_attr_t*, std::size_t);

TSetStackSize SystemSetStackSize() {
    static const auto Next = reinterpret_cast<TSetStackSize>(dlsym(RTLD_NEXT, "pthread_attr_setstacksize"));
    return Next;
}

} // namespace

extern "C" int pthread_attr_setstacksize(pthread_attr_t* Attributes, std::size_t StackSize) noexcept {
    return SystemSetStackSize()(Attributes, StackSize < cWorkerStackSize ? cWorkerStackSize : StackSize);
}
