/*
 * Reads settings from an ini file that lies beside the catalogue's root directory, not inside it.
 * Each setting is read by loading the file anew when its function is called, so nothing is cached
 * here. A number that is missing, unparsable or below its least value gives way to a default.
 */
#include <ombrel/data/_Config.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/SystemExt.h>

namespace ombrel {

std::string ConfigFileName() {
    // The trailing delimiter comes off first, since ExtractFileDir would otherwise strip only that
    // and return the root itself: "/srv/cat/root/" leads to "/srv/cat/" plus the file name.
    std::string Root = ExcludeTrailingPathDelimiter(Catalog().GetProperty_RootDirectory());
    return IncludeTrailingPathDelimiter(ExtractFileDir(Root)) + "LocalOrrin.ini";
}

std::string DataFolder() {
    std::string Path = ReplaceString(TIniText::Load(ConfigFileName()).ReadString("General", "DataPath", ""), "\\", "/");
    // back() is undefined on an empty string, hence the test for empty before it. The result ends
    // in a slash, so a name can be appended directly.
    if (Path.empty() || Path.back() != '/')
        Path += '/';
    return Path;
}

namespace {

// A whole number of "Limits" of at least Least; Default otherwise.
std::int32_t LimitSetting(std::string_view Key, std::int32_t Default, std::int32_t Least) {
    const std::int32_t Limit = StrToIntDef(TIniText::Load(ConfigFileName()).ReadString("Limits", Key, ""), Default);
    return Limit >= Least ? Limit : Default;
}

} // namespace

std::int32_t MaxRecordsPerRequest() { return LimitSetting("MaxRecordsPerRequest", cDefaultMaxRecordsPerRequest, 1); }

// Least is 0 here, so a configured 0 is kept and not replaced by the default.
std::int32_t QueryTimeLimit() { return LimitSetting("QueryTimeLimit", cDefaultQueryTimeLimit, 0); }

std::int32_t LockWaitSeconds() { return LimitSetting("LockWaitSeconds", cDefaultLockWaitSeconds, 1); }

std::int32_t EngineRequests() { return LimitSetting("EngineRequests", 0, 0); }

std::string IdentityServiceURL() {
    std::string URL(
        TIniText::Load(ConfigFileName()).ReadString("Services", "IdentityServiceURL", cDefaultIdentityServiceURL));
    if (URL.empty())
        Logger().Error("Failed to obtain identity service URL");
    return URL;
}

std::int32_t PriceRefreshLeasePeriodMilliseconds(std::int32_t DefaultMilliseconds) {
    const std::int32_t Seconds =
        StrToIntDef(TIniText::Load(ConfigFileName()).ReadString("PriceRefresh", "LeasePeriodSeconds", ""), 0);
    // The upper bound keeps the product within 32 bits: 2147483 seconds is the largest period
    // accepted and gives 2147483000.
    return Seconds >= 1 && Seconds <= INT32_MAX / 1000 ? Seconds * 1000 : DefaultMilliseconds;
}

std::int32_t ServicesMilliseconds(std::string_view Key, std::int32_t Default) {
    // Missing or non-numeric text becomes 0, which the next line turns into Default, as it does a
    // configured 0 or a negative number.
    const std::int32_t Value = StrToIntDef(TIniText::Load(ConfigFileName()).ReadString("Services", Key, ""), 0);
    return Value >= 1 ? Value : Default;
}

} // namespace ombrel
