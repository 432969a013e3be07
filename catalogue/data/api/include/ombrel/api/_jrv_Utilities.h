#pragma once
// Small routines shared by the API layer: its logging calls, path and quoting helpers, version
// numbers of upgrade scripts, folder copy and delete, and the URL and time helpers of signed
// addresses. All are free functions without shared state; any thread may call them.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel {

class TStringList;

// The day count of 1970-01-01.
constexpr TDateTime cUnixStartDate = 25569.0;

// An information entry "[TID=<thread id>] <text>" through the process logger. Kept apart from
// Logger() because the request layer's retries and transactions log through it with the thread
// id, which tells the lines of concurrent requests apart.
void LogMessage(std::string_view Text);
// An error entry carrying the exception and the info text; none for a cancelled statement or a
// database the pool backs off from (logged where they happen).
void LogException(std::string_view Info, const std::exception& E);
// A failure of the database, reported to the caller without the engine's text: logs an error
// entry "Database error (ref XXXXXXXX) in <Info>" carrying the exception (the thread's context
// adds the web method and its user) and returns "Database error (ref XXXXXXXX).", the same new
// reference of eight hexadecimal digits. A statement cancelled by its web request's watch
// (EStatementCancelled) and a database the pool backs off from (EDbcUnreachable) log nothing more
// and return their own message.
std::string LogDatabaseError(std::string_view Info, const std::exception& E);
// Statement timings are handed here; nothing keeps them.
void TemparoryLog(std::string_view Text);
// Clears the calling thread's log buffer; none is ever installed, so it does nothing.
void ClearLog();

// The application's resource folder + "/Private".
std::string GetPrivateFolder();

// Text with Separator appended unless it already ends with it.
std::string AddSlash(std::string_view Text, std::string_view Separator);
// Text with Separator put in front unless it already begins with it.
std::string AddSlashBefore(std::string_view Text, std::string_view Separator);
// Prefix, then, for a non-empty Suffix, Separator (unless Prefix ends or Suffix begins with
// it) and Suffix. Nothing is removed: "a/" and "/b" give "a//b".
std::string JoinPaths(std::string_view Prefix, std::string_view Suffix, std::string_view Separator);
// Every occurrence of From replaced by To.
std::string ConvertSlashes(std::string_view Text, std::string_view From, std::string_view To);
// The text as an SQL string literal: between single quotes, each quote inside doubled.
std::string EnquoteString(std::string_view Text);
// A LIKE built from a caller's text binds EscapeLikePattern of it and follows the parameter with
// cLikeEscapeClause, so "%", "_" and the escape character "!" match only themselves; a prefix
// match appends "%" after the escaped text.
inline constexpr std::string_view cLikeEscapeClause = " ESCAPE '!'";
std::string EscapeLikePattern(std::string_view Text);
// Appends ", " (unless List is empty) and the quoted element.
void AppendQuotedString(std::string& List, std::string_view Element);
std::int32_t Min(std::int32_t A, std::int32_t B);
// A new sorted string list that ignores duplicates (case does not count).
TOwned<TStringList> CreateUniqueSortedStringList();
// Number is the integer of Text, or -1 when Text is none; true when it is 0 or more.
bool TryStrToInt(std::string_view Text, std::int32_t& Number);

// Reads "major.minor" or "major.minor.revision" (each part passing TryStrToInt; parts not
// given stay 0). False for any other text.
bool ParseVersionNumber(std::string_view Text, std::int32_t& Major, std::int32_t& Minor, std::int32_t& Revision);
// 1, 0 or -1.
std::int32_t CompareIntegers(std::int32_t A, std::int32_t B);
// 1 when A is newer than B, 0 when equal, -1 when older. A text that does not parse raises
// Exception "Invalid version number: " + the text.
std::int32_t CompareVersionNumbers(std::string_view A, std::string_view B);

// Seconds since 1970-01-01 of a day-count date-time, rounded to the nearest (halves to even).
std::int64_t DateTimeToUnixTimestamp(TDateTime Value);
// Start plus the minutes.
TDateTime IncMinutes(std::int32_t Minutes, TDateTime Start);

// Percent-encodes (upper-case hexadecimal) the bytes 0x00 to 0x20 and 0x7F to 0xFF and
// " % < > [ \ ] ^ _ ` { | } ~; the rest stays. S3 resources and download addresses use it; it
// differs from encodeURIComponent, which keeps "_" and "~".
std::string EncodeURL(std::string_view Text);
// EncodeURL, and also $ & + , / : ; = ? @ encoded: a value that may stand in a query.
std::string EncodeURLStrict(std::string_view Text);

// Copies the file, replacing an existing target; true on success.
bool CopyFileTo(std::string_view Source, std::string_view Target);
// Copies the entries of Source into Target (folders created with their parents). A link is
// copied as a link and never followed. The first failure stops with false; a finished walk and
// a source that cannot be listed give true.
bool CopyFolder(std::string_view Source, std::string_view Target);
// Deletes the folder with everything in it. A link inside is removed itself, never followed.
// False for an empty path or at the first entry that cannot be removed.
bool DeleteFolderRecursive(std::string_view Folder);

} // namespace ombrel
