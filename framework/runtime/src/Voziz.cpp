// The operating-system layer.

#include <ombrel/Voziz.h>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ombrel {

// The id comes straight from the kernel's getpid, narrowed to an unsigned 32-bit value.
std::uint32_t GetCurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

std::uint32_t GetCurrentThreadId() {
    // The system call runs once per thread; later calls on the same thread return the stored id.
    thread_local const std::uint32_t Id = static_cast<std::uint32_t>(syscall(SYS_gettid));
    return Id;
}

std::uint32_t GetTickCount() {
    timespec Now {};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    // Seconds are widened to 64 bits before the multiplication, and the last cast keeps the low 32
    // bits. The count therefore wraps to 0 after about 49.7 days, so compare two ticks by unsigned
    // subtraction.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000);
}

bool QueryPerformanceCounter(std::int64_t& Count) {
    Count = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch()).count();
    return true;
}

bool QueryPerformanceFrequency(std::int64_t& Frequency) {
    // Must stay one billion, because QueryPerformanceCounter counts in nanoseconds.
    Frequency = 1000000000;
    return true;
}

void Sleep(std::uint32_t Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }

std::string GetEnvironmentVariable(std::string_view Name) {
    // A string_view need not end in a null character, so the name is copied first. An unset
    // variable and an empty one both give "".
    const char* Value = std::getenv(std::string(Name).c_str());
    return Value ? Value : "";
}

void* LoadLibrary(std::string_view FileName) { return dlopen(std::string(FileName).c_str(), RTLD_NOW); }

void* GetProcAddress(void* Module, std::string_view ProcName) {
    return Module ? dlsym(Module, std::string(ProcName).c_str()) : nullptr;
}

bool FreeLibrary(void* Module) { return Module && dlclose(Module) == 0; }

bool InflateRect(TRect& Rect, std::int32_t DX, std::int32_t DY) {
    Rect.Left -= DX;
    Rect.Right += DX;
    Rect.Top -= DY;
    Rect.Bottom += DY;
    return true;
}

} // namespace ombrel
