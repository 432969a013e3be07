/*
 * Runs a private Apache for each TApacheProcess object and takes it down again. The constructor
 * builds a state folder with a copy of the root, the libraries and a configuration filled in from
 * the template, then forks and executes Apache. WaitServing polls both the process and its port,
 * Stop ends the process and reaps it, and the destructor calls Stop before it removes the folder.
 * FPid ties these together: below zero it means there is no process left to signal or wait for.
 */
#include "ApacheProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <HostProcess.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace ombrel::apache::testing {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a log can be asked for before anything
// was written to it.
std::string ReadAll(const fs::path& File) {
    std::ifstream In(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::string ReplaceAll(std::string Text, const std::string& Field, const std::string& Value) {
    // The search resumes behind the inserted value, so a value that contains the field's own text
    // is not expanded again.
    for (auto p = Text.find(Field); p != std::string::npos; p = Text.find(Field, p + Value.size()))
        Text.replace(p, Field.size(), Value);
    return Text;
}

bool Answers(int Port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(Port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A completed connection is enough. No request is sent, so this tells that the port listens,
    // not that the application works.
    bool Ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return Ok;
}

// Apache serves as the current user, or as nobody when that is root (it refuses to serve as root).
std::pair<std::string, std::string> ServingUser() {
    if (geteuid() == 0)
        return {"nobody", "nogroup"};
    const passwd* pw = getpwuid(geteuid());
    const group* gr = getgrgid(getegid());
    return {pw ? pw->pw_name : "nobody", gr ? gr->gr_name : "nogroup"};
}

void GiveTo(const fs::path& Dir, const std::string& User) {
    const passwd* pw = getpwnam(User.c_str());
    if (!pw || geteuid() != 0)
        return;
    // The iterator below does not yield Dir itself, so it is handed over first. lchown changes a
    // symbolic link rather than what it points to.
    if (chown(Dir.c_str(), pw->pw_uid, pw->pw_gid) != 0)
        throw std::runtime_error("cannot hand " + Dir.string() + " to " + User);
    for (const auto& e : fs::recursive_directory_iterator(Dir))
        if (lchown(e.path().c_str(), pw->pw_uid, pw->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + e.path().string() + " to " + User);
}

// The state folder: under the build tree, or, when Apache's children serve as another user, in a
// folder of the system's temporary folder that user can reach (the build tree may sit below a
// folder only its owner can enter).
fs::path MakeStateFolder() {
    if (geteuid() != 0) {
        fs::path State = fs::path(APACHE_STATE_DIR) / ("test-" + std::to_string(getpid()));
        // Objects made one after another in the same process get the same name, so what is left of
        // an earlier one is cleared first.
        fs::remove_all(State);
        fs::create_directories(State);
        return State;
    }
    std::string Template = (fs::temp_directory_path() / "ombrel-apache-XXXXXX").string();
    if (!mkdtemp(Template.data()))
        throw std::runtime_error("cannot make a folder for Apache in " + fs::temp_directory_path().string());
    // mkdtemp makes the folder for its owner alone (0700); with 0755 the serving user can enter
    // and read it.
    fs::permissions(Template, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    return Template;
}

// The libraries Apache's children load, copied beside each other into the state folder so the
// serving user can read them; the library's own run path ($ORIGIN) finds its neighbours there.
std::string StageLibrary(const fs::path& State, const std::string& Library) {
    // A path that does not exist is passed on unchanged, so the configuration names the missing
    // file and the failure shows when it is loaded.
    if (geteuid() != 0 || !fs::exists(Library))
        return Library;
    fs::path Lib = State / "lib";
    fs::create_directories(Lib);
    // The two folders may be one and the same or hold equal file names; overwriting lets the later
    // copy replace the earlier instead of throwing.
    for (const fs::path& Folder : {fs::path(MOD_OMBREL).parent_path(), fs::path(Library).parent_path()})
        for (const auto& e : fs::directory_iterator(Folder))
            if (e.is_regular_file() && e.path().filename().string().find(".so") != std::string::npos)
                fs::copy_file(e.path(), Lib / e.path().filename(), fs::copy_options::overwrite_existing);
    return (Lib / fs::path(Library).filename()).string();
}

} // namespace

TApacheProcess::TApacheProcess(const fs::path& Root, const std::string& ServedLibrary, const std::string& LocalOrrin)
    : FState(MakeStateFolder()), FRoot(FState / "root"), FPort(host::testing::FreePort()) {
    // Apache works on this copy, so the caller may delete its own Root once the constructor
    // returns.
    fs::copy(Root, FRoot, fs::copy_options::recursive);
    auto [User, Group] = ServingUser();
    GiveTo(FRoot, User);
    if (!LocalOrrin.empty()) {
        std::ofstream(FState / "LocalOrrin.ini") << LocalOrrin;
        fs::permissions(FState / "LocalOrrin.ini", fs::perms::owner_read | fs::perms::owner_write |
                                                       fs::perms::group_read | fs::perms::others_read);
    }
    const std::string Library = StageLibrary(FState, ServedLibrary);

    std::string Conf = ReadAll(APACHE_CONF_TEMPLATE);
    for (const auto& [Field, Value] : {std::pair<std::string, std::string>{"@STATE_DIR@", FState.string()},
                                       {"@PORT@", std::to_string(FPort)},
                                       {"@USER@", User},
                                       {"@GROUP@", Group},
                                       {"@APACHE_MODULES_DIR@", APACHE_MODULES_DIR},
                                       {"@MOD_OMBREL@", MOD_OMBREL},
                                       {"@ROOT@", FRoot.string()},
                                       {"@LIBRARY@", Library}})
        Conf = ReplaceAll(Conf, Field, Value);
    // The unnamed stream closes at the end of the statement, so the whole text is in the file
    // before Apache starts.
    std::ofstream(FState / "apache2.conf") << Conf;

    std::string Output = (FState / "apache2.out").string();
    std::string ConfFile = (FState / "apache2.conf").string();
    // Taken before the fork, since in the child getpid would give the child's own ID.
    const pid_t Parent = getpid();
    FPid = fork();
    if (FPid == 0) {
        setpgid(0, 0); // Apache and its child in a group of their own, so nothing outlives the test
        host::testing::EndWithParent(SIGTERM, Parent);
        int Out = open(Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(Out, 1);
        dup2(Out, 2);
        // FOREGROUND keeps Apache from detaching, so FPid stays the process to wait for. execl
        // returns only when it fails; _exit then leaves without running the test program's exit
        // handlers in the child.
        execl(APACHE_PROGRAM, APACHE_PROGRAM, "-DFOREGROUND", "-f", ConfFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Set on both sides of the fork: whichever runs first, the group exists before Stop can signal
    // it.
    setpgid(FPid, FPid);
}

TApacheProcess::~TApacheProcess() {
    Stop();
    std::error_code Ignored;
    fs::remove_all(FState, Ignored);
}

bool TApacheProcess::WaitServing() {
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < Deadline) {
        // This waitpid also reaps an Apache that ended early. FPid is then cleared, so Stop cannot
        // signal an ID the system may have given to another process. After a time-out FPid stays
        // set and Stop still has its work to do.
        if (FPid < 0 || waitpid(FPid, nullptr, WNOHANG) == FPid) {
            FPid = -1;
            return false;
        }
        if (Answers(FPort))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int TApacheProcess::Stop() {
    if (FPid < 0)
        return -1;
    kill(FPid, SIGTERM);
    int Status = 0;
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(FPid, &Status, WNOHANG) != FPid) {
        if (std::chrono::steady_clock::now() > Deadline) {
            // A negative ID addresses the whole process group, so the children go with the main
            // process.
            kill(-FPid, SIGKILL);
            waitpid(FPid, &Status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Whatever of the group is left (a child that did not follow its parent) goes too.
    kill(-FPid, SIGKILL);
    FPid = -1;
    // An end by signal is reported as 128 plus its number, as shells do: SIGKILL (9) gives 137.
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

std::string TApacheProcess::ErrorLog() const { return ReadAll(FState / "error.log") + ReadAll(FState / "apache2.out"); }

std::string TApacheProcess::ApplicationLog() const {
    std::string Text;
    // Without a log folder the result is empty. The files come in no fixed order, so callers
    // should look for text, not for its position.
    if (fs::exists(FRoot / "Log"))
        for (const auto& f : fs::directory_iterator(FRoot / "Log"))
            Text += ReadAll(f.path());
    return Text;
}

} // namespace ombrel::apache::testing
