// Test support for ombrel-xapp: a stand-alone application root staged where Apache's user can
// read and write it (the root, its libraries, mod_ombrel and ombrel-xapp itself), ombrel-xapp
// started on it (as that user when the tests run as root, since Apache serves as nobody then),
// and a development host: the sockets that receive the debug channel's texts and the named
// events it signals. Everything is removed and stopped when the objects go.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ombrel::xapp::testing {

// The user ombrel-xapp and Apache run as: the current one, or nobody when that is root.
struct TServingUser {
    unsigned Uid, Gid;
    static TServingUser Get();
    // The runtime folder ombrel-xapp starts with (its XDG_RUNTIME_DIR), one per test process in
    // the temporary folder, and the debug channel's folder in it.
    static std::filesystem::path RuntimeFolder();
    std::string ChannelFolder() const;
};

class TStagedRoot {
public:
    // Packs the minimal root's resources as a stand-alone application (application type 0)
    // with free HTTP and HTTPS ports, a certificate made for 127.0.0.1 when Tls, and
    // [Apache] ListenAddress=127.0.0.1 plus ExtraIni in Ombrel.ini. A Database file name makes
    // the application require that embedded Firebird database, a copy of the build's template
    // in the root, attached as SYSDBA.
    explicit TStagedRoot(bool Tls = true, const std::string& ExtraIni = "", int HttpPort = 0,
                         const std::string& Database = "");
    ~TStagedRoot();
    TStagedRoot(const TStagedRoot&) = delete;
    TStagedRoot& operator=(const TStagedRoot&) = delete;

    const std::filesystem::path& Dir() const { return FRoot; }
    std::filesystem::path CacheFolder() const { return FRoot / "_OmbrelCache"; }
    std::filesystem::path Program() const { return FState / "bin" / "ombrel-xapp"; }
    std::filesystem::path Library() const;
    std::filesystem::path Certificate() const { return FState / "server.crt"; }
    // A folder the serving user may write, for the embedded engine's lock files (FIREBIRD_LOCK).
    std::filesystem::path FirebirdLock() const { return FState / "firebird-lock"; }
    int HttpPort() const { return FHttpPort; }
    int HttpsPort() const { return FHttpsPort; }
    // The application's log files, Apache's error log and the given file of the cache folder.
    std::string ApplicationLog() const;
    std::string CacheFile(const std::string& Name) const;
    // Writes a file of the root owned by the serving user.
    void WriteFile(const std::string& Name, const std::string& Text) const;

private:
    std::filesystem::path FState, FRoot;
    int FHttpPort, FHttpsPort;
};

class TXAppProcess {
public:
    // Starts ombrel-xapp with Args; BeforeExec runs in the test with the child's pid before the
    // child goes on to run the program.
    TXAppProcess(const TStagedRoot& Root, const std::vector<std::string>& Args,
                 const std::function<void(int Pid)>& BeforeExec = {});
    ~TXAppProcess();
    // Waits until Port answers; false when ombrel-xapp ended first or nothing answered in 30 s.
    bool WaitServing(int Port);
    // Sends the signal and waits for the exit code (-1 when it did not end in 60 s).
    int Stop(int Signal);
    // Waits up to 60 s for ombrel-xapp to end on its own; its exit code, or -1.
    int WaitExit();
    std::string Output() const;
    int Pid() const { return FPid; }

private:
    std::filesystem::path FOutput;
    int FPid = -1;
    int FExitCode = -1;
};

// The development host: listens on the debug channel's sockets of the given process ids and
// keeps the texts that arrive; creates the named events it signals.
class TDevelopmentHost {
public:
    explicit TDevelopmentHost(const TServingUser& User);
    ~TDevelopmentHost();
    // Texts sent by the children of Pid.
    void Listen(int Pid);
    // Creates the event (a FIFO of the serving user) and keeps it open.
    void CreateEvent(const std::string& Name);
    void Signal(const std::string& Name);
    // Whether the event was set (it is reset by the check); waits up to Milliseconds.
    bool WaitEvent(const std::string& Name, int Milliseconds);
    // Whether a text beginning with Prefix arrived within Milliseconds; the texts so far.
    bool WaitText(const std::string& Prefix, int Milliseconds);
    std::vector<std::string> Texts() const;

private:
    void Receive(int Socket);
    TServingUser FUser;
    std::string FFolder;
    // Whether this host made the runtime folder, which it then removes.
    bool FMadeRuntime = false;
    std::vector<std::pair<std::string, int>> FEvents;
    std::vector<int> FSockets;
    std::vector<std::string> FPaths;
    std::vector<std::thread> FThreads;
    mutable std::mutex FLock;
    std::vector<std::string> FTexts;
    std::atomic<bool> FStop{false};
};

} // namespace ombrel::xapp::testing
