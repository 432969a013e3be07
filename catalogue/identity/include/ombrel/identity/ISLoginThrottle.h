#pragma once
// TLoginThrottle: slows password guessing at every sign-in by a secret (ISLogin over JSON and
// SOAP, plain or encoded, and the remembered-password cookie of a page). Failed sign-ins are
// counted per user name, keyed as the identity service matches names (LoginThrottleKey), and per
// client address within a window of LockoutSeconds; the attempt that reaches the limit locks that
// name or address for LockoutSeconds, and a locked attempt is refused at once, without asking the
// identity service. Each lock is logged once, when it starts.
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

class TISClient;
class TISUserAccount;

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

// The throttle of the process's sign-ins.
TLoginThrottle& LoginThrottle();

// The one count every form of a user name shares: blanks and control characters off both ends
// (as the service's request reader drops them), letters A to Z in lower case (as the service
// compares names).
std::string LoginThrottleKey(std::string_view UserName);

// Signs Client in by name and password (a digest when PasswordEncoded) through LoginThrottle(),
// for a caller at Address: a locked name or address is refused with the client error
// "Sign in failed!" (code -1) without asking the service; a refused password counts against
// both; a success clears the name's count. Account receives the signed-in user.
void ThrottledLogin(TISClient& Client, std::string_view UserName, std::string_view Password, bool PasswordEncoded,
                    TISUserAccount& Account, std::string_view Address);

} // namespace ombrel
