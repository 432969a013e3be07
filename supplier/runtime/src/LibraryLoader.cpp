/*
 * Loads a shared library and then puts the floating-point environment back to masked exceptions
 * and rounding to nearest, since a library's initializers run inside dlopen and can change it.
 */
#include "tessaly/LibraryLoader.h"

#include <dlfcn.h>

#include <cfenv>
#include <cstdint>

namespace tessaly {

void ResetFPUControlWord() {
#if defined(__x86_64__) || defined(__i386__)
    uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    // Masks the six exceptions, selects extended precision and clears the rounding bits: 0x0F7F
    // becomes 0x037F.
    control = static_cast<uint16_t>(((control & 0xFFC0u) | 0x3Fu | 0x300u) & 0xF3FFu);
    asm volatile("fldcw %0" : : "m"(control));
#endif
#if defined(__x86_64__)
    constexpr uint32_t kExceptionMasks = 0x1F80u; // bits 7 to 12
    constexpr uint32_t kRounding = 0x6000u;       // bits 13 and 14; 0 = to nearest
    uint32_t mxcsr = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    mxcsr = (mxcsr | kExceptionMasks) & ~kRounding;
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
#elif !defined(__i386__)
    std::fesetround(FE_TONEAREST);
#endif
}

void* LoadOwnLibrary(const std::string& path) {
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ResetFPUControlWord();
    return module;
}

} // namespace tessaly
