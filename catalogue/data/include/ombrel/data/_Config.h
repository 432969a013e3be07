// The catalogue service's configuration file: "LocalOrrin.ini" in the folder above the
// catalogue root, and the readers of its general settings. Read with the server's TIniText on
// every call (nothing is cached). Any thread once the catalogue exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrel {

// The identity service's address when the configuration names none.
inline constexpr std::string_view cDefaultIdentityServiceURL = "http://127.0.0.1:8081/?cls=soap";

// The catalogue root's parent folder + "/LocalOrrin.ini".
std::string ConfigFileName();

// "DataPath" of "General" with a trailing "/" added; absent or empty gives "/". A relative path
// stays relative, as written; "\" is read as "/".
std::string DataFolder();

// The most records one add, update, delete or batched upsert call may carry when the
// configuration names no other limit.
inline constexpr std::int32_t cDefaultMaxRecordsPerRequest = 1000;

// "MaxRecordsPerRequest" of "Limits"; absent, not a number or below 1 gives
// cDefaultMaxRecordsPerRequest.
std::int32_t MaxRecordsPerRequest();

// The seconds a statement of a web request may run when the configuration names no other limit.
inline constexpr std::int32_t cDefaultQueryTimeLimit = 10;

// "QueryTimeLimit" of "Limits" in seconds; 0 sets no limit; absent, not a number or below 0 gives
// cDefaultQueryTimeLimit.
std::int32_t QueryTimeLimit();

// How long one write waits for a row another request is writing when the configuration names
// no other bound, in seconds.
inline constexpr std::int32_t cDefaultLockWaitSeconds = 10;

// "LockWaitSeconds" of "Limits"; absent, not a number or below 1 gives cDefaultLockWaitSeconds.
std::int32_t LockWaitSeconds();

// "EngineRequests" of "Limits": the web requests that may work on the embedded Firebird engine at
// once, and the statements inside it; absent, not a number or below 0 gives 0 (one per processor).
std::int32_t EngineRequests();

// "IdentityServiceURL" of "Services"; absent gives cDefaultIdentityServiceURL. A value present
// but empty logs "Failed to obtain identity service URL" at error level and gives "".
std::string IdentityServiceURL();

// "LeasePeriodSeconds" of "PriceRefresh" in milliseconds; absent, not a number or below 1 gives
// DefaultMilliseconds.
std::int32_t PriceRefreshLeasePeriodMilliseconds(std::int32_t DefaultMilliseconds);

// A number of milliseconds of "Services" ("IdentityReadTimeout", say); absent, not a number or
// below 1 gives Default.
std::int32_t ServicesMilliseconds(std::string_view Key, std::int32_t Default);

} // namespace ombrel
