/*
 * Checks that loading a library through LoadOwnLibrary leaves the calling thread with masked
 * floating-point exceptions, 64-bit x87 precision and rounding to nearest, whatever the library's
 * start-up code did. The tests read and write the x87 control word and the SSE control register
 * directly, put them into a known bad or unusual state, load, and compare bit groups. Both
 * registers belong to the thread, so the fixture saves them before each test and restores them
 * afterwards.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <limits>

#include "tessaly/LibraryLoader.h"

namespace tessaly {
namespace {

struct FloatingPointState {
    uint16_t control = 0;
    uint32_t mxcsr = 0;
};

FloatingPointState Current() {
    FloatingPointState state;
    asm volatile("fnstcw %0" : "=m"(state.control));
    asm volatile("stmxcsr %0" : "=m"(state.mxcsr));
    return state;
}

void Set(const FloatingPointState& state) {
    asm volatile("fldcw %0" : : "m"(state.control));
    asm volatile("ldmxcsr %0" : : "m"(state.mxcsr));
}

// Only the named bit groups are compared, because the reset must leave the other bits as it found
// them.
void ExpectRuntimeState(const FloatingPointState& state) {
    EXPECT_EQ(state.control & 0x3Fu, 0x3Fu) << "x87 exceptions masked";
    EXPECT_EQ(state.control & 0x300u, 0x300u) << "64-bit precision";
    EXPECT_EQ(state.control & 0xC00u, 0u) << "round to nearest";
    EXPECT_EQ(state.mxcsr & 0x1F80u, 0x1F80u) << "SSE exceptions masked";
    EXPECT_EQ(state.mxcsr & 0x6000u, 0u) << "SSE round to nearest";
}

// Puts the thread's state back whatever a test did to it.
class LibraryLoader : public ::testing::Test {
protected:
    void TearDown() override { Set(saved_); }
    // Filled while the fixture is constructed, so it holds the state from before the test body
    // ran.
    FloatingPointState saved_ = Current();
};

TEST_F(LibraryLoader, ALibraryThatUnmasksExceptionsLeavesTheRuntimeStateBehind) {
    void* library = ::dlopen(UNMASKING_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // This proves that the library really clears at least one of the six mask bits; without it the
    // checks after LoadOwnLibrary could pass with nothing to undo.
    EXPECT_NE(Current().control & 0x3Fu, 0x3Fu) << "a plain load keeps what the library did";
    ::dlclose(library);

    // Loaded afresh through the one loader: its start-up runs again and is undone.
    FloatingPointState before = Current();
    before.control = static_cast<uint16_t>(before.control | 0x1000u); // a bit the reset keeps
    before.mxcsr |= 0x8040u;                                          // flush-to-zero, denormals-are-zero
    Set(before);
    void* own = LoadOwnLibrary(UNMASKING_LIBRARY);
    ASSERT_NE(own, nullptr) << dlerror();
    FloatingPointState after = Current();
    ExpectRuntimeState(after);
    EXPECT_EQ(after.control & 0x1000u, 0x1000u) << "other bits kept";
    EXPECT_EQ(after.mxcsr & 0x8040u, 0x8040u) << "other bits kept";

    // Being volatile, the divisor forces a division at run time; a constant would let the compiler
    // fold it and no trap could show.
    volatile double zero = 0.0;
    EXPECT_EQ(1.0 / zero, std::numeric_limits<double>::infinity()) << "no trap";
    ::dlclose(own);
}

TEST_F(LibraryLoader, AFailedLoadStillResetsTheState) {
    FloatingPointState unmasked = Current();
    // Clears masks, precision and rounding, then sets both rounding bits, which means truncation.
    // Every group that ExpectRuntimeState looks at therefore starts out wrong.
    unmasked.control = static_cast<uint16_t>((unmasked.control & ~0x0F3Fu) | 0x0C00u);
    unmasked.mxcsr = (unmasked.mxcsr & ~0x1F80u) | 0x6000u;
    Set(unmasked);
    EXPECT_EQ(LoadOwnLibrary("/nonexistent/library.so"), nullptr);
    ExpectRuntimeState(Current());
}

} // namespace
} // namespace tessaly
