// Test support for the system tests: the catalogue served on one road by catalogue-road.sh
// (ombrel-host on embedded Firebird or MariaDB, Apache on MariaDB), its suppliers set up, signed-in
// JSON and SOAP calls to it, and a script run as a child process whose output is read as it comes.
// A road object owns what it started and stops it when it goes. One thread uses an object.
#pragma once

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ombrel::system::testing {

// The source tree, the build tree and the road script.
std::filesystem::path SourceDir();
std::filesystem::path BuildDir();
std::filesystem::path RoadScript();

// A fresh folder below <build>/system-tests for one test's state.
std::filesystem::path FreshStateFolder(const std::string& Name);

// A folder for files a served catalogue reads besides its root (a supplier's sample database):
// Folder itself, or, run as root, a new folder of the temporary folder that Apache's children (user
// nobody) reach even when the checkout is closed to them, removed when the object goes.
class TServedFolder {
public:
    explicit TServedFolder(std::filesystem::path Folder);
    ~TServedFolder();
    TServedFolder(const TServedFolder&) = delete;
    TServedFolder& operator=(const TServedFolder&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
    bool FOwned = false;
};

// Text as one word of a shell command line.
std::string QuotedArgument(const std::string& Text);

// Runs a command line through bash; its exit code, and its output (stdout and stderr) in Output.
int RunShell(const std::string& Command, std::string& Output, int TimeoutSeconds = 600);

// The README's lines from the first to the last that holds the given text, their indent cut; empty
// when either is not found.
std::string ReadmeLines(const std::string& First, const std::string& Last);

// Whether anything listens on 127.0.0.1:Port.
bool Listening(int Port);

// Whether the process whose id is the text Pid (as a road's environment gives it) runs.
bool Alive(const std::string& Pid);

// A child process (bash running Script with Args) whose output is read as it comes.
class TScriptProcess {
public:
    TScriptProcess(const std::filesystem::path& Script, const std::vector<std::string>& Args);
    ~TScriptProcess();
    TScriptProcess(const TScriptProcess&) = delete;
    TScriptProcess& operator=(const TScriptProcess&) = delete;

    // Reads until the output holds Text; false when the process ended or Seconds passed first.
    bool WaitFor(const std::string& Text, int Seconds);
    // Sends the signal to the script alone.
    void Signal(int Signal);
    // Waits for the exit code (-1 after Seconds, or when a signal ended it).
    int Wait(int Seconds);
    const std::string& Output() const { return FOutput; }
    int Pid() const { return FPid; }

private:
    bool ReadSome(int TimeoutMs);
    int FPid = -1;
    int FOutputFd = -1;
    int FExitCode = -1;
    bool FExited = false;
    std::string FOutput;
};

// A private identity stand-in: scripts/services in a folder of its own (OMBREL_SERVICES_DIR), with
// the shipped seed (user demo, password demo) or the seed file given; stopped when it goes.
class TIdentityStandIn {
public:
    explicit TIdentityStandIn(std::filesystem::path Folder, std::filesystem::path Seed = {});
    ~TIdentityStandIn();
    TIdentityStandIn(const TIdentityStandIn&) = delete;
    TIdentityStandIn& operator=(const TIdentityStandIn&) = delete;

    ::testing::AssertionResult Start();
    void Stop();
    // The address the catalogue's IdentityServiceURL takes (start's --identity).
    const std::string& Url() const { return FUrl; }
    // The stand-in's log.
    std::filesystem::path Log() const { return FFolder / "identity" / "host.log"; }

private:
    std::string Services(const std::string& Action) const;
    std::filesystem::path FFolder, FSeed;
    std::string FUrl;
    bool FStarted = false;
};

class TCatalogueRoad {
public:
    // Road: host-firebird, host-mariadb, host-fbserver, apache-mariadb, or balancer (started by StartBalancer);
    // State: its folder (kept after).
    TCatalogueRoad(std::string Road, std::filesystem::path State);
    ~TCatalogueRoad();
    TCatalogueRoad(const TCatalogueRoad&) = delete;
    TCatalogueRoad& operator=(const TCatalogueRoad&) = delete;

    // catalogue-road.sh start with these extra options; then the values of road.env are known.
    ::testing::AssertionResult Start(const std::vector<std::string>& Options = {});
    // catalogue-road.sh balance: Apache's balancer in front of the nodes' URLs.
    ::testing::AssertionResult StartBalancer(const std::vector<std::string>& NodeUrls);
    // catalogue-road.sh suppliers with these options (--stub BRAND=FILE, --odbc FILE).
    ::testing::AssertionResult SetUpSuppliers(const std::vector<std::string>& Options);
    // A new session of the user (ISLogin over JSON); empty when refused.
    std::string SignIn(const std::string& User = "demo", const std::string& Password = "demo") const;
    // catalogue-road.sh stop: the exit code of the script.
    int Stop();

    // A value of road.env (CATALOGUE_URL, CATALOGUE_PORT, CATALOGUE_PID, CATALOGUE_LOGS, ...).
    std::string Env(const std::string& Name) const;
    int Port() const;
    const std::filesystem::path& State() const { return FState; }
    // The lines of the catalogue's logs (below its data folder) that hold Text.
    int LogLines(const std::string& Text) const;
    // Waits up to Within until the logs hold Count lines with Text; how many they hold.
    int AwaitLogLines(const std::string& Text, int Count, std::chrono::seconds Within = std::chrono::seconds(60)) const;

    // Waits up to Within until the health check answers 200 (a catalogue just started: once its
    // supplier plug-ins have loaded); the last answer's status and body ("200 OK" when ready).
    std::string AwaitReady(std::chrono::seconds Within = std::chrono::seconds(180)) const;

    // A JSON web method call (keep-alive off); the reply's body, parsed (null when no JSON came).
    boost::json::value JSON(const std::string& Method, const boost::json::object& Body) const;
    // A SOAP call with the session in the header; the reply's body.
    std::string SOAP(const std::string& Method, const std::string& Session, const std::string& Inner) const;

private:
    // Runs the road script's Command (start or balance) with Options; then reads road.env.
    ::testing::AssertionResult Run(const std::string& Command, const std::vector<std::string>& Options);
    std::string FRoad;
    std::filesystem::path FState;
    std::map<std::string, std::string> FEnv;
    bool FStarted = false;
};

} // namespace ombrel::system::testing
