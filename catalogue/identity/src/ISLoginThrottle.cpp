#include <ombrel/identity/ISLoginThrottle.h>

#include <ombrel/identity/_yrq_ISClient.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {

namespace {

// Table size above which finished entries are dropped.
constexpr std::size_t cPruneAbove = 10000;

// A caller's user name or address as the log shows it: printable, at most 64 characters.
std::string Printable(std::string_view Text) {
    std::string Out(Text.substr(0, 64));
    for (char& C : Out)
        if (static_cast<unsigned char>(C) < 0x20 || C == 0x7f)
            C = '?';
    return Out;
}

} // namespace

TLoginThrottle::TLoginThrottle(TClock Clock) : FClock(std::move(Clock)) {}

void TLoginThrottle::Configure(const TLoginThrottleSettings& Settings) {
    std::lock_guard Lock(FLock);
    FSettings = Settings;
}

TLoginThrottleSettings TLoginThrottle::Settings() {
    std::lock_guard Lock(FLock);
    return FSettings;
}

bool TLoginThrottle::IsLocked(const TTable& Table, const std::string& Key) const {
    auto Found = Table.find(Key);
    return Found != Table.end() && FClock() < Found->second.LockedUntil;
}

bool TLoginThrottle::Locked(std::string_view UserName, std::string_view Address) {
    std::lock_guard Lock(FLock);
    return IsLocked(FUsers, LoginThrottleKey(UserName)) || IsLocked(FAddresses, std::string(Address));
}

void TLoginThrottle::Count(TTable& Table, const std::string& Key, std::int32_t Limit, std::string_view What) {
    const auto Now = FClock();
    const auto Window = std::chrono::seconds(FSettings.LockoutSeconds);
    TEntry& Entry = Table[Key];
    if (Now - Entry.WindowStart >= Window) {
        Entry.Failures = 0;
        Entry.WindowStart = Now;
    }
    if (++Entry.Failures < Limit || Limit <= 0)
        return;
    Entry.Failures = 0;
    Entry.WindowStart = Now;
    Entry.LockedUntil = Now + Window;
    Logger().Warn(std::string("Sign-in locked for ") + std::to_string(FSettings.LockoutSeconds) + " s after " +
                  std::to_string(Limit) + " failures: " + std::string(What) + " " + Printable(Key));
}

void TLoginThrottle::Prune(TTable& Table) {
    if (Table.size() <= cPruneAbove)
        return;
    const auto Now = FClock();
    const auto Window = std::chrono::seconds(FSettings.LockoutSeconds);
    std::erase_if(Table, [&](const auto& Item) {
        return Now >= Item.second.LockedUntil && Now - Item.second.WindowStart >= Window;
    });
}

void TLoginThrottle::Failed(std::string_view UserName, std::string_view Address) {
    std::lock_guard Lock(FLock);
    Count(FUsers, LoginThrottleKey(UserName), FSettings.UserFailures, "user name");
    Count(FAddresses, std::string(Address), FSettings.AddressFailures, "client address");
    Prune(FUsers);
    Prune(FAddresses);
}

void TLoginThrottle::Succeeded(std::string_view UserName) {
    std::lock_guard Lock(FLock);
    auto Found = FUsers.find(LoginThrottleKey(UserName));
    if (Found != FUsers.end() && FClock() >= Found->second.LockedUntil)
        FUsers.erase(Found);
}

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
        Client.UserSessions().Login(UserName, Password, Account, PasswordEncoded);
    } catch (const EYRQClientException&) {
        LoginThrottle().Failed(UserName, Address);
        throw;
    }
    LoginThrottle().Succeeded(UserName);
}

} // namespace ombrel
