// Run after every system test: no log they wrote (catalogue, identity stand-in, Apache, the
// services under build/services) holds the test user's password or its digest, a session id
// issued to a test, the MariaDB password or the database supplier's options password.
#include "CatalogueRoad.h"
#include "SystemSecrets.h"

#include <ombrel/identity/_yrq_ISMD5.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string Text) {
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char C) { return std::tolower(C); });
    return Text;
}

// A log: a file in a folder named log or logs (any case), or named *.log, *.err or *.out (the
// hosts' and services' captured output). Database files (InnoDB's ib_logfile too) are no logs.
bool IsLog(const fs::path& File) {
    const std::string Extension = Lower(File.extension().string());
    if (Extension == ".log" || Extension == ".err" || Extension == ".out")
        return true;
    for (const auto& Part : File.parent_path())
        if (const std::string Folder = Lower(Part.string()); Folder == "log" || Folder == "logs")
            return true;
    return false;
}

std::vector<fs::path> LogsBelow(const fs::path& Dir) {
    std::vector<fs::path> Logs;
    std::error_code Error;
    if (!fs::is_directory(Dir, Error))
        return Logs;
    for (auto It = fs::recursive_directory_iterator(Dir, fs::directory_options::skip_permission_denied, Error);
         !Error && It != fs::recursive_directory_iterator(); It.increment(Error))
        if (It->is_regular_file(Error) && IsLog(It->path()))
            Logs.push_back(It->path());
    return Logs;
}

std::string MariaDbPassword() {
    std::ifstream In(SourceDir() / "build" / "services" / "mariadb.env");
    for (std::string Line; std::getline(In, Line);)
        if (Line.starts_with("MARIADB_PASSWORD="))
            return Line.substr(17);
    return {};
}

TEST(SecretSearch, NoLogOfTheSystemTestsHoldsASecret) {
    std::map<std::string, std::string> Secrets{{cTestPassword, "the test user's password"},
                                               {String_MD5Digest(cTestPassword), "the test user's password digest"},
                                               {cOdbcOptionsPassword, "the database supplier's options password"}};
    const std::string Digest = String_MD5Digest(cTestPassword);
    std::string Upper = Digest;
    std::transform(Upper.begin(), Upper.end(), Upper.begin(), [](unsigned char C) { return std::toupper(C); });
    Secrets.emplace(Upper, "the test user's password digest");
    if (const std::string Password = MariaDbPassword(); !Password.empty())
        Secrets.emplace(Password, "the MariaDB password");
    for (const std::string& Session : IssuedSessions())
        Secrets.emplace(Session, "a session id issued to a test");

    std::vector<fs::path> Logs = LogsBelow(BuildDir() / "system-tests");
    if (Logs.empty())
        GTEST_SKIP() << "no system test wrote a log below " << BuildDir() / "system-tests";
    const std::vector<fs::path> Services = LogsBelow(SourceDir() / "build" / "services");
    Logs.insert(Logs.end(), Services.begin(), Services.end());
    for (const fs::path& Log : Logs) {
        std::ifstream In(Log, std::ios::binary);
        const std::string Text{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
        for (const auto& [Secret, What] : Secrets)
            if (const auto At = Text.find(Secret); At != std::string::npos) {
                // The place, with the secret itself masked: the test's output is a log too.
                const std::size_t From = At < 120 ? 0 : At - 120;
                ADD_FAILURE() << Log << " holds " << What << ": " << Text.substr(From, At - From) << "<secret>"
                              << Text.substr(At + Secret.size(), 120);
            }
    }
    RecordProperty("logs", static_cast<int>(Logs.size()));
    RecordProperty("secrets", static_cast<int>(Secrets.size()));
}

} // namespace
} // namespace ombrel::system::testing
