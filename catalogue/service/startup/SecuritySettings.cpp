/*
 * Reads the [Security] section once and hands its values to the parts that enforce them.
 * ApplySecuritySettings sets registration, administration, database folders and the sign-in
 * throttle itself, then passes the same loaded text to the upload and proxy steps. A number that
 * is missing or unusable falls back to a default, and a switch is on only when its value matches
 * "true".
 */
#include "SecuritySettings.h"

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/identity/ISAccessRules.h>
#include <ombrel/identity/ISLoginThrottle.h>
#include <ombrel/identity/ISUploadSession.h>
#include <ombrel/server/ClientAddress.h>
#include <ombrel/server/ServerSettings.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/TextHelpers.h>
#include <ombrel/data/_Config.h>
#include "_UtilsCore.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

namespace ombrel {

namespace {

constexpr std::string_view cSection = "Security";

// A whole number of at least 1, else Default.
std::int32_t Positive(const TIniText& Ini, std::string_view Name, std::int32_t Default) {
    // The whole text must be a number: "12" gives 12, while "", "0", "-3", "12MB" and
    // "99999999999" give Default, without a log entry.
    const std::string Text = Trim(Ini.ReadString(cSection, Name, ""));
    std::int32_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return Error == std::errc() && End == Text.data() + Text.size() && Value > 0 ? Value : Default;
}

// Who may upload and how much the upload folder holds.
void ApplyUploadSettings(const TIniText& Ini) {
    const bool Anonymous = StringsEqual(Trim(Ini.ReadString(cSection, "AnonymousUploads", "false")), "true");
    ServerSettings().MayUpload = Anonymous ? TMayUpload() : TMayUpload(HoldsUploadSession);
    // Megabytes to bytes: 1024 becomes 1073741824. The cast comes before the shift because 2048
    // shifted by 20 no longer fits 32 signed bits.
    ServerSettings().UploadFolderQuota = static_cast<std::uint64_t>(Positive(Ini, "UploadQuotaMB", 1024)) << 20;
    ServerSettings().UploadFolderMaxFiles = static_cast<std::uint64_t>(Positive(Ini, "UploadMaxFiles", 10000));
}

// The proxies whose X-Forwarded-For names the client; an entry that is no address is left out,
// and said so in the log.
void ApplyTrustedProxies(const TIniText& Ini) {
    std::vector<std::string> Listed, Trusted;
    SetStrictDelimitedText(Listed, Ini.ReadString(cSection, "TrustedProxies", ""), ';');
    for (const std::string& Entry : Listed) {
        if (Trim(Entry).empty())
            continue;
        // The canonical form of the address is kept, not the entry as written.
        if (const std::optional<std::string> Address = CanonicalIPAddress(Trim(Entry)))
            Trusted.push_back(*Address);
        else
            Logger().Warn("TrustedProxies in [Security]: \"" + Trim(Entry) + "\" is not an IP address; left out.");
    }
    // Replaces the whole list, so without a usable entry it ends up empty.
    ServerSettings().TrustedProxies = std::move(Trusted);
}

} // namespace

void ApplySecuritySettings(const std::string& DataFolder) {
    const TIniText Ini = TIniText::Load(ConfigFileName());
    cSelfRegistration = StringsEqual(Trim(Ini.ReadString(cSection, "SelfRegistration", "false")), "true");
    cAdministratorAccountID = Trim(Ini.ReadString(cSection, "AdministratorAccountID", ""));
    // Only a warning: the start goes on without an administrator.
    if (cAdministratorAccountID.empty())
        Logger().Warn("No AdministratorAccountID in [Security]: nobody may administer the suppliers.");

    std::vector<std::string> Listed, Folders;
    // Stray separators add no folder: "/a;;/b" gives two.
    SetStrictDelimitedText(Listed, Ini.ReadString(cSection, "ODBCFolders", DataFolder), ';');
    for (const std::string& Folder : Listed)
        if (!Trim(Folder).empty())
            Folders.push_back(Trim(Folder));
    SetODBCFileFolders(std::move(Folders));

    // Starts from the struct's own defaults, so a key left out keeps its value there.
    TLoginThrottleSettings Throttle;
    Throttle.UserFailures = Positive(Ini, "LoginUserFailures", Throttle.UserFailures);
    Throttle.AddressFailures = Positive(Ini, "LoginAddressFailures", Throttle.AddressFailures);
    Throttle.LockoutSeconds = Positive(Ini, "LoginLockoutSeconds", Throttle.LockoutSeconds);
    LoginThrottle().Configure(Throttle);
    ApplyUploadSettings(Ini);
    ApplyTrustedProxies(Ini);
}

} // namespace ombrel
