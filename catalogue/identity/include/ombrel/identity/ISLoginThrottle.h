#pragma once
// TLoginThrottle: slows password guessing at ISLogin. Failed sign-ins are counted per user name
// (ignoring case) and per client address within a window of LockoutSeconds; the attempt that
// reaches the limit locks that name or address for LockoutSeconds, and a locked attempt is
// refused at once, without asking the identity service. Each lock is logged once, when it starts.
//
// Threads: any request thread may call any operation; one lock guards the counts. The counts of
// names and addresses whose window and lock are over are dropped when the table grows large.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ombrel {

struct TLoginThrottleSettings {
    std::int32_t UserFailures = 5;
    std::int32_t AddressFailures = 20;
    std::int32_t LockoutSeconds = 30;
};

class TLoginThrottle {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TLoginThrottle(TClock Clock = [] { return std::chrono::steady_clock::now(); });

    // Replaces the limits; counts taken so far stay.
    void Configure(const TLoginThrottleSettings& Settings);
    TLoginThrottleSettings Settings();
    // Whether the name or the address is locked now.
    bool Locked(std::string_view UserName, std::string_view Address);
    // Counts a refused password for both.
    void Failed(std::string_view UserName, std::string_view Address);
    // A successful sign-in clears the name's count (the address keeps its own).
    void Succeeded(std::string_view UserName);

private:
    struct TEntry {
        std::int32_t Failures = 0;
        std::chrono::steady_clock::time_point WindowStart, LockedUntil;
    };
    using TTable = std::unordered_map<std::string, TEntry>;

    bool IsLocked(const TTable& Table, const std::string& Key) const;
    void Count(TTable& Table, const std::string& Key, std::int32_t Limit, std::string_view What);
    void Prune(TTable& Table);

    TClock FClock;
    std::mutex FLock;
    TLoginThrottleSettings FSettings;
    TTable FUsers, FAddresses;
};

// The throttle of the process's ISLogin.
TLoginThrottle& LoginThrottle();

} // namespace ombrel
