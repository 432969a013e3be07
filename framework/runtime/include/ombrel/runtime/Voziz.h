#pragma once
// The thin operating-system layer the framework and its database packs call instead of the
// system directly: ids, tick and performance counters, interlocked counters, environment,
// libraries, sleeping and rectangles.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "ole/guid.h"

namespace ombrel {

std::uint32_t GetCurrentProcessId();
// The kernel's id of the calling thread.
std::uint32_t GetCurrentThreadId();
// Milliseconds since the system started, wrapping at 2^32.
std::uint32_t GetTickCount();
// A monotonic counter in ticks of QueryPerformanceFrequency per second.
bool QueryPerformanceCounter(std::int64_t& Count);
bool QueryPerformanceFrequency(std::int64_t& Frequency);
void Sleep(std::uint32_t Milliseconds);
// Does nothing on this platform.
inline void ThreadSwitch() {}

// The new value.
inline std::int32_t InterlockedIncrement(std::atomic<std::int32_t>& Value) { return ++Value; }
inline std::int32_t InterlockedDecrement(std::atomic<std::int32_t>& Value) { return --Value; }

// The variable's value, empty when it is not set.
std::string GetEnvironmentVariable(std::string_view Name);

// Shared libraries: a handle (null on failure), a symbol, release.
void* LoadLibrary(std::string_view FileName);
void* GetProcAddress(void* Module, std::string_view ProcName);
bool FreeLibrary(void* Module);

// GUIDs in the COM text form with braces, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GUIDToString(const GUID& Guid);
// Raises EConvertError for a text that is not a GUID.
GUID StringToGUID(std::string_view Text);
// A new GUID from the operating system's random source.
GUID GenerateGUID();

struct TRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

// Widens the rectangle by DX on the left and right and DY at top and bottom (negative
// values shrink it).
bool InflateRect(TRect& Rect, std::int32_t DX, std::int32_t DY);

} // namespace ombrel
