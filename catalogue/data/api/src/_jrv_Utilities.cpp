/*
 * General helpers for the catalogue: logging, text and path joining, SQL quoting, version numbers,
 * time conversion, URL encoding and folder operations. The functions are largely independent of
 * each other apart from small shared parts, such as PercentEncode behind both URL encoders and
 * ListFolder behind copying and deleting. Copying and deleting report failed file operations by
 * their return value, while a malformed version number raises in CompareVersionNumbers.
 */
#include <ombrel/api/_jrv_Utilities.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/StatementWatch.h>
#include <ombrel/dbc/DbcDriver.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/runtime/Voziz.h>
#include <ombrel/server/XApp.h>

namespace ombrel {

namespace fs = std::filesystem;

// Logging -----------------------------------------------------------------------------------------

void LogMessage(std::string_view Text) {
    Logger().Info("[TID=" + IntToStr(GetCurrentThreadId()) + "] " + std::string(Text));
}

namespace {

// A cancelled statement and a database that does not answer are answered as they are: the
// cancel, and the database's going and coming back, are logged where they happen, not per call.
bool LoggedWhereItHappened(const std::exception& E) {
    return dynamic_cast<const EStatementCancelled*>(&E) || dynamic_cast<const EDbcUnreachable*>(&E);
}

} // namespace

void LogException(std::string_view Info, const std::exception& E) {
    if (!LoggedWhereItHappened(E))
        Logger().Error(E, Info);
}

// Gives the caller a short reference to show and puts the full exception in the log under the same
// reference, so the two can be matched. Exceptions logged elsewhere come back with their own text.
std::string LogDatabaseError(std::string_view Info, const std::exception& E) {
    if (LoggedWhereItHappened(E))
        return E.what();
    // Eight hexadecimal digits of a new GUID (after its opening brace).
    const std::string Reference = "Database error (ref " + GUIDToString(GenerateGUID()).substr(1, 8) + ")";
    Logger().Error(E, Reference + " in " + std::string(Info));
    return Reference + ".";
}

// Both stay in this interface, empty, so that catalogue code handing statement timings and every web
// method's first step keep building, and a timing log or a per-call buffer can come back in one place.
void TemparoryLog(std::string_view) {}

void ClearLog() {}

// Paths, texts and numbers ------------------------------------------------------------------------

std::string GetPrivateFolder() { return XApp().GetYarquenResourceFolder() + "/Private"; }

std::string AddSlash(std::string_view Text, std::string_view Separator) {
    std::string Result(Text);
    if (!Text.ends_with(Separator))
        Result += Separator;
    return Result;
}

std::string AddSlashBefore(std::string_view Text, std::string_view Separator) {
    if (Text.starts_with(Separator))
        return std::string(Text);
    return std::string(Separator) + std::string(Text);
}

std::string JoinPaths(std::string_view Prefix, std::string_view Suffix, std::string_view Separator) {
    std::string Result(Prefix);
    if (Suffix.empty())
        return Result;
    // A separator is put in only when neither side has one, so with "/" both "a" and "b" and "a/"
    // and "b" give "a/b".
    if (!Prefix.ends_with(Separator) && !Suffix.starts_with(Separator))
        Result += Separator;
    Result += Suffix;
    return Result;
}

std::string ConvertSlashes(std::string_view Text, std::string_view From, std::string_view To) {
    // An empty search text would match at every position without moving on, and the loop would not
    // end.
    if (From.empty())
        return std::string(Text);
    std::string Result;
    Result.reserve(Text.size());
    std::size_t Pos = 0;
    for (std::size_t Found; (Found = Text.find(From, Pos)) != std::string_view::npos; Pos = Found + From.size()) {
        Result.append(Text.substr(Pos, Found - Pos));
        Result.append(To);
    }
    Result.append(Text.substr(Pos));
    return Result;
}

std::string EnquoteString(std::string_view Text) {
    std::string Result;
    Result.reserve(Text.size() + 2);
    Result += '\'';
    for (char C : Text) {
        // Quotes inside the text are doubled, the SQL way to keep them in a literal: O'Brien
        // becomes 'O''Brien'.
        if (C == '\'')
            Result += '\'';
        Result += C;
    }
    Result += '\'';
    return Result;
}

std::string EscapeLikePattern(std::string_view Text) {
    std::string Pattern;
    Pattern.reserve(Text.size());
    for (const char C : Text) {
        // The exclamation mark serves as escape character, so the LIKE using this pattern must say
        // ESCAPE '!'. The text "50%!" becomes "50!%!!". Quoting is a separate step.
        if (C == '%' || C == '_' || C == '!')
            Pattern += '!';
        Pattern += C;
    }
    return Pattern;
}

void AppendQuotedString(std::string& List, std::string_view Element) {
    if (!List.empty())
        List += ", ";
    List += EnquoteString(Element);
}

std::int32_t Min(std::int32_t A, std::int32_t B) { return A < B ? A : B; }

TOwned<TStringList> CreateUniqueSortedStringList() {
    return TOwned<TStringList>(new TStringList(true, TDuplicates::dupIgnore, false));
}

bool TryStrToInt(std::string_view Text, std::int32_t& Number) {
    // Unreadable text yields -1, so negative numbers count as failures too, and Number is then
    // left negative.
    Number = StrToIntDef(Text, -1);
    return Number >= 0;
}

// Version numbers -----------------------------------------------------------------------------------

bool ParseVersionNumber(std::string_view Text, std::int32_t& Major, std::int32_t& Minor, std::int32_t& Revision) {
    Major = 0;
    Minor = 0;
    Revision = 0;
    const std::size_t FirstDot = Text.find('.');
    if (FirstDot == std::string_view::npos || !TryStrToInt(Text.substr(0, FirstDot), Major))
        return false;
    const std::string_view Rest = Text.substr(FirstDot + 1);
    const std::size_t SecondDot = Rest.find('.');
    if (SecondDot == std::string_view::npos)
        return TryStrToInt(Rest, Minor);
    const std::string_view RevisionText = Rest.substr(SecondDot + 1);
    if (RevisionText.find('.') != std::string_view::npos)
        return false;
    return TryStrToInt(Rest.substr(0, SecondDot), Minor) && TryStrToInt(RevisionText, Revision);
}

std::int32_t CompareIntegers(std::int32_t A, std::int32_t B) { return A > B ? 1 : A < B ? -1 : 0; }

namespace {
struct TVersion {
    std::int32_t Major, Minor, Revision;
};

TVersion ReadVersion(std::string_view Text) {
    TVersion V;
    if (!ParseVersionNumber(Text, V.Major, V.Minor, V.Revision))
        throw Exception("Invalid version number: " + std::string(Text));
    return V;
}
} // namespace

std::int32_t CompareVersionNumbers(std::string_view A, std::string_view B) {
    const TVersion VA = ReadVersion(A);
    const TVersion VB = ReadVersion(B);
    // Parts are compared as numbers from left to right, so 2.10 is newer than 2.9, and 2.1 equals
    // 2.1.0.
    if (std::int32_t R = CompareIntegers(VA.Major, VB.Major))
        return R;
    if (std::int32_t R = CompareIntegers(VA.Minor, VB.Minor))
        return R;
    return CompareIntegers(VA.Revision, VB.Revision);
}

// Time ----------------------------------------------------------------------------------------------

std::int64_t DateTimeToUnixTimestamp(TDateTime Value) {
    // Rounding matters because a day fraction times 86400 can land just below the whole second,
    // and a plain cast would lose that second. A value 1.5 days after the start gives 129600.
    return static_cast<std::int64_t>(std::nearbyint((Value - cUnixStartDate) * 86400.0));
}

// A TDateTime counts days, so 90 minutes add 0.0625; a negative count goes back in time.
TDateTime IncMinutes(std::int32_t Minutes, TDateTime Start) { return Start + Minutes / 1440.0; }

// URL encoding --------------------------------------------------------------------------------------

namespace {
std::string PercentEncode(std::string_view Text, std::string_view Specials) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string Result;
    Result.reserve(Text.size());
    for (char C : Text) {
        const auto B = static_cast<unsigned char>(C);
        // Encodes control characters, the space, every byte from 0x7F up and the given specials.
        // Multi-byte characters are encoded byte by byte: a space gives %20, and the UTF-8 bytes
        // C3 A9 give %C3%A9.
        if (B <= 0x20 || B >= 0x7F || Specials.find(C) != std::string_view::npos) {
            Result += '%';
            Result += Hex[B >> 4];
            Result += Hex[B & 0x0F];
        } else {
            Result += C;
        }
    }
    return Result;
}

// The percent sign is among these, so text that is already encoded gets encoded a second time. The
// slash is not, so paths keep their structure under EncodeURL.
constexpr std::string_view URLSpecials = "\"%<>[\\]^_`{|}~";
constexpr std::string_view QuerySpecials = "$&+,/:;=?@";
} // namespace

