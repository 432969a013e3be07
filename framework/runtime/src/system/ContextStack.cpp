// The per-thread context stack and its scope guard.

#include <ombrel/runtime/ContextStack.h>

#include <vector>

namespace ombrel {

std::atomic<bool> gvContextStackEnabled{false};

// The calling thread's context: description, lines, initialisation count. The lines from Depth on
// are not in use; they keep their room for the next lines pushed.
struct TThreadContext {
    std::string Description;
    std::vector<std::string> Lines;
    std::size_t Depth = 0;
    int Count = 0;
};

namespace {

constexpr std::size_t MaxContextArgLength = 256;
// Lines a thread keeps between requests, each with its text's room: a request's few lines reuse
// them, and only what a deep one grew is given back.
constexpr std::size_t KeptLineRoom = 16;

TThreadContext& Current() {
    thread_local TThreadContext Context;
    return Context;
}

// Appends to C the line Fill writes into a string, the room of a line popped before when there is
// one; a Fill that raises pushes nothing.
template <class TFill>
void PushOn(TThreadContext& C, TFill&& Fill) {
    if (C.Depth == C.Lines.size())
        C.Lines.emplace_back();
    Fill(C.Lines[C.Depth]);
    ++C.Depth;
}

// Removes C's last line when there is one; an unbalanced pop is harmless.
void PopOn(TThreadContext& C) {
    if (C.Count > 0 && C.Depth > 0)
        --C.Depth;
}

auto Plain(std::string_view AText) {
    return [AText](std::string& Line) { Line.assign(AText); };
}

auto Formatted(std::string_view Fmt, std::initializer_list<FormatArg> Args) {
    return [Fmt, Args](std::string& Line) { FormatTo(Line, Fmt, FormatArgs(Args.begin(), Args.size())); };
}

// n groups of four blanks and "|____"; four more blanks for n = 0.
void AppendIndent(std::string& Out, std::size_t N) {
    if (N == 0) {
        Out.append(8, ' ');
        return;
    }
    Out.append(4 * N, ' ');
    Out.append("|____");
}

} // namespace

void TContextStack::Initialize(std::string_view ContextDescription) {
    TThreadContext& C = Current();
    ++C.Count;
    C.Description = ContextDescription;
}

void TContextStack::Finalize() {
    TThreadContext& C = Current();
    if (C.Count == 0)
        return;
    if (--C.Count == 0) {
        C.Description.clear();
        C.Depth = 0;
        if (C.Lines.size() > KeptLineRoom) {
            C.Lines.resize(KeptLineRoom);
            C.Lines.shrink_to_fit();
        }
    }
}

bool TContextStack::IsInitialized() const { return Current().Count > 0; }

void TContextStack::Push(std::string_view AText) {
    TThreadContext& C = Current();
    if (C.Count > 0)
        PushOn(C, Plain(AText));
}

void TContextStack::Push(std::string_view AText, std::initializer_list<FormatArg> Args) {
    TThreadContext& C = Current();
    if (C.Count > 0)
        PushOn(C, Formatted(AText, Args));
}

void TContextStack::Pop() { PopOn(Current()); }

std::string TContextStack::AsString(std::string_view AText) const {
    const TThreadContext& C = Current();
    std::string Out = C.Description;
    Out.append("\r\n");
    if (C.Count == 0)
        return Out;
    for (std::size_t I = 0; I < C.Depth; ++I) {
        AppendIndent(Out, I + 1);
        Out.append(C.Lines[I]);
        Out.append("\r\n");
    }
    if (!AText.empty()) {
        AppendIndent(Out, C.Depth);
        Out.append(AText);
    }
    return Out;
}

TContextStack& ContextStack() {
    static TContextStack Instance;
    return Instance;
}

void InitializeContextStack() { gvContextStackEnabled = true; }

void FinalizeContextStack() { gvContextStackEnabled = false; }

std::string_view ContextArg(std::string_view Value) {
    if (Value.size() <= MaxContextArgLength)
        return Value;
    // Count characters, not bytes: never cut a UTF-8 sequence in two.
    std::size_t Chars = 0;
    for (std::size_t I = 0; I < Value.size(); ++I) {
        if ((static_cast<unsigned char>(Value[I]) & 0xC0) != 0x80 && Chars++ == MaxContextArgLength)
            return Value.substr(0, I);
    }
    return Value;
}

namespace {

// Pushes the line Fill writes when instrumentation is on and the thread's stack is initialised,
// looking the thread's context up once; the context pushed on, or null.
template <class TFill>
TThreadContext* PushScopeLine(TFill&& Fill) {
    if (!gvContextStackEnabled)
        return nullptr;
    TThreadContext& C = Current();
    if (C.Count == 0)
        return nullptr;
    PushOn(C, Fill);
    return &C;
}

} // namespace

ContextScope::ContextScope(std::string_view Line) : FContext(PushScopeLine(Plain(Line))) {}

ContextScope::ContextScope(std::string_view Fmt, std::initializer_list<FormatArg> Args)
    : FContext(PushScopeLine(Formatted(Fmt, Args))) {}

ContextScope::~ContextScope() {
    if (FContext)
        PopOn(*FContext);
}

} // namespace ombrel
