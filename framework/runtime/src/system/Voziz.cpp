// The operating-system layer.

#include <ombrel/runtime/Voziz.h>

#include <ombrel/runtime/Exception.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ombrel {

namespace {

// The process id, asked once per process: a forked child asks again.
std::atomic<std::uint32_t> CachedProcessId{0};

// Runs in the child after a fork; zero is the mark by which GetCurrentProcessId knows it has to
// ask again.
void ForgetProcessId() { CachedProcessId = 0; }

} // namespace

std::uint32_t GetCurrentProcessId() {
    std::uint32_t Id = CachedProcessId.load(std::memory_order_relaxed);
    if (Id == 0) {
        // The static makes the registration happen once per process; handlers cannot be taken
        // back, so repeated calls would pile them up.
        static const bool Registered = pthread_atfork(nullptr, nullptr, ForgetProcessId) == 0;
        (void)Registered;
        Id = static_cast<std::uint32_t>(getpid());
        // Threads racing here store the same number, so relaxed order is enough.
        CachedProcessId.store(Id, std::memory_order_relaxed);
    }
    return Id;
}

std::uint32_t GetCurrentThreadId() {
    thread_local const std::uint32_t Id = static_cast<std::uint32_t>(syscall(SYS_gettid));
    return Id;
}

std::uint32_t GetTickCount() {
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    // The count wraps to 0 after 2^32 ms, about 49.7 days. Subtracting two ticks as unsigned
    // 32-bit numbers still gives the right distance across one wrap.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000);
}

bool QueryPerformanceCounter(std::int64_t& Count) {
    Count = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
    return true;
}

bool QueryPerformanceFrequency(std::int64_t& Frequency) {
    // Must match the nanosecond unit of QueryPerformanceCounter: a count difference divided by
    // this is seconds.
    Frequency = 1000000000;
    return true;
}

void Sleep(std::uint32_t Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }

std::string GetEnvironmentVariable(std::string_view Name) {
    const char* Value = std::getenv(std::string(Name).c_str());
    // An unset variable and one set to an empty text look the same to the caller.
    return Value ? Value : "";
}

// RTLD_NOW resolves symbols at load time, so a missing one makes the load return null instead of
// failing at a later call.
void* LoadLibrary(std::string_view FileName) { return dlopen(std::string(FileName).c_str(), RTLD_NOW); }

void* GetProcAddress(void* Module, std::string_view ProcName) {
    // For dlsym a null handle can mean a search of the global scope, hence the test.
    return Module ? dlsym(Module, std::string(ProcName).c_str()) : nullptr;
}

bool FreeLibrary(void* Module) { return Module && dlclose(Module) == 0; }

bool InflateRect(TRect& Rect, std::int32_t DX, std::int32_t DY) {
    // Both sides move, so the width grows by twice DX: 10 to 20 with DX 3 becomes 7 to 23.
    // Negative values shrink.
    Rect.Left -= DX;
    Rect.Right += DX;
    Rect.Top -= DY;
    Rect.Bottom += DY;
    return true;
}

std::string GUIDToString(const GUID& Guid) { return ole::FormatGuid(Guid); }

GUID StringToGUID(std::string_view Text) {
    auto Parsed = ole::ParseGuid(Text);
    if (!Parsed)
        throw EConvertError("'" + std::string(Text) + "' is not a valid GUID value");
    return *Parsed;
}

GUID GenerateGUID() { return ole::NewGuid(); }

} // namespace ombrel
