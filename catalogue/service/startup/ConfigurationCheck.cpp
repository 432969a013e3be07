/*
 * Two start-up checks that end a start which could not serve, each with a message naming what to
 * correct. CheckConfiguration walks the configuration text line by line against a table of known
 * sections and keys, logs the faults and fails the start with the first. RequireDataSource runs
 * later, once the connection has been tested: it waits a bounded time for a server that does not
 * answer, then fails with a reason that FirebirdFault can make more precise. Both report through
 * FailStartup, which leaves by exception, so the code after such a call relies on its condition
 * having been false.
 */
#include "ConfigurationCheck.h"

#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_DataSource_Firebird.h>
#include <ombrel/data/_Config.h>
#include <ombrel/dbc/DbcDriver.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/XApp.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ombrel {

namespace {

namespace fs = std::filesystem;

struct TKnownSection {
    std::string_view Name;
    std::vector<std::string_view> Keys;
};

// Every section and key of LocalOrrin.ini the catalogue reads (or writes, AccessControlType).
const std::vector<TKnownSection>& KnownSections() {
    // A key missing from this table stops the start as unknown, so a newly read key has to be
    // added here as well. The table is built on the first call, so it does not depend on when the
    // library's globals are constructed.
    static const std::vector<TKnownSection> Sections{
        {"General", {"DataPath"}},
        {"Services", {"IdentityServiceURL", "IdentityConnectTimeout", "IdentityReadTimeout", "IdentityProbeInterval"}},
        {"DataSource", {"DataSourceType", "DBLocation", "User", "Password", "DatabaseName", "DatabaseFile"}},
        {"FileStorage",
         {"FileStorageType", "PublicKey", "PrivateKey", "Bucket", "KeyPrefix", "RootFolder", "Endpoint"}},
        {"AccessControl", {"AccessControlType"}},
        {"Limits", {"MaxRecordsPerRequest", "QueryTimeLimit", "LockWaitSeconds", "EngineRequests"}},
        {"PriceRefresh", {"LeasePeriodSeconds"}},
        {"Security",
         {"SelfRegistration", "AdministratorAccountID", "ODBCFolders", "AnonymousUploads", "UploadQuotaMB",
          "LoginUserFailures", "LoginAddressFailures", "LoginLockoutSeconds", "TrustedProxies", "UploadMaxFiles"}},
    };
    return Sections;
}

// Null for an unknown name, otherwise a pointer into the static table, which stays valid after the
// call.
const TKnownSection* FindSection(std::string_view Name) {
    for (const TKnownSection& Section : KnownSections())
        if (StringsEqual(Section.Name, Name))
            return &Section;
    return nullptr;
}

std::string Quoted(std::string_view Text) { return "\"" + EscapeLogText(Text) + "\""; }

// The faults of the configuration's lines, each "FILE:LINE: reason".
std::vector<std::string> LineFaults(const std::string& File, const std::string& Text) {
    std::vector<std::string> Faults;
    const std::vector<std::string_view> Lines = TIniText::Lines(Text);
    // Two variables hold three states: no usable header (InSection false), a known section
    // (Section set), and an unknown one (InSection true, Section null), whose entries go
    // unreported because the header already was.
    const TKnownSection* Section = nullptr;
    bool InSection = false;
    for (std::size_t Index = 0; Index < Lines.size(); ++Index) {
        const std::string Line = Trim(Lines[Index]);
        const auto Fault = [&](const std::string& Reason) {
            Faults.push_back(File + ":" + std::to_string(Index + 1) + ": " + Reason);
        };
        if (Line.empty() || Line[0] == ';' || Line[0] == '#')
            continue;
        if (Line[0] == '[') {
            // A lone "[" fails here too, so the name below is cut from at least two characters.
            // After a broken header, entries are faulted until the next whole one.
            if (Line.back() != ']') {
                Fault("a section header ends with \"]\": " + Quoted(Line));
                Section = nullptr;
                InSection = false;
                continue;
            }
            // For "[Limits]", 8 characters, this takes 6 from position 1: "Limits".
            const std::string Name = Trim(std::string_view(Line).substr(1, Line.size() - 2));
            Section = FindSection(Name);
            InSection = true;
            if (!Section)
                Fault("unknown section [" + EscapeLogText(Name) + "]");
            continue;
        }
        const std::size_t Equals = Line.find('=');
        // Without "=", Equals is npos and min makes the whole line the name; "=5" gives an empty
        // name. Both are faulted below. A known key given twice passes.
        const std::string Name = Trim(std::string_view(Line).substr(0, std::min(Equals, Line.size())));
        if (Equals == std::string::npos || Name.empty())
            Fault("not a \"name=value\" line: " + Quoted(Line.substr(0, 80)));
        else if (!InSection)
            Fault("the entry " + Quoted(Name) + " comes before any section");
        else if (Section && std::none_of(Section->Keys.begin(), Section->Keys.end(),
                                         [&](std::string_view Key) { return StringsEqual(Key, Name); }))
            Fault("unknown key " + Quoted(Name) + " in section [" + std::string(Section->Name) + "]");
    }
    return Faults;
}

// The line of the first entry Key in Section of the configuration text (from 1), 0 when none.
std::size_t LineOf(const TIniText& Ini, std::string_view Section, std::string_view Key) {
    // Line numbers are stored from 0, hence the + 1, which also leaves 0 free to mean not found.
    if (const TIniText::TSection* Found = Ini.FindSection(Section))
        for (std::size_t Index = 0; Index < Found->Lines.size(); ++Index)
            if (StringsEqual(Found->Lines[Index].first, Key))
                return Found->LineNumbers[Index] + 1;
    return 0;
}

// Why the Firebird database of the configuration cannot be served. A file of the embedded engine
// that is missing, a folder, or not the serving user's to write is told as such; otherwise the
// engine's (or the server's) answer, naming the file and its key.
std::string FirebirdFault(const TIniText& Ini, const std::string& File, const std::string& Answer) {
    TDataSource_Firebird Source;
    Source.ImportFromIni(Ini, "DataSource");
    const std::size_t Line = LineOf(Ini, "DataSource", "DatabaseFile");
    const std::string Key = "DatabaseFile of [DataSource] in " + File + (Line ? ":" + std::to_string(Line) : "");
    const std::string& Path = Source.DatabasePath();
    if (Path.empty())
        return Key + " names no database file";
    const std::string Named = "the database file " + Quoted(Path);
    // An empty server name means the embedded engine, which opens the file from this process, so
    // the path can be tested here; a path on a server could not be.
    if (Source.Server().empty()) {
        std::error_code Error;
        const fs::file_status Status = fs::status(Path, Error);
        // Tested before Error, because status may set the error code for a missing file as well.
        if (Status.type() == fs::file_type::not_found)
            return Named + " does not exist (" + Key + ")";
        if (Status.type() == fs::file_type::directory)
            return Named + " is a folder (" + Key + ")";
        if (Error || Status.type() != fs::file_type::regular)
            return Named + " is no regular file (" + Key + ")";
        if (::access(Path.c_str(), R_OK | W_OK) != 0)
            return Named + " cannot be read and written by the user the catalogue runs as";
        const std::string Folder = fs::path(Path).parent_path().string();
        // Creating a file in a folder takes both write and search permission;
        // CheckDatabaseAfterUncleanStop makes its marker there.
        if (::access(Folder.c_str(), W_OK | X_OK) != 0)
            return "the folder " + Quoted(Folder) +
                   " of the database file cannot be written by the user the "
                   "catalogue runs as";
    }
    return Answer + " (" + Named + ", " + Key + ")";
}

// How long a start waits for a database server that does not answer yet (one started with the
// host, say), and how often it tries again meanwhile.
constexpr std::chrono::seconds cServerWait{20};
constexpr std::chrono::seconds cServerRetry{1};

// Whether the data source's failure is a server that cannot be reached (nothing listens, no
// route), rather than one that answered no.
bool ServerNotAnswering(const std::string& Failure) {
    // Recognised by message text alone: a failure worded otherwise makes RequireDataSource fail
    // without waiting.
    return Failure.find(cDatabaseUnreachableMessage) != std::string::npos ||
           Failure.find("Unable to complete network request") != std::string::npos;
}

} // namespace

