// The Firebird client library and its embedded engine are built without the sanitizers. They
// keep process-wide caches (character set converters, ICU data) until the process ends, which
// LeakSanitizer reports as leaks of whatever test first touched the library, and their own
// locks, nested deeper than ThreadSanitizer's deadlock detector can follow. Neither is ours, so
// the Firebird test programs suppress reports that arise inside those libraries and run
// ThreadSanitizer without its lock-order checks (data races are still reported).

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

// The engine library keeps blocks of dynamic thread-local storage. GCC 12's sanitizer runtime
// takes a block that malloc happens to place at one offset of a page for one with an old glibc
// header and reads the words before it as its bounds: the leak check's tracer then crashes now and
// then ("Tracer caught signal 11"). Without that interception the engine's dynamic blocks are not
// scanned, and what they alone hold is the engine's, suppressed below.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfbclient.so\n"
           "leak:libEngine12.so\n"
           "leak:libfbintl.so\n"
           "leak:libicuuc.so\n"
           "leak:libicui18n.so\n";
}

extern "C" const char* __tsan_default_options() { return "detect_deadlocks=0"; }

// A report that arises inside those libraries is matched against the suppressions below by its
// symbolized stack, and the first symbolization of a process reads the debug information of every
// module: a fraction of a second, or many seconds for a test process at low priority on a busy
// machine, spent inside the engine call that raised the report (a commit, say, that a lock waiter
// on another attachment then outwaits). So the symbolizer reads it as the process starts.
#if defined(__SANITIZE_THREAD__)
namespace {
const bool gvSymbolizerReady = [] {
    char Text[256];
    __sanitizer_symbolize_pc(reinterpret_cast<void*>(&__tsan_default_options), "%F", Text, sizeof Text);
    return true;
}();
} // namespace
#endif

extern "C" const char* __tsan_default_suppressions() {
    return "race:libEngine12.so\n"
           "race:libfbclient.so\n";
}
