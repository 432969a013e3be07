#pragma once
// The per-thread context stack: a description and one line per active instrumented
// operation, whose text every EYRQException takes as its context. ContextScope pushes a line
// for the length of a scope; InContext runs an operation under a line and turns what escapes
// it into an EYRQException carrying the context.

#include <atomic>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {

// Tested by instrumented code before it builds a context line; set by InitializeContextStack.
extern std::atomic<bool> gvContextStackEnabled;

// One thread's context state (ContextStack.cpp).
struct TThreadContext;

// Dispatches to the calling thread's context state; it holds no state of its own.
class TContextStack {
public:
    // Creates the thread's lines if it has none, counts one more initialisation and sets the
    // description (a nested call replaces it and keeps the lines).
    void Initialize(std::string_view ContextDescription);
    // Counts one initialisation less; at zero clears the description and the lines.
    void Finalize();
    bool IsInitialized() const;
    // Appends a line when the thread's stack is initialised.
    void Push(std::string_view AText);
    void Push(std::string_view AText, std::initializer_list<FormatArg> Args);
    // Removes the last line when there is one; an unbalanced Pop is harmless.
    void Pop();
    // The description and CR LF, each line indented by its depth with CR LF, then AText
    // indented by the line count (no line end) when AText is not empty.
    std::string AsString(std::string_view AText = {}) const;
};

// The process-wide instance.
TContextStack& ContextStack();

// Start-up and shut-down of the context stack: enable and disable instrumentation.
void InitializeContextStack();
void FinalizeContextStack();

// A string argument of a context line: its first 256 characters.
std::string_view ContextArg(std::string_view Value);

// Pushes a context line (only when instrumentation is enabled) and pops it on every exit.
class ContextScope {
public:
    explicit ContextScope(std::string_view Line);
    ContextScope(std::string_view Fmt, std::initializer_list<FormatArg> Args);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    // The thread's context the line was pushed on (popped from it again without a look-up), or
    // null when none was pushed.
    TThreadContext* FContext = nullptr;
};

// Runs Body under the context line Line; an exception leaving Body leaves as an EYRQException
// (HandleContextException) while the line is still on the stack.
template <class Body>
decltype(auto) InContext(std::string_view Line, Body&& B) {
    ContextScope Scope(Line);
    try {
        return std::forward<Body>(B)();
    } catch (...) {
        HandleContextException();
    }
}

template <class Body>
decltype(auto) InContext(std::string_view Fmt, std::initializer_list<FormatArg> Args, Body&& B) {
    ContextScope Scope(Fmt, Args);
    try {
        return std::forward<Body>(B)();
    } catch (...) {
        HandleContextException();
    }
}

} // namespace ombrel
