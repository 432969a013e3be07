#include "Browser.h"

#include <canvas/ImageCodecs.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace documents::testing {
namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr auto cRunLimit = std::chrono::seconds(60);
// The headless shell: the browser without its windowed parts, a fraction of the full one's start.
constexpr const char* cChromium = "/usr/bin/chromium-headless-shell";
constexpr const char* cNode = "/usr/bin/node";

std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), {});
}

// A program in a process group of its own, its standard output and error into files. The group
// is killed when the object ends, so no helper process of the browser outlives the run.
class TGroupProcess {
public:
    TGroupProcess(const std::vector<std::string>& Args, const fs::path& Output, const fs::path& Errors,
                  const std::vector<std::string>& Env = {}) {
        std::vector<char*> Argv;
        for (const auto& a : Args)
            Argv.push_back(const_cast<char*>(a.c_str()));
        Argv.push_back(nullptr);
        std::vector<std::string> EnvText(Env);
        for (char** e = environ; *e; ++e)
            EnvText.emplace_back(*e);
        std::vector<char*> Envp;
        for (auto& e : EnvText)
            Envp.push_back(e.data());
        Envp.push_back(nullptr);
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&Actions, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&Actions, 2, Errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t Attributes;
        posix_spawnattr_init(&Attributes);
        posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&Attributes, 0);
        if (posix_spawn(&FPid, Args[0].c_str(), &Actions, &Attributes, Argv.data(), Envp.data()) != 0)
            FPid = -1;
        posix_spawnattr_destroy(&Attributes);
        posix_spawn_file_actions_destroy(&Actions);
    }
    ~TGroupProcess() {
        if (FPid <= 0)
            return;
        ::kill(-FPid, SIGKILL);
        if (!FEnded)
            ::waitpid(FPid, nullptr, 0);
    }
    TGroupProcess(const TGroupProcess&) = delete;
    TGroupProcess& operator=(const TGroupProcess&) = delete;

    bool Started() const { return FPid > 0; }
    // Waits for the program's end until Deadline; false when the deadline came first.
    bool Wait(TClock::time_point Deadline) {
        while (!FEnded) {
            int Status = 0;
            pid_t r = ::waitpid(FPid, &Status, WNOHANG);
            if (r == FPid) {
                FEnded = true;
                FExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
                break;
            }
            if (TClock::now() >= Deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    int ExitCode() const { return FExitCode; }

private:
    pid_t FPid = -1;
    bool FEnded = false;
    int FExitCode = -1;
};

// A fresh folder below the build tree (a browser's profile, or a page read's files), removed with
// the object.
class TProfile {
public:
    TProfile() {
        fs::create_directories(OMBREL_BROWSER_PROFILES);
        std::string Template = (fs::path(OMBREL_BROWSER_PROFILES) / "run-XXXXXX").string();
        if (::mkdtemp(Template.data()))
            Path = Template;
    }
    ~TProfile() {
        std::error_code Ignored;
        if (!Path.empty())
            fs::remove_all(Path, Ignored);
    }
    fs::path Path;
};

::testing::AssertionResult Failed(const std::string& What, const fs::path& Output) {
    return ::testing::AssertionFailure() << What << "\n" << ReadFile(Output);
}

// Runs chromium with the common flags and Flags, then Url, to its end within the run's limit.
::testing::AssertionResult RunChromium(const TProfile& Profile, const std::vector<std::string>& Flags,
                                       const std::string& Url) {
    std::vector<std::string> Args{cChromium};
    for (auto& f : TBrowser::CommonFlags(Profile.Path))
        Args.push_back(f);
    Args.insert(Args.end(), Flags.begin(), Flags.end());
    Args.push_back(Url);
    const fs::path Log = Profile.Path / "chromium.log";
    TGroupProcess Chromium(Args, Profile.Path / "chromium.out", Log);
    if (!Chromium.Started())
        return ::testing::AssertionFailure() << "chromium did not start";
    if (!Chromium.Wait(TClock::now() + cRunLimit))
        return Failed("chromium ran past 60 s and was killed", Log);
    if (Chromium.ExitCode() != 0)
        return Failed("chromium ended with " + std::to_string(Chromium.ExitCode()), Log);
    return ::testing::AssertionSuccess();
}

} // namespace

// A chromium listening for DevTools on 127.0.0.1, started by a browser object's first page read
// and killed with the object: every read opens a fresh context in it (no cookie or storage
// carries over), and a test reading many pages starts the browser once.
class TDevToolsChromium {
public:
    // Starts chromium and waits until Deadline for the port it listens on.
    ::testing::AssertionResult Start(TClock::time_point Deadline) {
        std::vector<std::string> Args{cChromium};
        for (auto& f : TBrowser::CommonFlags(FProfile.Path))
            Args.push_back(f);
        Args.push_back("--remote-debugging-address=127.0.0.1");
        Args.push_back("--remote-debugging-port=0");
        Args.push_back("about:blank");
        FProcess = std::make_unique<TGroupProcess>(Args, FProfile.Path / "chromium.out", Log());
        if (!FProcess->Started())
            return ::testing::AssertionFailure() << "chromium did not start";
        // Chromium writes the port it listens on as the first line of DevToolsActivePort.
        std::string Port;
        while (Port.empty()) {
            std::ifstream In(FProfile.Path / "DevToolsActivePort");
            std::getline(In, Port);
            if (!Port.empty() && !In)
                Port.clear(); // the line is not complete yet
            if (Port.empty()) {
                if (!Running())
                    return Failed("chromium ended before listening", Log());
                if (TClock::now() >= Deadline)
                    return Failed("chromium did not listen within 60 s", Log());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        FEndpoint = "http://127.0.0.1:" + Port;
        return ::testing::AssertionSuccess();
    }
    bool Running() { return FProcess && !FProcess->Wait(TClock::now()); }
    const std::string& Endpoint() const { return FEndpoint; }
    fs::path Log() const { return FProfile.Path / "chromium.log"; }

private:
    TProfile FProfile;
    std::unique_ptr<TGroupProcess> FProcess;
    std::string FEndpoint;
};

namespace {

// Runs the page reader with Request against Chromium, started first when it is not running; both
// within the run's limit. A failed read ends the browser, so the next read starts a fresh one.
::testing::AssertionResult ReadPage(std::unique_ptr<TDevToolsChromium>& Chromium, const boost::json::object& Request,
                                    boost::json::array& Values) {
    const auto Deadline = TClock::now() + cRunLimit;
    if (Chromium && !Chromium->Running())
        Chromium.reset();
    if (!Chromium) {
        auto Started = std::make_unique<TDevToolsChromium>();
        if (auto Result = Started->Start(Deadline); !Result)
            return Result;
        Chromium = std::move(Started);
    }
    TProfile Run;
    const fs::path NodeOutput = Run.Path / "node.out";
    const fs::path NodeLog = Run.Path / "node.log";
    auto Result = [&]() -> ::testing::AssertionResult {
        TGroupProcess Node({cNode, OMBREL_PAGE_READER, Chromium->Endpoint(), boost::json::serialize(Request)},
                           NodeOutput, NodeLog, {std::string("NODE_PATH=") + OMBREL_NODE_MODULES});
        if (!Node.Started())
            return ::testing::AssertionFailure() << "node did not start";
        if (!Node.Wait(Deadline))
            return Failed("the page reader ran past 60 s and was killed", NodeLog);
        if (Node.ExitCode() != 0)
            return Failed("the page reader ended with " + std::to_string(Node.ExitCode()), NodeLog);
        boost::system::error_code Error;
        boost::json::value Parsed = boost::json::parse(ReadFile(NodeOutput), Error);
        if (Error || !Parsed.is_array())
            return Failed("the page reader wrote no JSON array", NodeLog);
        Values = std::move(Parsed.as_array());
        return ::testing::AssertionSuccess();
    }();
    if (!Result)
        Chromium.reset();
    return Result;
}

// Opens Url in a context with or without the page's scripts and evaluates the expressions; with
// Problems the last value is the list of what went wrong while the page loaded.
::testing::AssertionResult EvaluateIn(std::unique_ptr<TDevToolsChromium>& Chromium, const std::string& Url,
                                      const std::vector<std::string>& Expressions,
                                      const std::vector<TBrowserCookie>& Cookies, bool Scripts,
                                      boost::json::array& Values, bool Problems = false,
                                      const std::string& LeadsTo = "") {
    boost::json::array CookieList, ExpressionList;
    for (const auto& c : Cookies)
        CookieList.push_back(boost::json::object{{"name", c.Name}, {"value", c.Value}, {"url", c.Url}});
    for (const auto& e : Expressions)
        ExpressionList.push_back(boost::json::string(e));
    return ReadPage(Chromium,
                    {{"url", Url},
                     {"scripts", Scripts},
                     {"width", 0},
                     {"height", 0},
                     {"screenshot", ""},
                     {"cookies", std::move(CookieList)},
                     {"expressions", std::move(ExpressionList)},
                     {"problems", Problems},
                     {"leadsTo", LeadsTo}},
                    Values);
}

} // namespace

std::vector<std::string> TBrowser::CommonFlags(const fs::path& Profile) {
    std::vector<std::string> Flags{"--user-data-dir=" + Profile.string(),
                                   std::string("--host-resolver-rules=MAP ") + HostName +
                                       " 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                                   "--disable-background-networking", "--disable-component-update", "--no-first-run"};
    // The sandbox refuses to start as root, which CI runs as.
    if (::geteuid() == 0)
        Flags.push_back("--no-sandbox");
    return Flags;
}

TBrowser::TBrowser() = default;
TBrowser::~TBrowser() = default;

std::string TBrowser::Missing() const {
    if (::access(cChromium, X_OK) != 0)
        return std::string(cChromium) + " is not installed (scripts/install-deps --tests)";
    if (::access(cNode, X_OK) != 0)
        return std::string(cNode) + " is not installed (scripts/install-deps --tests)";
    if (!fs::exists(fs::path(OMBREL_NODE_MODULES) / "playwright-core" / "index.js"))
        return std::string("playwright-core is not installed in ") + OMBREL_NODE_MODULES +
               " (scripts/install-deps --tests)";
    return {};
}

::testing::AssertionResult TBrowser::DumpDom(const std::string& Url, std::string& Dom) const {
    TProfile Profile;
    auto Result = RunChromium(Profile, {"--dump-dom"}, Url);
    if (!Result)
        return Result;
    Dom = ReadFile(Profile.Path / "chromium.out");
    if (Dom.empty())
        return Failed("chromium wrote no DOM", Profile.Path / "chromium.log");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TBrowser::Screenshot(const std::string& Url, int Width, int Height,
                                                canvas::TBitmap32& Pixels) const {
    // Chromium's own --screenshot writes nothing while scripts are off, so the page reader
    // takes it, in a context of the same browser with scripts off.
    TProfile Shot;
    const fs::path Png = Shot.Path / "screenshot.png";
    boost::json::array Values;
    auto Result = ReadPage(FChromium,
                           {{"url", Url},
                            {"scripts", false},
                            {"width", Width},
                            {"height", Height},
                            {"screenshot", Png.string()},
                            {"cookies", boost::json::array()},
                            {"expressions", boost::json::array()}},
                           Values);
    if (!Result)
        return Result;
    canvas::TDecodedImage Image;
    if (!canvas::DecodeImage(ReadFile(Png), "png", Image))
        return ::testing::AssertionFailure() << "no PNG screenshot in " << Png;
    Pixels = std::move(Image.Bitmap);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TBrowser::Evaluate(const std::string& Url, const std::vector<std::string>& Expressions,
                                              boost::json::array& Values,
                                              const std::vector<TBrowserCookie>& Cookies) const {
    return EvaluateIn(FChromium, Url, Expressions, Cookies, true, Values);
}

::testing::AssertionResult TBrowser::EvaluateWhereItLeads(const std::string& Url, const std::string& LeadsTo,
                                                          const std::vector<std::string>& Expressions,
                                                          boost::json::array& Values,
                                                          const std::vector<TBrowserCookie>& Cookies) const {
    return EvaluateIn(FChromium, Url, Expressions, Cookies, true, Values, false, LeadsTo);
}

::testing::AssertionResult TBrowser::OpenAsAUser(const std::string& Url, std::vector<std::string>& Problems,
                                                 std::string& Text) const {
    boost::json::array Values;
    auto Result = EvaluateIn(FChromium, Url, {"document.body ? document.body.innerText : ''"}, {}, true, Values, true);
    if (!Result)
        return Result;
    if (Values.size() != 2 || !Values[0].is_string() || !Values[1].is_array())
        return ::testing::AssertionFailure() << "the page reader answered " << boost::json::serialize(Values);
    Text = std::string(Values[0].as_string());
    Problems.clear();
    for (const auto& Problem : Values[1].as_array())
        Problems.push_back(std::string(Problem.as_string()));
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TBrowser::EvaluateWithoutScripts(const std::string& Url,
                                                            const std::vector<std::string>& Expressions,
                                                            boost::json::array& Values) const {
    return EvaluateIn(FChromium, Url, Expressions, {}, false, Values);
}

} // namespace documents::testing
