// Linked into a test program of the AddressSanitizer build by ombrel_leak_check_at_end:
// LeakSanitizer's check runs once every case has ended, before the exit handlers and static
// destructors. At exit it ran while threads were still ending (those of the embedded Firebird
// engine, and the catalogue's own ones that static destructors stop), and its stop-the-world
// tracer, suspending a thread on its way out, crashed now and then with signal 11 after all cases
// had passed. A leak found here fails the program as the check at exit did; the check at exit is
// then skipped.
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

namespace {

class TLeakCheckAtEnd : public ::testing::Environment {
public:
    void TearDown() override { __lsan_do_leak_check(); }
};

[[maybe_unused]] ::testing::Environment* const gLeakCheckAtEnd =
    ::testing::AddGlobalTestEnvironment(new TLeakCheckAtEnd);

} // namespace
