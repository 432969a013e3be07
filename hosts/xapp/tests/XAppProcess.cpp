/*
 * Stages an application root, runs ombrel-xapp on it as a child process and plays the development
 * host it talks to. TStagedRoot builds everything in one state folder and hands it to the serving
 * user last; TXAppProcess forks, holds the child at a pipe while the test prepares for its pid,
 * then lets it run. TDevelopmentHost receives texts on one thread per socket and passes them to
 * the test through FTexts, under FLock. The process and the host meet in a runtime folder whose
 * path both derive from the test's own pid. The staged root must outlive the process, which runs
 * from its files.
 */
#include "XAppProcess.h"

#include <HostProcess.h>

#include <apr_general.h>
#include <apr_pools.h>
#include <apr_shm.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace ombrel::xapp::testing {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text, not as an error.
std::string ReadAll(const fs::path& File) {
    std::ifstream In(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// The command goes through the shell, which redirections such as 2>/dev/null need; any status but
// 0 throws.
void Run(const std::string& Command) {
    if (std::system(Command.c_str()) != 0)
        throw std::runtime_error("failed: " + Command);
}

// Only root needs to hand files over: otherwise the serving user is the current one and owns them
// already. lchown changes a symbolic link itself, not the file it points to.
void GiveTo(const fs::path& Path, const TServingUser& User) {
    if (geteuid() != 0)
        return;
    if (lchown(Path.c_str(), User.Uid, User.Gid) != 0)
        throw std::runtime_error("cannot hand " + Path.string() + " to the serving user");
    if (fs::is_directory(Path))
        for (const auto& e : fs::recursive_directory_iterator(Path))
            if (lchown(e.path().c_str(), User.Uid, User.Gid) != 0)
                throw std::runtime_error("cannot hand " + e.path().string() + " to the serving user");
}

// The state folder: under the build tree, or, when Apache serves as another user, in the
// system's temporary folder (the build tree may sit below a folder only its owner can enter).
fs::path MakeStateFolder() {
    std::string Template = (geteuid() == 0 ? fs::temp_directory_path() : fs::path(XAPP_STATE_DIR)).string();
    fs::create_directories(Template);
    Template += "/ombrel-xapp-XXXXXX";
    // mkdtemp replaces the X's in place, so from here on Template holds the real path.
    if (!mkdtemp(Template.data()))
        throw std::runtime_error("cannot make a folder in " + Template);
    // mkdtemp makes the folder with mode 0700; 0755 lets a serving user other than its maker enter
    // it.
    fs::permissions(Template, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    return Template;
}

// As the serving user for the length of a scope (files and sockets made then are theirs).
class TAsServingUser {
public:
    explicit TAsServingUser(const TServingUser& User) : FSwitch(geteuid() == 0) {
        // The group goes first: once the effective user is no longer root, the process may not
        // change its group. The destructor goes the other way round and takes root back before the
        // group.
        if (FSwitch && (setegid(User.Gid) != 0 || seteuid(User.Uid) != 0))
            throw std::runtime_error("cannot act as the serving user");
    }
    ~TAsServingUser() {
        // A destructor cannot report the failure by throwing, and going on as the wrong user would
        // upset every later step of the test program.
        if (FSwitch && (seteuid(0) != 0 || setegid(0) != 0))
            std::abort();
    }

private:
    bool FSwitch;
};

} // namespace

TServingUser TServingUser::Get() {
    if (geteuid() != 0)
        return {static_cast<unsigned>(geteuid()), static_cast<unsigned>(getegid())};
    const passwd* pw = getpwnam("nobody");
    const group* gr = getgrnam("nogroup");
    if (!pw || !gr)
        throw std::runtime_error("no user nobody or group nogroup");
    return {pw->pw_uid, gr->gr_gid};
}

// The pid keeps test programs that run at once apart, and gives the same path at each call within
// one of them.
fs::path TServingUser::RuntimeFolder() {
    return fs::temp_directory_path() / ("ombrel-xapp-runtime-" + std::to_string(getpid()));
}

std::string TServingUser::ChannelFolder() const { return (RuntimeFolder() / "yarquen-debug").string(); }

// The order matters: the certificate must be among the resources before they are packed, and
// GiveTo comes last so that it covers every file made before it. An HttpPort of 0 takes a free
// port.
TStagedRoot::TStagedRoot(bool Tls, const std::string& ExtraIni, int HttpPort, const std::string& Database)
    : FState(MakeStateFolder()), FRoot(FState / "root"), FHttpPort(HttpPort ? HttpPort : host::testing::FreePort()),
      FHttpsPort(host::testing::FreePort()) {
    fs::path Resources = FState / "resources";
    fs::copy(MINIMAL_ROOT_RESOURCES, Resources, fs::copy_options::recursive);
    std::string Description =
        "[GlobalCatalog]\nTitle = Ombrel\nBrowserCharSet = utf-8\nAppType = 0\n"
        "DefaultPage = index\nResourcesPackaged = true\nUseCompression = true\n"
        "HttpPort = " +
        std::to_string(FHttpPort) + "\nHttpsPort = " + std::to_string(FHttpsPort) +
        "\nCertificateFile = server.crt\nCertificateKeyFile = server.key\n"
        "IE6Support = false\n" +
        (Database.empty() ? std::string("RequiresDatabase = false\n")
                          : "RequiresDatabase = true\nDBName = " + Database + "\nDBUserID = SYSDBA\n") +
        "MIME = text/html|html\nMIME = text/plain|txt\nMIME = application/json|json\n"
        "[XAppGUID]\nGUID = 6C1F4E22-9B3A-4D57-8E0C-2A7B5D9F3E14\n";
    if (Tls) {
        Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
            "subjectAltName=IP:127.0.0.1 -keyout " +
            (Resources / "server.key").string() + " -out " + (Resources / "server.crt").string() + " 2>/dev/null");
        // This copy outside the packed resources is the one Certificate() names.
        fs::copy_file(Resources / "server.crt", Certificate());
    }
    std::ofstream(FState / "description.txt") << Description;
    fs::create_directories(FRoot);
    Run(std::string(YPKPACK_PROGRAM) + " pack --description " + (FState / "description.txt").string() +
        " --resources " + Resources.string() + " --output " + (FRoot / "Ombrel.Ypk").string());
    // ExtraIni follows the [Apache] section directly, so its lines belong to that section until it
    // opens one of its own.
    std::ofstream(FRoot / "Ombrel.ini") << "[Apache]\nListenAddress=127.0.0.1\n" << ExtraIni;
    fs::create_directories(FirebirdLock());
    if (!Database.empty())
        fs::copy_file(OMBREL_FB_TEMPLATE, FRoot / Database);

    // The libraries, mod_ombrel and the program where the serving user can read them; the
    // library's run path ($ORIGIN) finds its neighbours.
    fs::create_directories(FState / "lib");
    // Looking for ".so" anywhere in the name also takes versioned libraries such as "libx.so.5".
    // When both folders hold the same name, the copy from the second one stays.
    for (const fs::path& Folder : {fs::path(MOD_OMBREL).parent_path(), fs::path(OMBREL_LIBRARY).parent_path()})
        for (const auto& e : fs::directory_iterator(Folder))
            if (e.is_regular_file() && e.path().filename().string().find(".so") != std::string::npos)
                fs::copy_file(e.path(), FState / "lib" / e.path().filename(), fs::copy_options::overwrite_existing);
    fs::create_directories(FState / "bin");
    fs::copy_file(OMBREL_XAPP_PROGRAM, Program());
    GiveTo(FState, TServingUser::Get());
}

TStagedRoot::~TStagedRoot() {
    // Apache removes its scoreboard's shared memory when it stops; one that was killed leaves it
    // behind, named after the scoreboard file (apache_status, under the server root).
    if (apr_initialize() == APR_SUCCESS) {
        apr_pool_t* Pool = nullptr;
        if (apr_pool_create(&Pool, nullptr) == APR_SUCCESS) {
            apr_shm_remove((FRoot / "apache_status").c_str(), Pool);
            apr_pool_destroy(Pool);
        }
        apr_terminate();
    }
    // With an error code remove_all reports a failure there instead of throwing, which a
    // destructor must not do.
    std::error_code Ignored;
    fs::remove_all(FState, Ignored);
}

fs::path TStagedRoot::Library() const { return FState / "lib" / fs::path(OMBREL_LIBRARY).filename(); }

// Joins the files in whatever order the folder lists them, so the text is fit for searching, not
// for comparing the order of entries of different files. Without a Log folder it is empty.
std::string TStagedRoot::ApplicationLog() const {
    std::string Text;
    if (fs::exists(FRoot / "Log"))
        for (const auto& f : fs::directory_iterator(FRoot / "Log"))
            Text += ReadAll(f.path());
    return Text;
}

std::string TStagedRoot::CacheFile(const std::string& Name) const { return ReadAll(CacheFolder() / Name); }

void TStagedRoot::WriteFile(const std::string& Name, const std::string& Text) const {
    std::ofstream(FRoot / Name, std::ios::binary) << Text;
    // The file was made by the test's own user, so under root it has to be handed over once
    // written.
    GiveTo(FRoot / Name, TServingUser::Get());
}

TXAppProcess::TXAppProcess(const TStagedRoot& Root, const std::vector<std::string>& Args,
                           const std::function<void(int Pid)>& BeforeExec)
    : FOutput(Root.Dir().parent_path() / "ombrel-xapp.out") {
    TServingUser User = TServingUser::Get();
    // Everything the child needs is made before the fork.
    std::vector<std::string> Argv = {Root.Program().string()};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    std::vector<char*> ArgvPtr;
    for (auto& a : Argv)
        ArgvPtr.push_back(a.data());
    ArgvPtr.push_back(nullptr);
    // The child gets the test's environment, except that its runtime folder is replaced and every
    // OMBREL_ variable is dropped, so settings of the calling shell cannot change what is tested.
    std::vector<std::string> Env{"XDG_RUNTIME_DIR=" + TServingUser::RuntimeFolder().string()};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "OMBREL_", 7) != 0)
            Env.emplace_back(*e);
    // The pointers are taken only when Env is complete: adding another string could move the
    // earlier ones and leave their pointers dangling.
    std::vector<char*> EnvPtr;
    for (auto& e : Env)
        EnvPtr.push_back(e.data());
    EnvPtr.push_back(nullptr);
    // Close-on-exec applies to this descriptor only; the copies dup2 makes as 1 and 2 stay open in
    // the program.
    int Out = open(FOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int Go[2];
    if (Out < 0 || pipe(Go) != 0)
        throw std::runtime_error("cannot prepare ombrel-xapp's start");
    bool Switch = geteuid() == 0;
    const pid_t Parent = getpid();
    FPid = fork();
    if (FPid == 0) {
        // Parent and child both set the group, so it exists whichever of them runs first after the
        // fork.
        setpgid(0, 0);
        // Without this the child would hold a write end itself, and its read below could never see
        // the end of the pipe. When the parent goes without writing, read gives 0 and the child
        // leaves with 126.
        close(Go[1]);
        char c;
        if (read(Go[0], &c, 1) != 1)
            _exit(126);
        // The user is changed last, because setuid gives up the right to change the groups.
        if (Switch && (setgroups(0, nullptr) != 0 || setgid(User.Gid) != 0 || setuid(User.Uid) != 0))
            _exit(126);
        // After the switch, which clears it: ombrel-xapp, and so its Apache, stop when the test
        // program ends, also killed at a time-out.
        host::testing::EndWithParent(SIGTERM, Parent);
        dup2(Out, 1);
        dup2(Out, 2);
        execve(ArgvPtr[0], ArgvPtr.data(), EnvPtr.data());
        // Reached only when execve failed. As in a shell, 127 stands for a program that could not
        // be run, and 126 above for a failure before that.
        _exit(127);
    }
    setpgid(FPid, FPid);
    close(Go[0]);
    close(Out);
    // The child is still waiting at the pipe, and execve keeps its pid, so sockets named after the
    // pid can be in place before the program's first step.
    if (BeforeExec)
        BeforeExec(FPid);
    if (write(Go[1], "g", 1) != 1)
        throw std::runtime_error("cannot start ombrel-xapp");
    close(Go[1]);
}

