#pragma once
// TLoginThrottle: slows password guessing at every sign-in by a secret (ISLogin over JSON and
// SOAP, plain or encoded, and the remembered-password cookie of a page). Failed sign-ins are
// counted per user name, keyed as the identity service matches names (LoginThrottleKey), and per
// client address within a window of LockoutSeconds; the attempt that reaches the limit locks that
// name or address for LockoutSeconds, and a locked attempt is refused at once, without asking the
// identity service. Each lock is logged once, when it starts.
//
// Memory: a name is counted under a fixed-size digest of its key, so a long name costs what a short
// one does; the counts whose window and lock are over are dropped by time, at most a LockoutSeconds
// after they ended, so the counts kept are those of the failures of the last two LockoutSeconds.
//
// Threads: any request thread may call any operation; one lock guards the counts.

#include <array>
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
    // How many names and addresses have a count kept now.
    std::size_t Entries();

private:
    struct TEntry {
        std::int32_t Failures = 0;
        std::chrono::steady_clock::time_point WindowStart, LockedUntil;
    };
    // A name's key as a salted SHA-256 digest: the salt is the process's own, so nobody outside
    // can pick names that share buckets of the table.
    using TNameDigest = std::array<unsigned char, 32>;
    struct TNameDigestHash {
        std::size_t operator()(const TNameDigest& Digest) const;
    };
    using TNames = std::unordered_map<TNameDigest, TEntry, TNameDigestHash>;
    using TAddresses = std::unordered_map<std::string, TEntry>;

    TNameDigest NameDigest(std::string_view Key) const;
    template <class TTable>
    bool IsLocked(const TTable& Table, const typename TTable::key_type& Key) const;
    // Counts a failure of Key; Shown is how the lock's log line names it.
    template <class TTable>
    void Count(TTable& Table, const typename TTable::key_type& Key, std::int32_t Limit, std::string_view What,
               std::string_view Shown);
    // Drops the ended counts, once a window has passed since it last did.
    void DropEnded();

    TClock FClock;
    std::array<unsigned char, 16> FSalt;
    std::mutex FLock;
    TLoginThrottleSettings FSettings;
    TNames FUsers;
    TAddresses FAddresses;
    std::chrono::steady_clock::time_point FLastDrop;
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
