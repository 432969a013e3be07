#pragma once
// The two appenders of the root logger (the daily log file and the development host) and the
// log folder's housekeeping.

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Log.h>

namespace ombrel {

// Sends each rendered event to the development host (DebugOut).
class TYarquenDebugAppender : public TLogAppenderPattern {
public:
    using TLogAppenderPattern::TLogAppenderPattern;
    const char* ClassName() const noexcept override { return "TYarquenDebugAppender"; }
    void AppendEvent(const TLogEvent& AEvent) override;
};

// Appends each rendered event and CR LF to the application's daily log file with one write
// on a file opened for appending, so processes sharing the file never interleave within an
// event. The file stays open until the event's date names another one. A failure raises
// EInOutError.
class TYarquenLogFileAppender : public TLogAppenderPattern {
public:
    using TLogAppenderPattern::TLogAppenderPattern;
    ~TYarquenLogFileAppender() override;
    const char* ClassName() const noexcept override { return "TYarquenLogFileAppender"; }
    void AppendEvent(const TLogEvent& AEvent) override;
    // The log file of today (local date).
    virtual std::string GetLogFileName();
    // The log folder, the application name, "_", the local date as yyyy-mm-dd, ".log"; the
    // log folder is created (one level) when missing.
    std::string GetLogFileNameFor(TDateTime LocalTime);

private:
    // The open log file of the date last written; -1 before the first event.
    std::mutex FFileLock;
    std::string FOpenName;
    int FFile = -1;
};

// The application's log folder, ending with a path separator.
std::string GetLogFilesPath();

// Deletes the "*.log" files of the log folder last written more than 30 days before now.
void RemoveOldLogFiles();
void RemoveOldLogFiles(std::chrono::system_clock::time_point Now);

// Logs S at llInfo when the application runs; with ShutdownXAppNow ends the process at once
// with exit code 0 instead.
void WriteToXAppLog(std::string_view S, bool ShutdownXAppNow = false);

} // namespace ombrel
