// The debug mode's side of the debug channel: the receiver of the development host's events and
// its two handlers.
#include <ombrel/server/XApp.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/runtime/SystemExt.h>

#include <filesystem>
#include <fstream>

namespace ombrel {

// The handlers are added before the loop starts, so no event can arrive ahead of its handler. The
// receiver is kept only when the loop has started; otherwise it is destroyed on return and the
// member stays as it was.
void TXApp::SetupDebugEventReceiver() {
    auto Receiver = std::make_unique<TDebugEventReceiver>();
    Receiver->AddEventHandler(cDebugEvent_ServerForceDebugBreak(), [this] { ForceDebugBreak(); });
    Receiver->AddEventHandler(cDebugEvent_UpdateSQLMonitorSettings(), [this] { UpdateSQLMonitorSettings(); });
    if (Receiver->StartEventLoop())
        DebugEventReceiver = std::move(Receiver);
}

// Called from both EndRun and the destructor. The reset leaves a null pointer, so a second call
// does nothing.
void TXApp::TerminateDebugEventReceiver() {
    if (DebugEventReceiver)
        DebugEventReceiver->Terminate();
    DebugEventReceiver.reset();
}

void TXApp::ForceDebugBreak() { DebugOut("_PauseDebugger"); }

// Monitor.txt works as a one-time message: its first five lines set the switches in the order of
// Flags, further lines become options, and the file is then deleted. The lines True, False, True,
// False, False, x turn on SQLMonitorEnabled and MonitorHTTPHeadersOnly and pass "x" as the single
// option. Outside debug mode the file is left untouched.
void TXApp::UpdateSQLMonitorSettings() {
    if (GetProperty_ServerMode() != TRunMode::rmDebug)
        return;
    // Runs on the receiver's thread: a file that cannot be read or deleted is logged, and the
    // receiver goes on waiting.
    try {
        std::string FileName = Catalog().GetProperty_RootDirectory() + PathDelim + "Monitor.txt";
        if (!std::filesystem::exists(FileName))
            return;
        std::ifstream In(FileName, std::ios::binary);
        if (!In)
            throw Exception("Cannot read \"" + FileName + "\"");
        std::vector<std::string> Lines;
        for (std::string Line; std::getline(In, Line);) {
            // The file is opened in binary mode, so a line ending in CR LF keeps its CR, and
            // "True" followed by CR would not compare equal to "True".
            if (!Line.empty() && Line.back() == '\r')
                Line.pop_back();
            Lines.push_back(Line);
        }
        // getline ends the loop at the end of the file and on a read error alike; bad() tells the
        // two apart before any switch is changed.
        if (In.bad())
            throw Exception("Cannot read \"" + FileName + "\"");
        In.close();
        std::atomic<bool>* Flags[] = {&SQLMonitorEnabled, &HTTPMonitorEnabled, &MonitorHTTPHeadersOnly,
                                      &SOAPMonitorEnabled, &JSONMonitorEnabled};
        std::vector<std::string> Options;
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            // Case does not matter, and any text other than "True", even an empty line, turns the
            // switch off. Switches beyond the last line of a short file keep their values.
            if (i < std::size(Flags))
                *Flags[i] = AnsiCompareText(Lines[i], "True") == 0;
            else
                Options.push_back(Lines[i]);
        }
        if (!DeleteFile(FileName))
            throw Exception("Cannot delete \"" + FileName + "\"");
        UpdateSQLDBMonitorSettings(SQLMonitorEnabled, Options);
    } catch (const std::exception& E) {
        Logger().Error("Monitor settings not updated: [" + ExceptionClassName(E) + "] " + ExceptionMessage(E));
    }
}

} // namespace ombrel
