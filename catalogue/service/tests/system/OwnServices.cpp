#include "OwnServices.h"

#include "CatalogueRoad.h"

#include <sstream>

namespace ombrel::system::testing {

namespace fs = std::filesystem;

namespace {

// A set forgets order and repeats: the lines b, a, b give {a, b}, and empty output gives an empty
// set.
std::set<std::string> Lines(const std::string& Text) {
    std::set<std::string> Values;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);)
        Values.insert(Line);
    return Values;
}

} // namespace

TOwnServices::TOwnServices(fs::path Folder, std::string Services)
    : FFolder(std::move(Folder)), FServices(std::move(Services)) {}

TOwnServices::~TOwnServices() {
    if (FStarted)
        Stop();
}

std::string TOwnServices::Command(const std::string& Action) const {
    // FServices stays unquoted so that the shell splits "mariadb s3rver" into two arguments; the
    // paths are quoted and stay whole.
    return "OMBREL_SERVICES_DIR=" + QuotedArgument(FFolder.string()) + " " +
           QuotedArgument((SourceDir() / "scripts/services").string()) + " " + Action + " " + FServices;
}

::testing::AssertionResult TOwnServices::Start() {
    std::string Output;
    if (RunShell(Command("start"), Output) != 0)
        return ::testing::AssertionFailure() << FServices << " did not start: " << Output;
    FStarted = true;
    return ::testing::AssertionSuccess();
}

void TOwnServices::Stop() {
    // Cleared first, so the destructor does not try again after a stop that failed.
    FStarted = false;
    std::string Output;
    if (RunShell(Command("stop"), Output) != 0)
        ADD_FAILURE() << FServices << " did not stop: " << Output;
}

fs::path TOwnServices::EnvFile(const std::string& Service) const { return FFolder / (Service + ".env"); }

std::set<std::string> TOwnServices::Column(const std::string& Database, const std::string& SQL) const {
    std::string Output;
    // The process substitution hands mariadb its account as an option file, which keeps the
    // password off its command line.
    RunShell("source " + QuotedArgument(EnvFile().string()) +
                 " && mariadb --defaults-extra-file=<(printf '[client]\\nuser=%s\\npassword=%s\\n' "
                 "\"$MARIADB_USER\" \"$MARIADB_PASSWORD\") --host=\"$MARIADB_HOST\" --port=\"$MARIADB_PORT\" "
                 "--batch --skip-column-names " +
                 QuotedArgument(Database) + " -e " + QuotedArgument(SQL),
             Output);
    return Lines(Output);
}

std::set<std::string> TOwnServices::FirebirdColumn(const fs::path& Database, const std::string& SQL) const {
    std::string Output;
    // The account reaches isql-fb through its environment, never the command line.
    RunShell("source " + QuotedArgument(EnvFile("firebird").string()) + " && printf 'SET HEADING OFF;\\n%s;\\n' " +
                 QuotedArgument(SQL) +
                 " | ISC_USER=\"$FIREBIRD_USER\" ISC_PASSWORD=\"$FIREBIRD_PASSWORD\" isql-fb -q "
                 "\"$FIREBIRD_HOST/$FIREBIRD_PORT:\"" +
                 QuotedArgument(Database.string()),
             Output);
    std::set<std::string> Values;
    for (std::string Value : Lines(Output)) {
        // Cuts the blanks that pad a value. On a line of blanks only, find_last_not_of gives npos,
        // npos + 1 wraps to 0 and the whole line is erased, so it is dropped below.
        Value.erase(Value.find_last_not_of(' ') + 1);
        if (!Value.empty())
            Values.insert(Value);
    }
    return Values;
}

TMariaDbRoadOfItsOwn::TMariaDbRoadOfItsOwn(const fs::path& State, std::string Database)
    : Db(State / "services"), StandIn(State / "services"), Road("host-mariadb", State / "road"),
      Database(std::move(Database)) {}

std::vector<std::string> TMariaDbRoadOfItsOwn::RoadOptions() const {
    return {"--identity", StandIn.Url(), "--mariadb-env", Db.EnvFile().string(), "--database", Database};
}

::testing::AssertionResult TMariaDbRoadOfItsOwn::Start() {
    if (auto Started = Db.Start(); !Started)
        return Started;
    if (auto Started = StandIn.Start(); !Started)
        return Started;
    if (auto Started = Road.Start(RoadOptions()); !Started)
        return Started;
    Session = Road.SignIn();
    return Session.empty() ? ::testing::AssertionFailure() << "demo could not sign in" : ::testing::AssertionSuccess();
}

} // namespace ombrel::system::testing
