/*
 * Counts failed sign-ins by user name and by client address, and refuses more for a time once a
 * count reaches its limit. ThrottledLogin asks Locked first, runs the login, then reports the
 * outcome through Failed or Succeeded. FLock guards the two tables, the settings and the time of
 * the last clean-up; IsLocked, Count and DropEnded take no lock themselves and need it held. User
 * names are kept as salted digests, addresses as plain text.
 */
#include <ombrel/identity/ISLoginThrottle.h>

#include <ombrel/identity/_yrq_ISClient.h>
#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/SystemExceptions.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

namespace ombrel {

namespace {

// A caller's user name or address as the log shows it: printable, at most 64 characters.
std::string Printable(std::string_view Text) {
    std::string Out(Text.substr(0, 64));
    for (char& C : Out)
        if (static_cast<unsigned char>(C) < 0x20 || C == 0x7f)
            C = '?';
    return Out;
}

// A count is over once its window and its lock are.
bool Ended(const auto& Entry, std::chrono::steady_clock::time_point Now, std::chrono::seconds Window) {
    // Both tests matter when Configure shortens the window during a lock: the window is then over
    // early, but LockedUntil still keeps the entry.
    return Now >= Entry.LockedUntil && Now - Entry.WindowStart >= Window;
}

} // namespace

std::size_t TLoginThrottle::TNameDigestHash::operator()(const TNameDigest& Digest) const {
    std::size_t Hash;
    // A digest is evenly spread, so its first bytes serve as the hash; memcpy avoids any alignment
    // demand on the array.
    std::memcpy(&Hash, Digest.data(), sizeof Hash);
    return Hash;
}

TLoginThrottle::TLoginThrottle(TClock Clock) : FClock(std::move(Clock)) {
    std::random_device Random;
    // The salt is drawn anew for each throttle, so digests from two instances or two runs do not
    // match.
    for (unsigned char& Byte : FSalt)
        Byte = static_cast<unsigned char>(Random());
    // Counting from now puts the first clean-up a full window away.
    FLastDrop = FClock();
}

void TLoginThrottle::Configure(const TLoginThrottleSettings& Settings) {
    std::lock_guard Lock(FLock);
    // A lock already set keeps its end time; the new limits and length apply from the next failure
    // on.
    FSettings = Settings;
}

TLoginThrottleSettings TLoginThrottle::Settings() {
    std::lock_guard Lock(FLock);
    return FSettings;
}

TLoginThrottle::TNameDigest TLoginThrottle::NameDigest(std::string_view Key) const {
    TNameDigest Digest;
    unsigned int Length = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> Context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Salt first, then name. If a step fails the method throws, so no name is counted under a
    // half-made digest.
    if (!Context || EVP_DigestInit_ex(Context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(Context.get(), FSalt.data(), FSalt.size()) != 1 ||
        EVP_DigestUpdate(Context.get(), Key.data(), Key.size()) != 1 ||
        EVP_DigestFinal_ex(Context.get(), Digest.data(), &Length) != 1 || Length != Digest.size())
        throw Exception("SHA-256 digest failed");
    return Digest;
}

template <class TTable>
bool TLoginThrottle::IsLocked(const TTable& Table, const typename TTable::key_type& Key) const {
    auto Found = Table.find(Key);
    // Using find means that a mere question adds no entry. At LockedUntil itself the lock is over.
    return Found != Table.end() && FClock() < Found->second.LockedUntil;
}

bool TLoginThrottle::Locked(std::string_view UserName, std::string_view Address) {
    // Hashing needs no shared table, so it is done before the lock is taken.
    const TNameDigest Name = NameDigest(LoginThrottleKey(UserName));
    std::lock_guard Lock(FLock);
    return IsLocked(FUsers, Name) || IsLocked(FAddresses, std::string(Address));
}

template <class TTable>
void TLoginThrottle::Count(TTable& Table, const typename TTable::key_type& Key, std::int32_t Limit,
                           std::string_view What, std::string_view Shown) {
    const auto Now = FClock();
    const auto Window = std::chrono::seconds(FSettings.LockoutSeconds);
    TEntry& Entry = Table[Key];
    // The window is fixed, not sliding: with 300 s, failures at 0 and 299 count together, while
    // one at 300 starts again at 1.
    if (Now - Entry.WindowStart >= Window) {
        Entry.Failures = 0;
        Entry.WindowStart = Now;
    }
    // With a limit of 5 the first four failures return here and the fifth locks. A limit of zero
    // or less never locks.
    if (++Entry.Failures < Limit || Limit <= 0)
        return;
    // Starting again from zero gives the full number of tries once the lock ends.
    Entry.Failures = 0;
    Entry.WindowStart = Now;
    Entry.LockedUntil = Now + Window;
    Logger().Warn(std::string("Sign-in locked for ") + std::to_string(FSettings.LockoutSeconds) + " s after " +
                  std::to_string(Limit) + " failures: " + std::string(What) + " " + Printable(Shown));
}

void TLoginThrottle::DropEnded() {
    const auto Now = FClock();
    const auto Window = std::chrono::seconds(FSettings.LockoutSeconds);
    // At most once a window (or a second): each drop walks both tables.
    if (Now - FLastDrop < std::max(Window, std::chrono::seconds(1)))
        return;
    FLastDrop = Now;
    std::erase_if(FUsers, [&](const auto& Item) { return Ended(Item.second, Now, Window); });
    std::erase_if(FAddresses, [&](const auto& Item) { return Ended(Item.second, Now, Window); });
}

void TLoginThrottle::Failed(std::string_view UserName, std::string_view Address) {
    const std::string Key = LoginThrottleKey(UserName);
    const TNameDigest Name = NameDigest(Key);
    std::lock_guard Lock(FLock);
    DropEnded();
    Count(FUsers, Name, FSettings.UserFailures, "user name", Key);
    Count(FAddresses, std::string(Address), FSettings.AddressFailures, "client address", Address);
}

void TLoginThrottle::Succeeded(std::string_view UserName) {
    const TNameDigest Name = NameDigest(LoginThrottleKey(UserName));
    std::lock_guard Lock(FLock);
    auto Found = FUsers.find(Name);
    // A login that began before the lock may succeed during it; the entry then stays, so the lock
    // holds. Address counts are left alone.
    if (Found != FUsers.end() && FClock() >= Found->second.LockedUntil)
        FUsers.erase(Found);
}

std::size_t TLoginThrottle::Entries() {
    std::lock_guard Lock(FLock);
    return FUsers.size() + FAddresses.size();
}

// " Bob " and "bob" share one count.
std::string LoginThrottleKey(std::string_view UserName) { return LowerCase(Trim(UserName)); }

TLoginThrottle& LoginThrottle() {
    static TLoginThrottle Throttle;
    return Throttle;
}

void ThrottledLogin(TISClient& Client, std::string_view UserName, std::string_view Password, bool PasswordEncoded,
                    TISUserAccount& Account, std::string_view Address) {
    // A locked name or address is answered like a wrong password, at once.
    if (LoginThrottle().Locked(UserName, Address))
        RaiseClientError(cSignInFailed, -1, llDebug);
    try {
        // Just EYRQClientException counts as a failure; another exception leaves both counts as
        // they were.
        Client.UserSessions().Login(UserName, Password, Account, PasswordEncoded);
    } catch (const EYRQClientException&) {
        LoginThrottle().Failed(UserName, Address);
        throw;
    }
    LoginThrottle().Succeeded(UserName);
}

} // namespace ombrel