std::string EncodeURL(std::string_view Text) { return PercentEncode(Text, URLSpecials); }

std::string EncodeURLStrict(std::string_view Text) {
    std::string Specials(URLSpecials);
    Specials += QuerySpecials;
    return PercentEncode(Text, Specials);
}

// Files and folders ---------------------------------------------------------------------------------

bool CopyFileTo(std::string_view Source, std::string_view Target) {
    std::error_code Error;
    return fs::copy_file(fs::path(Source), fs::path(Target), fs::copy_options::overwrite_existing, Error);
}

namespace {
// One entry of a folder with its own type: a link is a link, whatever it points at.
struct TFolderEntry {
    fs::path Path;
    fs::file_type Type;
};

// The entries of Folder, typed when listed; false when it cannot be listed.
bool ListFolder(const fs::path& Folder, std::vector<TFolderEntry>& Entries) {
    std::error_code Error;
    fs::directory_iterator It(Folder, Error);
    if (Error)
        return false;
    for (const fs::directory_iterator End; It != End; It.increment(Error)) {
        if (Error)
            return false;
        std::error_code TypeError;
        // symlink_status does not follow links, which keeps CopyFolder and DeleteFolderRecursive
        // from descending into a linked folder.
        Entries.push_back({It->path(), It->symlink_status(TypeError).type()});
    }
    // A failed increment turns the iterator into the end iterator and leaves the loop, so the
    // error is looked at again here.
    return !Error;
}
} // namespace

