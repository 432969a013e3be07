#pragma once
// The debug channel to the development host, which starts the server and so is its parent
// process. It is no second log: it carries what a developer watches live (the debug appender's
// lines, monitored traffic) and costs nothing when no development host listens; the log proper
// is Logger(). Texts (log lines, monitored traffic) go to a Unix socket the host listens on;
// the host signals named events (FIFOs) that a receiver thread waits for. Socket and FIFOs
// live in a runtime folder of mode 0700 owned by the user; the socket is named after the
// host's process id and accepted only when its owner is our own user. Without a listening
// host a text costs one failed connect.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ombrel {

// Message identifier of every text sent by DebugOut.
constexpr std::uint32_t cDebugOutMessageID = 8193;
// Longest wait for a host to take a text before the text is dropped.
constexpr int cDebugSendTimeoutMs = 100;

// The channel's folder ($XDG_RUNTIME_DIR/yarquen-debug, else /tmp/yarquen-debug-<uid>),
// created with mode 0700 when missing; empty when it exists but is not a folder of ours
// closed to others, and then the channel is off.
std::string DebugChannelFolder();
// The host's socket: the folder, "/YarquenIPCMessageWindow" and the parent process id.
std::string DebugHostSocketName();

// "_PauseDebugger" (any case) is written as a line to stderr; any other text is sent with
// SendIPCMessage(cDebugOutMessageID, S).
void DebugOut(std::string_view S);
// The same as DebugOut: a server has no user interface.
void ShowMessage(std::string_view S);
// Sends the record ID, length of S plus 1, S and a zero byte to the host; nothing happens
// when no host of ours listens, and the text is dropped when the host does not take it in
// cDebugSendTimeoutMs.
void SendIPCMessage(std::uint32_t ID, std::string_view S);

// Stops in the debugger when one traces this process; does nothing otherwise.
void DebugBreakIfTraced();

// Names of the events shared with the development host.
std::string cDebugEvent_ServerForceDebugBreak();
std::string cDebugEvent_UpdateSQLMonitorSettings();
std::string cDebugEvent_ZPH_WrokerProcessReady();
std::string cDebugEvent_ZPH_DebugeeReady();

// A named event with automatic reset, kept as a FIFO in the channel's folder.
class TDebugEvent {
public:
    explicit TDebugEvent(std::string aName) : FName(std::move(aName)) {}
    ~TDebugEvent();
    TDebugEvent(const TDebugEvent&) = delete;
    TDebugEvent& operator=(const TDebugEvent&) = delete;

    const std::string& Name() const { return FName; }
    // -1 until created or opened.
    int Handle() const { return FHandle; }
    std::function<void()> EventHandler;

    // Creates the event when this object has no handle yet.
    void CreateHandle();
    // Opens an existing event; the handle stays -1 when there is none.
    void SetHandle();
    void Signal();
    // Waits for the event and resets it: true when it was signalled within Milliseconds
    // (negative: no limit).
    bool WaitFor(int Milliseconds);

private:
    std::string FName;
    int FHandle = -1;
};

// Owned events, found by name without regard to case (A to Z).
class TDebugEventList {
public:
    // The most events one receiver waits for, its terminate event included.
    static constexpr std::size_t MaxEvents = 64;

    TDebugEvent* GetEventByName(std::string_view aName) const;
    std::size_t Count() const { return FEvents.size(); }
    TDebugEvent& Event(std::size_t Index) const { return *FEvents[Index]; }

protected:
    std::vector<std::unique_ptr<TDebugEvent>> FEvents;
};

// Waits on a thread of its own for the host's events and runs their handlers. Its own
// terminate event ("Terminate" and our process id in hexadecimal) is the first of the list.
class TDebugEventReceiver : public TDebugEventList {
public:
    TDebugEventReceiver();
    ~TDebugEventReceiver();

    // Opens the host's event of that name when the list has none, and sets its handler.
    void AddEventHandler(std::string_view aName, std::function<void()> aEventHandler);
    // False, starting nothing, when an event of the list has no handle.
    bool StartEventLoop();
    // The terminate event ends the loop; any other calls its handler.
    void HandleEvent(std::size_t EventID);
    // Signals the terminate event and waits until the loop has ended.
    void Terminate();

    bool Terminated() const { return FTerminated; }
    bool Running() const { return FThread.joinable(); }
    const TDebugEvent& IsTerminatedEvent() const { return FIsTerminatedEvent; }
    const TDebugEvent& TerminateEvent() const { return *FEvents.front(); }

private:
    void DebugEventLoop();

    TDebugEvent FIsTerminatedEvent;
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};

} // namespace ombrel
