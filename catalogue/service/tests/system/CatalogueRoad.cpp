/*
 * Drives shell scripts and HTTP calls for the tests. Command lines made of quoted words go through
 * RunShell, which runs bash as a TScriptProcess and gathers its output over a pipe.
 * TIdentityStandIn and TCatalogueRoad each start a service by script, then source the env file it
 * wrote to learn its address; a started flag tells their destructors to stop it. A road must have
 * started before its sign-in, JSON, SOAP, health and log calls are used, because they take the
 * port or the data folder from the values read then.
 */
#include "CatalogueRoad.h"

#include <HostProcess.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace ombrel::system::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path SourceDir() { return OMBREL_SOURCE_DIR; }
fs::path BuildDir() { return OMBREL_BUILD_DIR; }
fs::path RoadScript() { return SourceDir() / "catalogue/service/tests/system/catalogue-road.sh"; }

// Deletes what an earlier run left before making the folder, so two tests must not share a Name:
// the second would wipe the state of the first.
fs::path FreshStateFolder(const std::string& Name) {
    const fs::path Folder = BuildDir() / "system-tests" / Name;
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    return Folder;
}

TServedFolder::TServedFolder(fs::path Folder) : FPath(std::move(Folder)) {
    // Users other than root get the folder they asked for, created when missing and left in place
    // afterwards, since FOwned stays false.
    if (geteuid() != 0) {
        fs::create_directories(FPath);
        return;
    }
    std::string Template = (fs::temp_directory_path() / "ombrel-served-XXXXXX").string();
    if (!mkdtemp(Template.data()))
        throw std::runtime_error("cannot make a folder in " + fs::temp_directory_path().string());
    // mkdtemp makes the folder with mode 0700; 0755 lets other users list and enter it while only
    // its owner writes.
    fs::permissions(Template, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    FPath = Template;
    FOwned = true;
}

TServedFolder::~TServedFolder() {
    // A destructor must not throw, so a failed removal is swallowed through the error_code
    // overload.
    std::error_code Ignored;
    if (FOwned)
        fs::remove_all(FPath, Ignored);
}

// Inside single quotes the shell takes every character literally except the quote itself, which is
// written by closing the quotes, adding an escaped quote and opening them again: it's becomes
// 'it'\''s'. Empty text gives '', which is still one word.
std::string QuotedArgument(const std::string& Text) {
    std::string Quoted = "'";
    for (char C : Text)
        Quoted += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Quoted + "'";
}

std::string ReadmeLines(const std::string& First, const std::string& Last) {
    std::ifstream Readme(SourceDir() / "README.md");
    std::string Line, Lines;
    bool Inside = false;
    while (std::getline(Readme, Line)) {
        Inside = Inside || Line.find(First) != std::string::npos;
        if (!Inside)
            continue;
        // In a blank line find_first_not_of gives npos; min turns that into the line's length, so
        // substr yields an empty string instead of throwing.
        Lines += Line.substr(std::min(Line.size(), Line.find_first_not_of(' '))) + "\n";
        if (Line.find(Last) != std::string::npos)
            return Lines;
    }
    return {};
}

// On a timeout the result is -1 and Output holds what came so far. The destructor of Shell then
// terminates bash and waits up to 60 seconds more, so a call can outlast TimeoutSeconds.
int RunShell(const std::string& Command, std::string& Output, int TimeoutSeconds) {
    TScriptProcess Shell("/bin/bash", {"-c", Command});
    const int Code = Shell.Wait(TimeoutSeconds);
    Output = Shell.Output();
    return Code;
}

bool Listening(int Port) {
    const int Socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(static_cast<uint16_t>(Port));
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool Connected = connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
    close(Socket);
    return Connected;
}

// Signal 0 delivers nothing and only checks that the process can be signalled. The test for empty
// text comes first because stoi throws on it, and Env gives empty text for an unknown name.
bool Alive(const std::string& Pid) { return !Pid.empty() && kill(std::stoi(Pid), 0) == 0; }

TScriptProcess::TScriptProcess(const fs::path& Script, const std::vector<std::string>& Args) {
    int Pipe[2];
    // Close-on-exec keeps both pipe ends out of the executed script; the copies that dup2 makes on
    // 1 and 2 lose the flag and stay open.
    if (pipe2(Pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> Argv{Script.string()};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    const pid_t Parent = getpid();
    FPid = fork();
    if (FPid == 0) {
        // Terminated, as by the destructor, when the test program ends first: its traps stop
        // what it started.
        host::testing::EndWithParent(SIGTERM, Parent);
        dup2(Pipe[1], 1);
        dup2(Pipe[1], 2);
        int Null = open("/dev/null", O_RDONLY);
        dup2(Null, 0);
        std::vector<char*> Pointers;
        for (auto& Arg : Argv)
            Pointers.push_back(Arg.data());
        Pointers.push_back(nullptr);
        execv(Pointers[0], Pointers.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the test program; 127 is what a shell reports for a command not found.
        _exit(127);
    }
    // The parent's copy of the write end must go, or read would never report the end of the
    // output.
    close(Pipe[1]);
    FOutputFd = Pipe[0];
}

TScriptProcess::~TScriptProcess() {
    if (!FExited && FPid > 0) {
        kill(FPid, SIGTERM);
        Wait(60);
    }
    if (FOutputFd >= 0)
        close(FOutputFd);
}

// True means more output may come, also when nothing arrived within TimeoutMs. False means the
// pipe has ended; FOutputFd is then -1, so later calls return at once.
bool TScriptProcess::ReadSome(int TimeoutMs) {
    if (FOutputFd < 0)
        return false;
    pollfd Poll{FOutputFd, POLLIN, 0};
    if (poll(&Poll, 1, TimeoutMs) <= 0)
        return true;
    char Buffer[4096];
    const ssize_t Got = read(FOutputFd, Buffer, sizeof Buffer);
    if (Got <= 0) {
        close(FOutputFd);
        FOutputFd = -1;
        return false;
    }
    FOutput.append(Buffer, static_cast<std::size_t>(Got));
    return true;
}

bool TScriptProcess::WaitFor(const std::string& Text, int Seconds) {
    const auto Until = Clock::now() + std::chrono::seconds(Seconds);
    while (FOutput.find(Text) == std::string::npos) {
        if (Clock::now() > Until || !ReadSome(200))
            return FOutput.find(Text) != std::string::npos;
    }
    return true;
}

void TScriptProcess::Signal(int Signal) {
    if (!FExited)
        kill(FPid, Signal);
}

int TScriptProcess::Wait(int Seconds) {
    const auto Until = Clock::now() + std::chrono::seconds(Seconds);
    while (!FExited) {
        // Reading while waiting keeps the pipe from filling up, which would block the script and
        // keep it from exiting.
        ReadSome(100);
        int Status = 0;
        const pid_t Done = waitpid(FPid, &Status, WNOHANG);
        if (Done == FPid) {
            FExited = true;
            FExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        } else if (Clock::now() > Until) {
            return -1;
        }
    }
    // Output written just before the exit may still be in the pipe. The loop ends at end of file,
    // once no process holds the write end any more.
    while (ReadSome(0) && FOutputFd >= 0)
        ;
    return FExitCode;
}

TIdentityStandIn::TIdentityStandIn(fs::path Folder, fs::path Seed)
    : FFolder(std::move(Folder)), FSeed(std::move(Seed)) {}

TIdentityStandIn::~TIdentityStandIn() { Stop(); }

std::string TIdentityStandIn::Services(const std::string& Action) const {
    std::string Command = "OMBREL_SERVICES_DIR=" + QuotedArgument(FFolder.string());
    if (!FSeed.empty())
        Command += " OMBREL_IDENTITY_SEED=" + QuotedArgument(FSeed.string());
    return Command + " " + QuotedArgument((SourceDir() / "scripts/services").string()) + " " + Action + " identity";
}

::testing::AssertionResult TIdentityStandIn::Start() {
    std::string Output;
    if (RunShell(Services("start"), Output) != 0)
        return ::testing::AssertionFailure() << "the identity stand-in did not start: " << Output;
    FStarted = true;
    RunShell("source " + QuotedArgument((FFolder / "identity.env").string()) + " && printf %s \"$IDENTITY_URL\"", FUrl);
    if (FUrl.rfind("http://127.0.0.1:", 0) != 0)
        return ::testing::AssertionFailure() << "no identity.env: " << FUrl;
    return ::testing::AssertionSuccess();
}

void TIdentityStandIn::Stop() {
    if (!FStarted)
        return;
    // Cleared first, so the destructor does not repeat a stop the test has already made, even one
    // that failed.
    FStarted = false;
    std::string Output;
    if (RunShell(Services("stop"), Output) != 0)
        ADD_FAILURE() << "the identity stand-in did not stop: " << Output;
}

TCatalogueRoad::TCatalogueRoad(std::string Road, fs::path State) : FRoad(std::move(Road)), FState(std::move(State)) {}

TCatalogueRoad::~TCatalogueRoad() {
    if (FStarted)
        Stop();
}

::testing::AssertionResult TCatalogueRoad::Start(const std::vector<std::string>& Options) {
    return Run("start " + FRoad, Options);
}

::testing::AssertionResult TCatalogueRoad::StartBalancer(const std::vector<std::string>& NodeUrls) {
    return Run("balance", NodeUrls);
}

::testing::AssertionResult TCatalogueRoad::Run(const std::string& What, const std::vector<std::string>& Options) {
    // What goes in unquoted because it can be two words, as in start host-firebird; the folders
    // and options are quoted and arrive unchanged, even with spaces or line breaks.
    std::string Command = QuotedArgument(RoadScript().string()) + " " + What + " " + QuotedArgument(FState.string()) +
                          " --build " + QuotedArgument(BuildDir().string());
    for (const auto& Option : Options)
        Command += " " + QuotedArgument(Option);
    std::string Output;
    if (RunShell(Command, Output) != 0)
        return ::testing::AssertionFailure() << "catalogue-road.sh " << What << ": " << Output;
    FStarted = true;
    // The values of road.env, one NAME=VALUE a line, through the shell that reads it.
    const std::string Print = "set -a; source " + QuotedArgument((FState / "road.env").string()) +
                              "; for v in ROAD CATALOGUE_URL CATALOGUE_PORT CATALOGUE_PID CATALOGUE_ROOT "
                              "CATALOGUE_DATA CATALOGUE_LOGS CATALOGUE_DATABASE IDENTITY_URL; do "
                              "printf '%s=%s\\n' \"$v\" \"${!v}\"; done";
    if (RunShell(Print, Output) != 0)
        return ::testing::AssertionFailure() << "road.env unreadable: " << Output;
    // Splits at the first '=' only, so a value may itself hold one. The names printed are a fixed
    // list, so a second start overwrites each entry of the first.
    std::istringstream Lines(Output);
    for (std::string Line; std::getline(Lines, Line);)
        if (const auto At = Line.find('='); At != std::string::npos)
            FEnv[Line.substr(0, At)] = Line.substr(At + 1);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TCatalogueRoad::SetUpSuppliers(const std::vector<std::string>& Options) {
    std::string Command = QuotedArgument(RoadScript().string()) + " suppliers " + QuotedArgument(FState.string());
    for (const auto& Option : Options)
        Command += " " + QuotedArgument(Option);
    std::string Output;
    if (RunShell(Command, Output) != 0)
        return ::testing::AssertionFailure() << "catalogue-road.sh suppliers: " << Output;
    return ::testing::AssertionSuccess();
}

std::string TCatalogueRoad::SignIn(const std::string& User, const std::string& Password) const {
    boost::json::value Reply =
        JSON("ISLogin", {{"Username", User}, {"Password", Password}, {"PasswordEncoded", false}});
    if (const auto* Account = Reply.is_object() ? Reply.as_object().if_contains("UserAccount") : nullptr;
        Account && Account->is_object())
        if (const auto* Session = Account->as_object().if_contains("SessionID"); Session && Session->is_string())
            return std::string(Session->as_string());
    return {};
}

// Runs the script whether or not a start succeeded. FEnv is kept, so Port and Env still answer for
// the stopped catalogue.
int TCatalogueRoad::Stop() {
    FStarted = false;
    std::string Output;
    const int Code =
        RunShell(QuotedArgument(RoadScript().string()) + " stop " + QuotedArgument(FState.string()), Output);
    if (Code != 0)
        ADD_FAILURE() << "catalogue-road.sh stop: " << Output;
    return Code;
}

std::string TCatalogueRoad::Env(const std::string& Name) const {
    const auto Found = FEnv.find(Name);
    return Found == FEnv.end() ? std::string() : Found->second;
}

// stoi throws when CATALOGUE_PORT is empty, so this and the calls built on it need a start that
// succeeded.
int TCatalogueRoad::Port() const { return std::stoi(Env("CATALOGUE_PORT")); }

int TCatalogueRoad::LogLines(const std::string& Text) const {
    int Count = 0;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Env("CATALOGUE_DATA") + "/logs")) {
        std::ifstream In(Entry.path());
        // The condition passes over folders, and a matching line adds 1 however often it holds
        // Text.
        for (std::string Line; Entry.is_regular_file() && std::getline(In, Line);)
            Count += Line.find(Text) != std::string::npos;
    }
    return Count;
}

int TCatalogueRoad::AwaitLogLines(const std::string& Text, int Count, std::chrono::seconds Within) const {
    const auto Start = std::chrono::steady_clock::now();
    int Seen = LogLines(Text);
    while (Seen < Count && std::chrono::steady_clock::now() - Start < Within) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Seen = LogLines(Text);
    }
    return Seen;
}

std::string TCatalogueRoad::AwaitReady(std::chrono::seconds Within) const {
    const auto Start = std::chrono::steady_clock::now();
    for (;;) {
        const auto Health = host::testing::HttpGet(Port(), "/?cls=health");
        // The deadline is checked after the request, so at least one is made even when Within is
        // zero.
        if (Health.Status == 200 || std::chrono::steady_clock::now() - Start >= Within)
            return std::to_string(Health.Status) + " " + Health.Body;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

boost::json::value TCatalogueRoad::JSON(const std::string& Method, const boost::json::object& Body) const {
    const std::string Text = boost::json::serialize(Body);
    const auto Reply = host::testing::HttpRequest(Port(), "POST /?cls=json&jsonmethod=" + Method +
                                                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                                              "Content-Type: application/json\r\nContent-Length: " +
                                                              std::to_string(Text.size()) + "\r\n\r\n" + Text);
    boost::system::error_code Error;
    boost::json::value Value = boost::json::parse(Reply.Body, Error);
    return Error ? boost::json::value() : Value;
}

std::string TCatalogueRoad::SOAP(const std::string& Method, const std::string& Session,
                                 const std::string& Inner) const {
    // Session and Inner are inserted without escaping: Inner must be ready XML, with any & or < in
    // its text already escaped by the caller.
    const std::string Text = "<?xml version=\"1.0\"?><soap:Envelope "
                             "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header><SessionID>" +
                             Session + "</SessionID></soap:Header><soap:Body><" + Method + ">" + Inner + "</" + Method +
                             "></soap:Body></soap:Envelope>";
    return host::testing::HttpRequest(Port(), "POST /?cls=soap HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                              "Content-Type: text/xml\r\nContent-Length: " +
                                                  std::to_string(Text.size()) + "\r\n\r\n" + Text)
        .Body;
}

} // namespace ombrel::system::testing
