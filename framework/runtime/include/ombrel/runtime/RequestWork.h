#pragma once
// What a web request holds for its own work while it runs (a place among the requests working in
// the embedded database), and when it gives it up: while its thread waits for another party (an
// HTTP exchange, a supplier's plug-in, another request's work), marked by a TOutsideWait, and
// when the request ends (its TRequestStatementScope). The holder registers its handlers once;
// they run on the request's thread and must not raise. Threads outside a request never call them.

namespace ombrel {

struct TRequestWorkHandlers {
    void (*WaitBegins)() = nullptr; // the thread waits for another party now
    void (*WaitEnds)() = nullptr;   // the wait is over; must not wait itself
    void (*Ended)() = nullptr;      // the request ends
};

// Registers the handlers (process-wide; the last registration holds).
void SetRequestWorkHandlers(const TRequestWorkHandlers& Handlers);

// Whether the calling thread serves a web request now.
bool InWebRequest();

// Runs the Ended handler; the request's outermost scope calls it as the request ends.
void EndRequestWork();

// The calling thread waits for another party while this lives. Nested waits count as one.
class TOutsideWait {
public:
    TOutsideWait();
    ~TOutsideWait();
    TOutsideWait(const TOutsideWait&) = delete;
    TOutsideWait& operator=(const TOutsideWait&) = delete;

private:
    bool FOutermost;
};

} // namespace ombrel
