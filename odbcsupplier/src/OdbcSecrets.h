// Passwords of a connection string, and texts scrubbed of them before they reach any diagnostic.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "odbcsupplier/OdbcQuery.h"

namespace quillon {

// The values of "PWD" and "Password" in a connection string (also inside "Extended Properties").
std::vector<std::string> PasswordValues(std::string_view connectionString);

// MaskSecrets, and every occurrence of one of the secrets replaced by "***".
std::string Scrub(std::string_view text, const std::vector<std::string>& secrets);

// The keys a driver needs besides the caller's (dsnDriver: the driver of the string's DSN, when it
// names one): the MariaDB/MySQL driver takes its login and read time-outs only from its own keys;
// the SQLite driver is told not to make a database file that does not exist.
std::string WithDriverSettings(const std::string& odbcConnectionString, const std::string& dsnDriver,
                               OdbcTimeouts timeouts);

// The value of "DSN" in an ODBC connection string, or "".
std::string DsnName(std::string_view odbcConnectionString);

} // namespace quillon
