// The one parser of SQL parameters for every connector: it finds ":name" and ":" followed by a
// double-quoted name outside literals, quoted identifiers and comments, makes one parameter per
// distinct name in order of first use, and rewrites the statement with each driver's
// placeholder text. A backslash is no escape (MySQL sessions run without backslash escapes).
// A pure function; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// What besides ' and " quotes and "--" and "/* */" comments a database's SQL has: MySQL adds
// ` quotes and "#" comments, SQL Server [ ] quotes.
enum class TSQLDialect : uint8_t { sdStandard, sdMySQL, sdSQLServer };

// The text a driver puts in place of a parameter: Name is the parameter's, Index its position
// among the distinct parameters (from 0), Occurrence the placeholder's position (from 0).
using TPlaceholderText = std::string (*)(std::string_view Name, int32_t Index, int32_t Occurrence);

// "?" for every placeholder (ODBC, MySQL, Firebird).
std::string QuestionMarkPlaceholder(std::string_view Name, int32_t Index, int32_t Occurrence);
// ":" and the position from 1 of the distinct parameter (":1", ":2"; Oracle).
std::string NumberedPlaceholder(std::string_view Name, int32_t Index, int32_t Occurrence);

struct TSQLParameterScan {
    // The statement with each parameter replaced by its placeholder; everything else unchanged.
    std::string SQL;
    // The distinct names, in order of first use (quotes removed).
    std::vector<std::string> Names;
    // For each placeholder in SQL, the index of its name in Names.
    std::vector<int32_t> Placeholders;
};

// Unterminated literals, quoted identifiers and comments run to the end of the text (no
// parameter is found in them); ":" at the end, "::" and ":" before anything but a name stay
// as they are. Raises an Exception for a quoted name without its closing quote.
TSQLParameterScan ParseSQLParameters(std::string_view SQL, TSQLDialect Dialect,
                                     TPlaceholderText Placeholder = QuestionMarkPlaceholder);

} // namespace ombrel
