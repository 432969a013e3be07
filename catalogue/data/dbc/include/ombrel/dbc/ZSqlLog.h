#pragma once
// The slow-query and failed-statement lines the connectors write to the log at Info level.
// Secrets never reach them: the value of a parameter named Password, Pwd, Secret or Data (any
// case, with or without a leading "p", as pPassword or pData) is written as the masked text,
// and so is the value after every "PWD=" or "Password=" anywhere in the line (up to ";", the
// line's end, or the closing "}" of a braced value). Any thread.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ombrel {

// Statements that take at least this many milliseconds are logged; 0 (at load) logs none.
// The catalogue sets it at start.
extern std::atomic<std::int32_t> gvSlowQueryDuration;

// A parameter as the lines show it: its name and its value as text.
struct TSqlLogParam {
    std::string Name;
    std::string Value;
};

bool IsSecretParamName(std::string_view Name);
// Name + " = " + value + CR LF for each parameter in order, secret values masked.
std::string GetParamsValues(std::span<const TSqlLogParam> Params);
// The line with the values after "PWD=" and "Password=" masked.
std::string MaskConnectionSecrets(std::string_view Line);

// "Slow query (<ms> ms)" CR LF SQL CR LF parameters CR LF, when gvSlowQueryDuration is above 0
// and Milliseconds reaches it.
void LogSlowQuery(std::int64_t Milliseconds, std::string_view SQL, std::span<const TSqlLogParam> Params);
// "Sql Error:" message CR LF SQL parameters.
void LogSqlError(std::string_view Message, std::string_view SQL, std::span<const TSqlLogParam> Params);

} // namespace ombrel
