// The Apache a stand-alone application starts as its child: `apache2 -f <conf> -DFOREGROUND`
// (with -X for the debug mode's one process), in a process group of its own, ended when the
// starting process dies. Apache's own messages go to the starting process's standard error
// until it opens its error log. Owned by the application object; Wait runs on one thread while
// Stop may come from another.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace ombrel {

class TApacheServer {
public:
    TApacheServer() = default;
    ~TApacheServer();
    TApacheServer(const TApacheServer&) = delete;
    TApacheServer& operator=(const TApacheServer&) = delete;

    // Starts Program; raises Exception saying why when it cannot be started.
    void Start(const std::string& Program, const std::string& ConfFile, bool OneProcess);
    // Waits until Apache has ended: true when Stop ended it, false when it ended on its own
    // (ExitDescription says how). EachStep, when given, runs on the waiting thread every poll
    // step while Apache runs.
    bool Wait(const std::function<void()>& EachStep = {});
    // SIGTERM, then waits up to 30 s for Apache to end before killing its process group.
    void Stop();
    bool Running() const;
    std::string ExitDescription() const;
    int Pid() const { return FPid; }

private:
    // Collects Apache's exit when it has ended; under FLock.
    void Reap();
    mutable std::mutex FLock;
    std::condition_variable FEnded;
    int FPid = -1;
    bool FExited = false, FStopRequested = false;
    int FStatus = 0;
};

} // namespace ombrel