bool CopyFolder(std::string_view Source, std::string_view Target) {
    std::vector<TFolderEntry> Entries;
    if (!ListFolder(fs::path(Source), Entries))
        return true;
    // Folders are created only for subfolders; files lying directly in Source need Target to
    // exist.
    const fs::path TargetFolder(Target);
    for (const TFolderEntry& Entry : Entries) {
        const fs::path To = TargetFolder / Entry.Path.filename();
        std::error_code Error;
        if (Entry.Type == fs::file_type::directory) {
            fs::create_directories(To, Error);
            if (Error || !CopyFolder(Entry.Path.string(), To.string()))
                return false;
        } else if (Entry.Type == fs::file_type::symlink && fs::is_directory(Entry.Path, Error)) {
            // A link to a folder is recreated as a link; a link to a file goes to the last branch
            // and has the file's contents copied.
            fs::copy_symlink(Entry.Path, To, Error);
            if (Error)
                return false;
        } else if (!CopyFileTo(Entry.Path.string(), To.string())) {
            return false;
        }
    }
    return true;
}

bool DeleteFolderRecursive(std::string_view Folder) {
    if (Folder.empty())
        return false;
    const std::string Path(Folder);
    std::error_code Error;
    if (fs::is_symlink(Path, Error))
        return ::unlink(Path.c_str()) == 0;
    std::vector<TFolderEntry> Entries;
    // The listing's outcome need not be tested: anything it missed stays in the folder and makes
    // the final rmdir fail.
    ListFolder(Path, Entries);
    // Subfolders go first, then files and links; the first failure stops the work and leaves what
    // remains in place.
    for (const TFolderEntry& Entry : Entries)
        if (Entry.Type == fs::file_type::directory && !DeleteFolderRecursive(Entry.Path.string()))
            return false;
    for (const TFolderEntry& Entry : Entries)
        if (Entry.Type != fs::file_type::directory && ::unlink(Entry.Path.c_str()) != 0)
            return false;
    return ::rmdir(Path.c_str()) == 0;
}

} // namespace ombrel
