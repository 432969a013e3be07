#include "_UtilsCore.h"

#include <cerrno>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <span>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/TextHelpers.h>
#include <odbcsupplier/OptionItems.h>
#include <odbcsupplier/QuoteTexts.h>

namespace ombrel {

namespace {

// Keys that make the driver manager read or write a DSN file, or a driver load a library (SQLite
// "LoadExt", MariaDB "PLUGIN_DIR"), write a file of the client's naming (SQLite "TraceFile") or
// read the server's own option files (MariaDB "USE_MYCNF").
constexpr std::string_view cRefusedKeys[] = {"FILEDSN", "SAVEFILE", "LoadExt", "TraceFile", "PLUGIN_DIR", "USE_MYCNF"};
// The MariaDB driver's option bits: this one reads the server's my.cnf like "USE_MYCNF".
constexpr unsigned long long cOptionReadsMyCnf = 1ull << 16;

bool Listed(const std::vector<std::string>& Names, std::string_view Name) {
    for (const std::string& Entry : Names)
        if (StringsEqual(Trim(Entry), Name))
            return true;
    return false;
}

std::string Unbraced(std::string_view Value) {
    if (Value.size() >= 2 && Value.front() == '{' && Value.back() == '}')
        Value = Value.substr(1, Value.size() - 2);
    return Trim(Value);
}

// Whether an "OPTION" value has the my.cnf bit, read as the driver may read it: decimal, or in
// the C forms of hexadecimal and octal.
bool OptionReadsMyCnf(const std::string& Value) {
    for (int Base : {10, 0}) {
        errno = 0;
        const unsigned long long Bits = std::strtoull(Value.c_str(), nullptr, Base);
        if ((Bits & cOptionReadsMyCnf) != 0 || errno == ERANGE)
            return true;
    }
    return false;
}

std::string Refused(std::string_view Key) {
    return "The connection string key \"" + quillon::MaskSecrets(Key) + "\" is not accepted.";
}

// The driver lists, read once per check.
struct TOdbcNames {
    std::vector<std::string> Drivers = quillon::OdbcDriverNames();
    std::vector<std::string> DataSources = quillon::OdbcDataSourceNames();
};

// One key of the connection string; false with the refusal.
bool KeyAccepted(const quillon::OdbcAttribute& A, const TOdbcNames& Names, std::string& Message) {
    for (std::string_view Key : cRefusedKeys)
        if (StringsEqual(A.key, Key)) {
            Message = Refused(A.key);
            return false;
        }
    if ((StringsEqual(A.key, "OPTION") || StringsEqual(A.key, "OPTIONS")) && OptionReadsMyCnf(Unbraced(A.value))) {
        Message = Refused(A.key);
        return false;
    }
    if (StringsEqual(A.key, "DRIVER") && !Listed(Names.Drivers, Unbraced(A.value))) {
        // unixODBC would load a named library as a driver: say why that is refused.
        Message = "The ODBC driver \"" + quillon::MaskSecrets(A.value) +
                  (Unbraced(A.value).find('/') != std::string::npos
                       ? "\" is a library path; name a driver installed with unixODBC (odbcinst.ini) instead."
                       : "\" is not installed.");
        return false;
    }
    if (StringsEqual(A.key, "DSN") && !Listed(Names.DataSources, Unbraced(A.value))) {
        Message = "The ODBC data source \"" + quillon::MaskSecrets(A.value) + "\" is not defined.";
        return false;
    }
    return true;
}

// The folders database files may lie in; set at start-up.
std::vector<std::string>& FileFolders() {
    static std::vector<std::string> Folders;
    return Folders;
}

bool NamesSQLiteDriver(const std::vector<quillon::OdbcAttribute>& Attributes) {
    for (const quillon::OdbcAttribute& A : Attributes)
        if (StringsEqual(A.key, "DRIVER") && LowerCase(A.value).find("sqlite") != std::string::npos)
            return true;
    return false;
}

// Whether File lies below Folder, both absolute and in the same form.
bool Inside(const std::filesystem::path& File, const std::filesystem::path& Folder) {
    const auto [FolderEnd, FileAt] = std::mismatch(Folder.begin(), Folder.end(), File.begin(), File.end());
    return FolderEnd == Folder.end() && FileAt != File.end();
}

// A file the process may not read, a folder above it closed to it (a checkout only root may enter,
// served by Apache's children as nobody), is not a missing one.
std::string Unreadable(const std::string& Shown) {
    passwd Entry{};
    passwd* User = nullptr;
    char Buffer[1024];
    const bool Named = ::getpwuid_r(::geteuid(), &Entry, Buffer, sizeof Buffer, &User) == 0 && User;
    return Shown + " cannot be read by the user \"" + (Named ? User->pw_name : std::to_string(::geteuid())) +
           "\" the catalogue runs as (it or a folder above it is closed to that user).";
}

// Path is an existing regular file inside one of FileFolders (with Folder: a folder inside one or
// one of them); What names it in the refusal. A path outside them as written is refused before
// anything is looked up, so the answer never tells which files exist; then the real path (links
// resolved) must lie inside one as well.
bool FileAccepted(std::string_view Path, const std::string& What, std::string& Message, bool Folder = false) {
    namespace fs = std::filesystem;
    const std::string Shown = What + " \"" + quillon::MaskSecrets(Path) + "\"";
    const fs::path Given(Path);
    const fs::path Written = Given.lexically_normal();
    const auto InsideAny = [Folder](const fs::path& File, bool Resolved) {
        for (const std::string& Listed : FileFolders()) {
            std::error_code Error;
            fs::path Allowed = Resolved ? fs::canonical(Listed, Error) : fs::absolute(Listed, Error).lexically_normal();
            if (!Allowed.has_filename())
                Allowed = Allowed.parent_path();
            // As written, the folder itself passes too: where a file is asked for, it is refused
            // next as no file.
            if (!Error && (Inside(File, Allowed) || ((Folder || !Resolved) && File == Allowed)))
                return true;
        }
        return false;
    };
    if (Given.is_absolute() && !InsideAny(Written, false)) {
        Message = Shown + " is outside the folders allowed for database files.";
        return false;
    }
    std::error_code Error;
    const fs::path File = Given.is_absolute() ? fs::canonical(Given, Error) : fs::path();
    if (Error == std::errc::permission_denied) {
        Message = Unreadable(Shown);
        return false;
    }
    if (!Given.is_absolute() || Error || !(Folder ? fs::is_directory(File, Error) : fs::is_regular_file(File, Error))) {
        Message = Shown + " does not exist.";
        return false;
    }
    if (!InsideAny(File, true)) {
        Message = Shown + " is outside the folders allowed for database files.";
        return false;
    }
    if (::access(File.c_str(), R_OK) != 0) {
        Message = Unreadable(Shown);
        return false;
    }
    return true;
}

// Keys whose value names a file the driver reads on this machine (the MariaDB driver's
// certificates, keys, revocation and fingerprint lists), and those naming a folder of such files.
constexpr std::string_view cKeyFileKeys[] = {"SSLKEY", "SSLCERT", "SSLCA", "SSLCRL", "SERVERKEY", "TLSPEERFPLIST"};
constexpr std::string_view cKeyFolderKeys[] = {"SSLCAPATH", "SSLCRLPATH"};

bool Among(std::string_view Key, std::span<const std::string_view> Keys) {
    return std::any_of(Keys.begin(), Keys.end(), [&](std::string_view K) { return StringsEqual(Key, K); });
}

// For a SQLite driver in either reading, every "Database" of both readings names an allowed file;
// under any driver, the key and certificate files and folders named lie in the allowed folders.
bool FilesAccepted(const std::vector<quillon::OdbcAttribute>& Segments,
                   const std::vector<quillon::OdbcAttribute>& Attributes, std::string& Message) {
    for (const auto* Reading : {&Segments, &Attributes})
        for (const quillon::OdbcAttribute& A : *Reading) {
            const bool Folder = Among(A.key, cKeyFolderKeys);
            if ((Folder || Among(A.key, cKeyFileKeys)) &&
                !FileAccepted(Unbraced(A.value), "The file of the key \"" + UpperCase(A.key) + "\"", Message, Folder))
                return false;
        }
    if (!NamesSQLiteDriver(Segments) && !NamesSQLiteDriver(Attributes))
        return true;
    bool Named = false;
    for (const auto* Reading : {&Segments, &Attributes})
        for (const quillon::OdbcAttribute& A : *Reading)
            if (StringsEqual(A.key, "Database")) {
                Named = true;
                if (!FileAccepted(Unbraced(A.value), "The database file", Message))
                    return false;
            }
    if (!Named)
        Message = "The connection string key \"Database\" is missing.";
    return Named;
}

// The ODBC form of an options text's connection string (the text as it is when it maps to none),
// read both ways CheckODBCConnectionKeys reads it, its passwords left out and its keys in upper case.
std::array<std::vector<quillon::OdbcAttribute>, 2> ConnectionPartsButPasswords(std::string_view Options) {
    const TIniText Ini = TIniText::Parse(Options, IniOptionsTextRules);
    const std::string ConnectionString = Ini.ReadString("DatabaseLinks", "ConnectionString", "");
    std::string Odbc;
    try {
        Odbc = quillon::OdbcConnectionString(ConnectionString);
    } catch (const std::exception&) {
        Odbc = ConnectionString;
    }
    std::array<std::vector<quillon::OdbcAttribute>, 2> Readings = {quillon::OdbcSegments(Odbc),
                                                                   quillon::OdbcAttributes(Odbc)};
    for (std::vector<quillon::OdbcAttribute>& Reading : Readings) {
        std::erase_if(Reading, [](const quillon::OdbcAttribute& A) {
            return StringsEqual(A.key, "PWD") || StringsEqual(A.key, "PASSWORD");
        });
        for (quillon::OdbcAttribute& A : Reading)
            A.key = UpperCase(A.key);
    }
    return Readings;
}

} // namespace

bool SameConnectionButPasswords(std::string_view Options, std::string_view OtherOptions) {
    const auto Same = [](const quillon::OdbcAttribute& A, const quillon::OdbcAttribute& B) {
        return A.key == B.key && A.value == B.value;
    };
    const auto Readings = ConnectionPartsButPasswords(Options);
    const auto OtherReadings = ConnectionPartsButPasswords(OtherOptions);
    for (std::size_t I = 0; I < Readings.size(); ++I)
        if (!std::equal(Readings[I].begin(), Readings[I].end(), OtherReadings[I].begin(), OtherReadings[I].end(), Same))
            return false;
    return true;
}

void SetODBCFileFolders(std::vector<std::string> Folders) { FileFolders() = std::move(Folders); }

bool CheckODBCConnectionKeys(std::string_view ConnectionString, std::string& Message) {
    Message.clear();
    std::string Odbc;
    try {
        Odbc = quillon::OdbcConnectionString(ConnectionString);
    } catch (const std::exception& E) {
        Message = E.what();
        return false;
    }
    const TOdbcNames Names;
    // The driver manager and the drivers read braces and quotes each their own way: a key is
    // refused when either reading finds it.
    for (const quillon::OdbcAttribute& A : quillon::OdbcSegments(Odbc))
        if (!KeyAccepted(A, Names, Message))
            return false;
    bool Named = false;
    for (const quillon::OdbcAttribute& A : quillon::OdbcAttributes(Odbc)) {
        if (!KeyAccepted(A, Names, Message))
            return false;
        Named = Named || StringsEqual(A.key, "DRIVER") || StringsEqual(A.key, "DSN");
    }
    if (!Named) {
        Message = "The connection string key \"DRIVER\" or \"DSN\" is missing.";
        return false;
    }
    return true;
}

bool CheckSupplierOptionsConnection(std::string_view Options, std::string& Message) {
    Message.clear();
    const TIniText Ini = TIniText::Parse(Options, IniOptionsTextRules);
    const std::string ConnectionString = Ini.ReadString("DatabaseLinks", "ConnectionString", "");
    return ConnectionString.empty() || CheckODBCConnectionKeys(ConnectionString, Message);
}

bool CheckSupplierOptions(std::string_view Options, std::string& Message) {
    if (!CheckSupplierOptionsConnection(Options, Message))
        return false;
    const TIniText Ini = TIniText::Parse(Options, IniOptionsTextRules);
    const std::string ConnectionString = Ini.ReadString("DatabaseLinks", "ConnectionString", "");
    if (!ConnectionString.empty()) {
        const std::string Odbc = quillon::OdbcConnectionString(ConnectionString);
        if (!FilesAccepted(quillon::OdbcSegments(Odbc), quillon::OdbcAttributes(Odbc), Message))
            return false;
    }
    return quillon::CheckQuoteTexts(Ini.ReadString("DatabaseLinks", "LeftQuote", ""),
                                    Ini.ReadString("DatabaseLinks", "RightQuote", ""), Message);
}

bool ValidateODBCConnection(std::string_view ConnectionString, std::string& Message, quillon::OdbcTimeouts Timeouts) {
    if (!CheckODBCConnectionKeys(ConnectionString, Message))
        return false;
    const std::string Odbc = quillon::OdbcConnectionString(ConnectionString);
    if (!FilesAccepted(quillon::OdbcSegments(Odbc), quillon::OdbcAttributes(Odbc), Message))
        return false;
    try {
        quillon::OdbcConnection Connection(Odbc, Timeouts);
        return true;
    } catch (const std::exception& E) {
        Message = E.what();
    }
    return false;
}

bool ValidateFieldMapping(const TIniText& Ini, std::string_view TableName, std::string& Message) {
    Message.clear();
    std::vector<std::string> Mapping;
    std::vector<std::string> Items;
    for (const TIniText::TSection& Section : Ini.Sections()) {
        if (!UpperCase(Section.Name).starts_with("FIELDMAP"))
            continue;
        SetStrictDelimitedText(Items, Section.Read("Options").value_or(""), '|');
        if (StringsEqual(quillon::OptionValue(Items, "TableNameOnly"), TableName))
            Mapping.push_back(quillon::WithoutBrackets(quillon::OptionValue(Items, "ParameterName")) + "=" +
                              quillon::OptionValue(Items, "FieldNameOnly"));
    }
    for (std::string_view Parameter : cSystemParametes) {
        const std::string Wanted = UpperCase(Parameter);
        bool Found = false;
        for (const std::string& Entry : Mapping)
            Found = Found || UpperCase(Entry).starts_with(Wanted);
        if (!Found) {
            Message = "Field " + std::string(Parameter) + " is missing for table " + std::string(TableName);
            return false;
        }
    }
    return true;
}

bool ValidateTableMapping(const TIniText& Ini, std::string& Message) {
    Message = "No tables found";
    bool Result = false;
    for (const TIniText::TSection& Section : Ini.Sections()) {
        if (!UpperCase(Section.Name).starts_with("TABLE") || UpperCase(Section.Read("Enabled").value_or("")) != "TRUE")
            continue;
        const std::string TableName = Section.Read("TableName").value_or("");
        if (TableName.empty())
            continue;
        Result = ValidateFieldMapping(Ini, TableName, Message);
        if (!Result)
            return false;
    }
    return Result;
}

bool ValidateDBLink(TActionRequest*, std::string_view Options, std::string& Message) {
    if (Options.empty()) {
        Message = "No DBLink information provided";
        return false;
    }
    const TIniText Ini = TIniText::Parse(Options, IniOptionsTextRules);
    if (!ValidateODBCConnection(Ini.ReadString("DatabaseLinks", "ConnectionString", ""), Message))
        return false;
    if (!quillon::CheckQuoteTexts(Ini.ReadString("DatabaseLinks", "LeftQuote", ""),
                                  Ini.ReadString("DatabaseLinks", "RightQuote", ""), Message))
        return false;
    return ValidateTableMapping(Ini, Message);
}

} // namespace ombrel
