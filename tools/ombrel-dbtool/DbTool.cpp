/*
 * Turns a command line into one set-up or upgrade step on the data source named in the
 * configuration. Run checks the arguments and the root folder, publishes the root through the
 * environment, and only then starts the data layer, because the configuration is found through
 * that root. RunStep makes the provider, imports its settings and calls Initialize or Upgrade.
 * Wrong arguments or a bad root end with the usage text and cUsageError; a step that cannot be
 * done ends with a message and cFailed.
 */
#include "DbTool.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include <ombrel/datastartup/DataLayer.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/data/_Config.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel::dbtool {

namespace {

constexpr const char* cUsage = "usage: ombrel-dbtool --root DIR init\n"
                               "       ombrel-dbtool --root DIR upgrade [--from VERSION]\n";

struct TCommand {
    std::string Root;
    bool Upgrade = false;
    std::string FromVersion; // "": the version the database records
};

// The command, or false for arguments of no known form.
bool ParseArgs(std::span<const std::string> Args, TCommand& Command) {
    if (Args.size() < 3 || Args[0] != "--root" || Args[1].empty())
        return false;
    Command.Root = Args[1];
    if (Args.size() == 3 && Args[2] == "init")
        return true;
    // Set before the form is known to be valid; for an unknown word such as "frob" it stays false
    // and both tests below fail.
    Command.Upgrade = Args[2] == "upgrade";
    if (Args.size() == 3 && Command.Upgrade)
        return true;
    if (Args.size() == 5 && Command.Upgrade && Args[3] == "--from") {
        // The three numbers are discarded: parsing only proves the form, so "one.two" is a usage
        // error, while "9.9" passes and is left for the upgrade to judge.
        std::int32_t Major, Minor, Revision;
        Command.FromVersion = Args[4];
        return ParseVersionNumber(Command.FromVersion, Major, Minor, Revision);
    }
    return false;
}

// Runs the step on the configured data source; the data layer is started.
int RunStep(const TCommand& Command, std::ostream& Out, std::ostream& Err) {
    const TIniText Ini = TIniText::Load(ConfigFileName());
    const std::string Kind = Ini.ReadString("DataSource", "DataSourceType", "");
    const auto Source = MakeDataProvider(BuiltInDataProviderKinds().DataSources, Kind);
    // A missing file or entry leaves Kind empty, which ends here just like a kind no provider is
    // registered for.
    if (!Source) {
        Err << cInvalidDataSourceMessage << " (\"DataSourceType\" of " << ConfigFileName() << ")\n";
        return cFailed;
    }
    if (Source->DatabaseKind() == TDatabaseKind::dkOracle || Source->DatabaseKind() == TDatabaseKind::dkMSSQL) {
        Err << "A " << Kind << " database is not set up or upgraded by this tool.\n";
        return cFailed;
    }
    try {
        // The settings must be in the provider before either step uses it.
        Source->ImportFromIni(Ini, "DataSource");
        std::string Done;
        if (Command.Upgrade)
            Done = Source->Upgrade(Command.FromVersion);
        else
            Source->Initialize();
        // Initialize returns no text, so a successful init prints "Done."; an upgrade prints its
        // own report.
        Out << (Done.empty() ? "Done." : Done) << "\n";
        return cSucceeded;
    } catch (const std::exception& E) {
        Err << (*E.what() ? E.what() : "Failed.") << "\n";
        return cFailed;
    }
}

} // namespace

int Run(std::span<const std::string> Args, std::ostream& Out, std::ostream& Err) {
    if (Args.size() == 1 && (Args[0] == "--help" || Args[0] == "-h")) {
        Out << cUsage;
        return 0;
    }
    TCommand Command;
    if (!ParseArgs(Args, Command)) {
        Err << cUsage;
        return cUsageError;
    }
    std::error_code Error;
    const auto Root = std::filesystem::absolute(Command.Root, Error);
    // Refuses both a missing path and a path to a file, before the environment is changed.
    if (Error || !std::filesystem::is_directory(Root, Error)) {
        Err << "ombrel-dbtool: the root \"" << Command.Root << "\" is no folder\n" << cUsage;
        return cUsageError;
    }
    // The service finds its root, and through it LocalOrrin.ini and its scripts, the same way.
    setenv("OMBREL_ROOT_DIRECTORY", Root.c_str(), 1);
    InitializeDataLayer();
    const int Code = RunStep(Command, Out, Err);
    FinalizeDataLayer();
    return Code;
}

} // namespace ombrel::dbtool
