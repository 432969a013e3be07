#pragma once
// The one way Tessaly loads a library of its own choosing (plug-ins, SDK libraries): dlopen, then
// the floating-point state is put back to the runtime's, since a library's start-up code may
// unmask floating-point exceptions or change the rounding. Any thread may call these; the state
// they set is the calling thread's.

#include <string>

namespace tessaly {

// The x87 control word becomes (current & 0xFFC0 | 0x3F | 0x300) & 0xF3FF: all exceptions masked,
// 64-bit precision, round to nearest, other bits kept. On x86-64, where doubles use SSE, MXCSR
// also gets all exceptions masked and round to nearest, other bits kept.
void ResetFPUControlWord();

// dlopen(path, RTLD_NOW | RTLD_LOCAL) followed by ResetFPUControlWord (also when loading fails).
// Answers the handle, nullptr on failure (dlerror tells why).
void* LoadOwnLibrary(const std::string& path);

} // namespace tessaly
