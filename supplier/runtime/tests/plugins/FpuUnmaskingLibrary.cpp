// A library whose start-up leaves the floating-point state as some vendor libraries do: divide
// by zero and invalid operations unmasked, 53-bit precision and rounding toward zero.
#include <cstdint>

namespace {

__attribute__((constructor)) void UnmaskOnLoad() {
    uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    control = static_cast<uint16_t>((control & ~0x0F3Fu) | 0x0C00u | 0x0200u | 0x0032u); // ZM, IM clear
    asm volatile("fldcw %0" : : "m"(control));
    uint32_t mxcsr = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    mxcsr = (mxcsr & ~0x0280u) | 0x6000u; // ZM and IM clear, round toward zero
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int UnmaskingLibraryLoaded() { return 1; }
