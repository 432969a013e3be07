/*
 * Runs a program as a child process in its own group and follows it to its end by polling. Start
 * forks, execs and records the pid; Wait and Stop then both call Reap about every 100 ms, and the
 * one that collects the exit sets FExited and wakes the other through FEnded. FStopRequested tells
 * an end that was asked for from the child's own.
 */
#include "ApacheServer.h"

#include <ombrel/runtime/Exception.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ombrel {

namespace {

constexpr auto cPollStep = std::chrono::milliseconds(100);
constexpr auto cStopTimeout = std::chrono::seconds(30);

} // namespace

TApacheServer::~TApacheServer() { Stop(); }

void TApacheServer::Start(const std::string& Program, const std::string& ConfFile, bool OneProcess) {
    if (access(Program.c_str(), X_OK) != 0)
        throw Exception("Apache program \"" + Program + "\" cannot be run: " + std::strerror(errno));
    // Everything the child needs is made before the fork: it only calls exec.
    std::vector<std::string> Args = {Program, "-f", ConfFile, "-DFOREGROUND"};
    if (OneProcess)
        Args.push_back("-X");
    std::vector<char*> Argv;
    for (std::string& a : Args)
        Argv.push_back(a.data());
    Argv.push_back(nullptr);
    pid_t Parent = getpid();
    pid_t Child = fork();
    if (Child < 0)
        throw Exception(std::string("cannot start Apache: ") + std::strerror(errno));
    if (Child == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died between fork and prctl sends no death signal any more; the changed
        // parent id shows it, and the child ends itself.
        if (getppid() != Parent)
            _exit(1);
        sigset_t None;
        sigemptyset(&None);
        // The signal mask survives exec: a SIGTERM blocked in the starting thread would stay
        // blocked in the program, and Stop would wait out its time limit.
        sigprocmask(SIG_SETMASK, &None, nullptr);
        execv(Argv[0], Argv.data());
        _exit(127);
    }
    // Set on both sides of the fork, so the group exists whichever process runs first; kill(-FPid)
    // depends on it.
    setpgid(Child, Child);
    std::lock_guard Lock(FLock);
    FPid = Child;
    FExited = FStopRequested = false;
}

void TApacheServer::Reap() {
    if (FPid < 0 || FExited)
        return;
    int Status = 0;
    pid_t r = waitpid(FPid, &Status, WNOHANG);
    // waitpid gives 0 while the child runs. ECHILD means there is no child left to collect: its
    // status is lost, and the 0 kept instead reads as "exit code 0" in ExitDescription.
    if (r == FPid || (r < 0 && errno == ECHILD)) {
        FStatus = r == FPid ? Status : 0;
        FExited = true;
        FEnded.notify_all();
    }
}

bool TApacheServer::Running() const {
    std::lock_guard Lock(FLock);
    return FPid >= 0 && !FExited;
}

bool TApacheServer::Wait(const std::function<void()>& EachStep) {
    std::unique_lock Lock(FLock);
    while (FPid >= 0 && !FExited) {
        Reap();
        if (!FExited)
            FEnded.wait_for(Lock, cPollStep);
        if (EachStep) {
            // EachStep runs without the lock, so it may call Running or Stop, which lock the same
            // non-recursive mutex.
            Lock.unlock();
            EachStep();
            Lock.lock();
        }
    }
    // Apache's own end leaves its children behind: they go with it.
    if (FPid >= 0 && !FStopRequested)
        kill(-FPid, SIGKILL);
    return FStopRequested;
}

void TApacheServer::Stop() {
    std::unique_lock Lock(FLock);
    if (FPid < 0 || FExited)
        return;
    FStopRequested = true;
    kill(FPid, SIGTERM);
    auto Deadline = std::chrono::steady_clock::now() + cStopTimeout;
    while (!FExited && std::chrono::steady_clock::now() < Deadline) {
        Reap();
        if (!FExited)
            FEnded.wait_for(Lock, cPollStep);
    }
    if (!FExited) {
        kill(-FPid, SIGKILL);
        int Status = 0;
        waitpid(FPid, &Status, 0);
        FStatus = Status;
        FExited = true;
        FEnded.notify_all();
    }
    // Whatever of its group is left (a child that did not follow its parent) goes too.
    kill(-FPid, SIGKILL);
}

std::string TApacheServer::ExitDescription() const {
    std::lock_guard Lock(FLock);
    if (WIFEXITED(FStatus))
        return "exit code " + std::to_string(WEXITSTATUS(FStatus));
    if (WIFSIGNALED(FStatus))
        return "signal " + std::to_string(WTERMSIG(FStatus));
    return "status " + std::to_string(FStatus);
}

} // namespace ombrel
