/*
 * Writes slow queries and SQL errors to the log with their parameters, masking secrets in two
 * passes. GetParamsValues masks values by parameter name, and MaskConnectionSecrets then goes over
 * the finished text for passwords in connection strings, which may stand in the SQL or the
 * message. Slow queries are logged only from a set duration on, errors regardless of it.
 */
#include <ombrel/dbc/ZSqlLog.h>

#include <algorithm>

#include <ombrel/server/HttpMonitor.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>

namespace ombrel {

// In milliseconds; 0 or less turns slow-query logging off.
std::atomic<std::int32_t> gvSlowQueryDuration{0};

// The whole name must match, with or without one leading p: "pdata" is masked and "pdate" is not.
bool IsSecretParamName(std::string_view Name) {
    for (std::string_view Secret : {"password", "pwd", "secret", "data"}) {
        if (StringsEqual(Name, Secret))
            return true;
        if (Name.size() == Secret.size() + 1 && (Name[0] == 'p' || Name[0] == 'P') &&
            StringsEqual(Name.substr(1), Secret))
            return true;
    }
    return false;
}

std::string GetParamsValues(std::span<const TSqlLogParam> Params) {
    std::string Result;
    for (const TSqlLogParam& Param : Params) {
        Result += Param.Name;
        Result += " = ";
        Result += IsSecretParamName(Param.Name) ? cMaskedText : std::string_view(Param.Value);
        Result += "\r\n";
    }
    return Result;
}

std::string MaskConnectionSecrets(std::string_view Line) {
    std::string Result;
    size_t Done = 0;
    for (;;) {
        size_t Best = std::string_view::npos, KeyLength = 0;
        for (std::string_view Key : {std::string_view("pwd="), std::string_view("password=")}) {
            // The nearest key must be handled first, since Done only moves forwards.
            size_t At = FindNoCase(Line, Key, Done);
            if (At < Best) {
                Best = At;
                KeyLength = Key.size();
            }
        }
        if (Best == std::string_view::npos)
            break;
        size_t ValueStart = Best + KeyLength;
        size_t ValueEnd;
        // A braced value may contain semicolons, so it runs to the closing brace, or to the end of
        // the text when there is none.
        if (ValueStart < Line.size() && Line[ValueStart] == '{') {
            ValueEnd = Line.find('}', ValueStart);
            ValueEnd = ValueEnd == std::string_view::npos ? Line.size() : ValueEnd + 1;
        } else
            ValueEnd = std::min(Line.find_first_of(";\r\n", ValueStart), Line.size());
        // Copies the key as well: "pwd=abc;host=x" keeps "pwd=" and ";host=x" and loses only abc.
        Result.append(Line.substr(Done, ValueStart - Done));
        Result += cMaskedText;
        Done = ValueEnd;
    }
    Result.append(Line.substr(Done));
    return Result;
}

void LogSlowQuery(std::int64_t Milliseconds, std::string_view SQL, std::span<const TSqlLogParam> Params) {
    std::int32_t Threshold = gvSlowQueryDuration.load(std::memory_order_relaxed);
    // Equality counts as slow: with a threshold of 500, 500 ms is logged and 499 is not.
    if (Threshold <= 0 || Milliseconds < Threshold)
        return;
    std::string Line = "Slow query (" + std::to_string(Milliseconds) + " ms)\r\n";
    Line += SQL;
    Line += "\r\n";
    Line += GetParamsValues(Params);
    Line += "\r\n";
    Logger().Info(MaskConnectionSecrets(Line));
}

void LogSqlError(std::string_view Message, std::string_view SQL, std::span<const TSqlLogParam> Params) {
    std::string Line = "Sql Error:";
    Line += Message;
    Line += "\r\n";
    Line += SQL;
    Line += GetParamsValues(Params);
    Logger().Info(MaskConnectionSecrets(Line));
}

} // namespace ombrel