void CheckConfiguration() {
    const std::string File = ConfigFileName();
    std::error_code Error;
    if (!fs::exists(File, Error))
        XApp().FailStartup("The configuration file " + Quoted(File) + " does not exist");
    std::ifstream In(File, std::ios::binary);
    // Opening a folder as a stream can succeed, so the kind of file is checked too.
    if (!In.is_open() || !fs::is_regular_file(File, Error))
        XApp().FailStartup("The configuration file " + Quoted(File) +
                           " cannot be read by the user the catalogue runs as");
    const std::string Text(std::istreambuf_iterator<char>(In), {});
    const std::vector<std::string> Faults = LineFaults(EscapeLogText(File), Text);
    // The log gets every fault, so one start shows them all; with three, the failure gives the
    // first and "(and 2 more, see the log)".
    for (const std::string& Fault : Faults)
        Logger().Error(Fault);
    if (!Faults.empty())
        XApp().FailStartup(Faults.front() + (Faults.size() > 1
                                                 ? " (and " + std::to_string(Faults.size() - 1) + " more, see the log)"
                                                 : std::string()));
}

void RequireDataSource() {
    TConnectionManager& Manager = GetConnectionManager();
    if (!Manager.GetDataSource() && ServerNotAnswering(Manager.DataSourceFailure())) {
        Logger().Warn(Format("The database server does not answer yet (%s): the start waits up to %d s for it",
                             {Manager.DataSourceFailure(), static_cast<std::int32_t>(cServerWait.count())}));
        // The steady clock keeps the wait the same when the system time is set. A try already
        // running is not cut short, so the whole can take longer than cServerWait.
        const auto Deadline = std::chrono::steady_clock::now() + cServerWait;
        // The failure is read afresh each round: once the server answers with a refusal, the
        // waiting ends early.
        while (!Manager.GetDataSource() && ServerNotAnswering(Manager.DataSourceFailure()) &&
               std::chrono::steady_clock::now() < Deadline) {
            std::this_thread::sleep_for(cServerRetry);
            try {
                Manager.DataSource();
            } catch (const std::exception&) {
                // Its reason is kept by the manager.
            }
        }
    }
    if (Manager.GetDataSource())
        return;
    const std::string File = ConfigFileName();
    const TIniText Ini = TIniText::Load(File);
    std::string Why = Manager.DataSourceFailure();
    // The Firebird reason names the file and key itself; for other kinds the file is added unless
    // the text already holds it.
    if (StringsEqual(Ini.ReadString("DataSource", "DataSourceType", ""), "Firebird"))
        Why = FirebirdFault(Ini, EscapeLogText(File), Why);
    else if (Why.find(EscapeLogText(File)) == std::string::npos)
        Why += " ([DataSource] of " + Quoted(File) + ")";
    XApp().FailStartup("No data source: " + Why);
}

} // namespace ombrel
