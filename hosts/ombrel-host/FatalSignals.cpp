/*
 * Prepares one message per fatal signal in a shared table at installation, so that the handler
 * only has to look up its entry, write the text and raise the signal again.
 */
#include "FatalSignals.h"

#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>

namespace ombrel::host {

namespace {

struct TFatalSignal {
    int Number;
    const char* Name;
    // The line, made before any signal can come: the handler only writes it.
    std::string Line;
};

TFatalSignal gSignals[] = {{SIGSEGV, "SIGSEGV (segmentation fault)", {}},
                           {SIGBUS, "SIGBUS (bus error)", {}},
                           {SIGFPE, "SIGFPE (arithmetic error)", {}},
                           {SIGILL, "SIGILL (illegal instruction)", {}},
                           {SIGABRT, "SIGABRT (aborted)", {}}};

void OnFatalSignal(int Number) {
    for (const TFatalSignal& Signal : gSignals)
        if (Signal.Number == Number) {
            const char* Text = Signal.Line.data();
            std::size_t Left = Signal.Line.size();
            while (Left > 0) {
                const ssize_t Written = write(STDERR_FILENO, Text, Left);
                // A short write goes on with the rest; an error or 0 gives up, so a closed
                // standard error cannot keep the process from ending.
                if (Written <= 0)
                    break;
                Text += Written;
                Left -= static_cast<std::size_t>(Written);
            }
        }
    // The handler was reset on entry: the signal now ends the process its default way.
    raise(Number);
}

} // namespace

void WriteLastLineOnFatalSignal(const char* Program) {
    for (TFatalSignal& Signal : gSignals) {
        // Set before sigaction below, so the handler never finds its line empty.
        Signal.Line = std::string("\n") + Program + ": ended by the fatal signal " + Signal.Name + "\n";
        struct sigaction Action;
        std::memset(&Action, 0, sizeof Action);
        Action.sa_handler = OnFatalSignal;
        sigemptyset(&Action.sa_mask);
        // SA_RESETHAND restores the default action on entry; without SA_NODEFER the handler's
        // raise would stay pending until it returned.
        Action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(Signal.Number, &Action, nullptr);
    }
}

} // namespace ombrel::host