TXAppProcess::~TXAppProcess() {
    // FPid is -1 once the exit was collected, so a pid the kernel may have given to another
    // process is not killed.
    if (FPid > 0) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
}

// Each round first looks whether the child has ended, then tries a request. Any HTTP status counts
// as an answer, an error page too.
bool TXAppProcess::WaitServing(int Port) {
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < Deadline) {
        int Status = 0;
        if (FPid < 0 || waitpid(FPid, &Status, WNOHANG) == FPid) {
            // A death by signal is reported as 128 plus its number, as shells do: SIGKILL (9)
            // gives 137.
            if (FPid > 0)
                FExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
            FPid = -1;
            return false;
        }
        try {
            if (host::testing::HttpGet(Port, "/?cls=test").Status > 0)
                return true;
        } catch (const std::exception&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// When the exit was already collected, no signal is sent and the exit code kept from then is
// returned.
int TXAppProcess::Stop(int Signal) {
    if (FPid > 0)
        kill(FPid, Signal);
    return WaitExit();
}

int TXAppProcess::WaitExit() {
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (FPid > 0 && std::chrono::steady_clock::now() < Deadline) {
        int Status = 0;
        if (waitpid(FPid, &Status, WNOHANG) == FPid) {
            FExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
            FPid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // FPid is still positive here only when the time ran out. After a WaitServing that saw the
    // program end, the loop is skipped and its stored code returned.
    return FPid > 0 ? -1 : FExitCode;
}

std::string TXAppProcess::Output() const { return ReadAll(FOutput); }

TDevelopmentHost::TDevelopmentHost(const TServingUser& User) : FUser(User), FFolder(User.ChannelFolder()) {
    const fs::path Runtime = TServingUser::RuntimeFolder();
    // create_directory gives false for a folder that exists already, so a second host in the same
    // test program does not remove the folder of the first.
    FMadeRuntime = fs::create_directory(Runtime);
    fs::permissions(Runtime, fs::perms::owner_all);
    mkdir(FFolder.c_str(), 0700);
    for (const std::string& Folder : {Runtime.string(), FFolder})
        if (geteuid() == 0 && chown(Folder.c_str(), FUser.Uid, FUser.Gid) != 0)
            throw std::runtime_error("cannot hand " + Folder + " to the serving user");
    chmod(FFolder.c_str(), 0700);
}

TDevelopmentHost::~TDevelopmentHost() {
    // The threads poll and read the sockets, so they are stopped and joined before the descriptors
    // are closed. An idle thread notices FStop within its 100 ms poll; one that is reading a
    // connection first finishes with it.
    FStop = true;
    for (auto& t : FThreads)
        t.join();
    for (int s : FSockets)
        close(s);
    for (const auto& [Name, Fd] : FEvents)
        close(Fd);
    for (const auto& Path : FPaths)
        unlink(Path.c_str());
    if (FMadeRuntime) {
        std::error_code Ignored;
        fs::remove_all(TServingUser::RuntimeFolder(), Ignored);
    }
}

void TDevelopmentHost::Listen(int Pid) {
    std::string Path = FFolder + "/YarquenIPCMessageWindow" + std::to_string(Pid);
    // A socket file left at this path would make bind fail.
    unlink(Path.c_str());
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::strncpy(Address.sun_path, Path.c_str(), sizeof Address.sun_path - 1);
    int Socket;
    {
        // The server accepts a host of its own user only.
        TAsServingUser As(FUser);
        Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (Socket < 0 || bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
            listen(Socket, 16) != 0)
            throw std::runtime_error("cannot listen on " + Path);
    }
    FSockets.push_back(Socket);
    FPaths.push_back(Path);
    FThreads.emplace_back([this, Socket] { Receive(Socket); });
}

// Takes one connection at a time and reads it until the sender closes it or stays silent for 2 s;
// only then are its records split and added to FTexts.
void TDevelopmentHost::Receive(int Socket) {
    while (!FStop) {
        pollfd p{Socket, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        int c = accept(Socket, nullptr, nullptr);
        if (c < 0)
            continue;
        std::string Data;
        char Buffer[4096];
        ssize_t n;
        pollfd r{c, POLLIN, 0};
        while (poll(&r, 1, 2000) > 0 && (n = read(c, Buffer, sizeof Buffer)) > 0)
            Data.append(Buffer, static_cast<std::size_t>(n));
        close(c);
        // Records: identifier, length (both 4 bytes, little-endian), the text and a zero byte.
        std::size_t Pos = 0;
        // For the text "ab" the length is 3 with its zero byte: the record takes 8 + 3 = 11 bytes,
        // substr keeps 2 of them, and Pos moves on by 11.
        while (Pos + 8 <= Data.size()) {
            uint32_t Length = 0;
            std::memcpy(&Length, Data.data() + Pos + 4, 4);
            // A length of 0 would wrap around in Length - 1 below. It ends the parsing, as does a
            // record cut short; the records before it are kept.
            if (Length == 0 || Pos + 8 + Length > Data.size())
                break;
            std::lock_guard Lock(FLock);
            FTexts.emplace_back(Data.substr(Pos + 8, Length - 1));
            Pos += 8 + Length;
        }
    }
}

// The event is a FIFO: a byte in it means set, and an empty one means not set.
void TDevelopmentHost::CreateEvent(const std::string& Name) {
    std::string Path = FFolder + "/" + Name;
    unlink(Path.c_str());
    if (mkfifo(Path.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the event " + Path);
    if (geteuid() == 0 && chown(Path.c_str(), FUser.Uid, FUser.Gid) != 0)
        throw std::runtime_error("cannot hand " + Path + " to the serving user");
    // Opening for both reading and writing does not wait for a partner on Linux, and the FIFO
    // keeps its bytes while this descriptor is open. O_NONBLOCK lets WaitEvent empty it without
    // hanging.
    int Fd = open(Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        throw std::runtime_error("cannot open the event " + Path);
    FEvents.emplace_back(Name, Fd);
    FPaths.push_back(Path);
}

// Nothing happens for a name that CreateEvent was not called with.
void TDevelopmentHost::Signal(const std::string& Name) {
    for (const auto& [n, Fd] : FEvents)
        if (n == Name && write(Fd, "s", 1) != 1)
            throw std::runtime_error("cannot signal " + Name);
}

// Takes every byte waiting, so several signals before the check count as one. A byte this host
// wrote with Signal is taken as well if nobody has read it yet. An unknown name gives false
// without waiting.
bool TDevelopmentHost::WaitEvent(const std::string& Name, int Milliseconds) {
    for (const auto& [n, Fd] : FEvents) {
        if (n != Name)
            continue;
        pollfd p{Fd, POLLIN, 0};
        if (poll(&p, 1, Milliseconds) <= 0)
            return false;
        char Buffer[64];
        // Ends when the FIFO is empty, as the non-blocking read then fails instead of waiting.
        while (read(Fd, Buffer, sizeof Buffer) > 0) {
        }
        return true;
    }
    return false;
}

// Looks at least once, even with 0 milliseconds. Texts are not used up by a match, so one that
// arrived before the call counts too.
bool TDevelopmentHost::WaitText(const std::string& Prefix, int Milliseconds) {
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    do {
        for (const auto& t : Texts())
            if (t.rfind(Prefix, 0) == 0)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < Deadline);
    return false;
}

// Returns a copy, so the caller can go through it while the receiving threads add more.
std::vector<std::string> TDevelopmentHost::Texts() const {
    std::lock_guard Lock(FLock);
    return FTexts;
}

} // namespace ombrel::xapp::testing
