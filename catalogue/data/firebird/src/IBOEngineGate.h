#pragma once
// The gate of the embedded engine: at most Size() statements of the process work inside the
// embedded Firebird engine at once; the others wait in arrival order (first come, first served).
// More at once only share the cores and the engine's own latches among more threads, and the
// engine serves them worse than one after the other.
//
// A statement holds a pass from its execution until its rows are all fetched or it closes. A
// thread that already holds a pass gets another one at once (a statement run while a cursor of the
// same thread is open), so a thread never waits for itself. Statements of a transaction that waits
// on row locks take no pass: such a transaction may hold rows other requests wait for and may wait
// for rows, and a request that holds a row must never wait for the gate behind requests waiting
// for that row. The rest (reads, and writes that fail at once on a locked row) never wait for a
// row, so whoever holds a pass finishes without help from a waiting request.
//
// Process-wide, every thread; the size is set at start-up (SetSize) and may change at any time:
// waiting requests then go in as passes free up.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace ombrel {

class TIB_EngineGate {
public:
    explicit TIB_EngineGate(std::size_t Size);

    // One thread's passes of one gate: they share a place, given back with the last of them.
    struct TShare {
        TIB_EngineGate* Gate = nullptr;
        std::atomic<std::size_t> Passes{0};
    };

    // One pass; release by destroying or Leave. An empty pass holds nothing.
    class TPass {
    public:
        TPass() = default;
        TPass(TPass&& Other) noexcept : FGate(Other.FGate), FShare(std::move(Other.FShare)), FOut(Other.FOut) {
            Other.FGate = nullptr;
        }
        TPass& operator=(TPass&& Other) noexcept;
        ~TPass() { Leave(); }
        void Leave();
        bool Held() const { return FGate != nullptr; }
        // A pass of a place of its own (EnterBy) gives the place to the next in line while its
        // holder waits elsewhere, and takes one again at once, over the size if need be, so that
        // coming back never waits behind requests that may wait for the holder.
        void StepOut();
        void StepIn();

    private:
        friend class TIB_EngineGate;
        TPass(TIB_EngineGate* Gate, std::shared_ptr<TShare> Share) : FGate(Gate), FShare(std::move(Share)) {}
        TIB_EngineGate* FGate = nullptr;
        // The share of the thread that entered, when this is one of its passes sharing one place;
        // else the pass holds a place of its own. A pass left on another thread (a statement
        // closed by the next user of its connection) still counts down the share it came from,
        // which it keeps alive past its thread.
        std::shared_ptr<TShare> FShare;
        bool FOut = false; // stepped out: the place is given back already
    };

    // Waits for a free place (in arrival order) unless the thread holds a pass already.
    TPass Enter();
    // A place of its own, not shared with the thread's other passes, waited for in arrival order
    // until GiveUpAt; then the caller goes in over the size, so that a holder waiting for the
    // caller's work stalls it that long at most.
    TPass EnterBy(std::chrono::steady_clock::time_point GiveUpAt);
    void SetSize(std::size_t Size);
    std::size_t Size();
    // Passes out and requests waiting, for tests and benchmarks.
    std::size_t Inside();
    std::size_t Waiting();
    // The requests EnterBy let in over the size, their time up, for tests.
    std::size_t GaveUp();

private:
    struct TWaiter {
        std::condition_variable Wake;
        bool Admitted = false;
    };
    // Takes a place, waiting in arrival order while none is free; with GiveUpAt, until then at
    // most, going in over the size after it. FLock held by Guard.
    void TakePlace(std::unique_lock<std::mutex>& Guard, std::optional<std::chrono::steady_clock::time_point> GiveUpAt);
    void Release();
    // Counts a place taken back by a pass that stepped out, over the size if need be.
    void Rejoin();
    // Lets waiters in, in order, while places are free. FLock held.
    void AdmitWaiting();

    std::mutex FLock;
    std::size_t FSize, FInside = 0, FGaveUp = 0;
    std::deque<TWaiter*> FQueue;
};

// The embedded engine's gate; sized to the processors the process may run on until
// SetEmbeddedEngineRequests sets it.
TIB_EngineGate& IBEngineGate();

// The embedded engine's web requests: a request takes a place of its own here before its first
// attachment to an embedded database and keeps it until the request ends, giving it up while it
// waits for another party (TOutsideWait). So as many requests work at once as the engine's gate
// lets statements in, however many connections the host serves, and their statements do not
// queue behind those of many more requests at each step. Sized with IBEngineGate.
TIB_EngineGate& IBRequestGate();

// Takes the calling thread's place in IBRequestGate when it serves a web request and holds none.
void IBTakeRequestPlace();
// How long a web request waits for its place at most before it goes in over the size (1 s).
void IBSetRequestPlaceWait(std::chrono::milliseconds Wait);

// The processors the process may run on (its affinity mask), at least 1.
std::size_t IBUsableProcessors();

} // namespace ombrel
