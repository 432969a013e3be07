#pragma once
// The process's root logger: log events, appenders that render them through a pattern, the
// manager that owns the appenders, and the logger that passes each event to every appender
// whose threshold it reaches.
// Threads: any thread may log, each event reaching the appenders under the logger's lock (so the
// lines of two threads never mix), with the appender list under a lock of its own and the level
// atomic; InitializeLog and FinalizeLog run on the loading thread while no other thread logs.
// Ownership: the root logger (made once by Logger()) owns its appender manager, which shares each
// appender with whoever holds it, and lives until FinalizeLog.

#include <atomic>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {

// Five-character display names of the levels, in level order.
extern const char* const cLogLevelNames[8];

struct TExceptionInfo {
    std::string ExceptionMessage;
    std::string ExceptionClass;
};

// One event: level, time (UTC and local), the logging class, the message and the exception.
class TLogEvent {
public:
    TLogEvent(TLogLevel ALevel, std::string AMessage);
    // ExceptionMessage is E's message, CR LF and the context: E's own when it is an
    // EYRQException, the thread's current one otherwise.
    TLogEvent(TLogLevel ALevel, const std::exception& E);

    TDateTime StartTime() const { return FStartTime; }
    TDateTime StartTimeLocal() const { return FStartTimeLocal; }
    // Sets the UTC time and the local time by the time-zone bias of now.
    void SetStartTime(TDateTime Value);

    TLogLevel Level;
    std::string EventClass;
    std::string Message;
    TExceptionInfo Exception;

private:
    TDateTime FStartTime = 0;
    TDateTime FStartTimeLocal = 0;
};

// A destination of events with its own threshold.
class TLogAppender {
public:
    TLogAppender(std::string AName, TLogLevel ALogLevel) : FName(std::move(AName)), FLogLevel(ALogLevel) {}
    virtual ~TLogAppender() = default;

    const std::string& Name() const { return FName; }
    TLogLevel LogLevel() const { return FLogLevel; }
    void SetLogLevel(TLogLevel Value) { FLogLevel = Value; }
    virtual const char* ClassName() const noexcept { return "TLogAppender"; }

    virtual void AppendEvent(const TLogEvent& AEvent) = 0;

private:
    std::string FName;
    std::atomic<TLogLevel> FLogLevel;
};

// An appender that renders events through a pattern of placeholders: {date} {time} (UTC),
// {ldate} {ltime} (local), {level} {process} {thread} {message} {exception} {application}
// {class}, each replaced at its first occurrence only, and {n} (CR LF) everywhere. The
// result is a format string: a literal per-cent sign is written twice.
class TLogAppenderPattern : public TLogAppender {
public:
    TLogAppenderPattern(std::string AName, TLogLevel ALogLevel, std::string_view APattern);

    const std::string& ApplicationName() const { return FApplicationName; }
    const std::string& PaternString() const { return FPatternString; }
    const char* ClassName() const noexcept override { return "TLogAppenderPattern"; }

    virtual void SetPatternString(std::string_view APatternStr);
    virtual std::string GetEventString(const TLogEvent& AEvent) const;

private:
    std::string FApplicationName;
    std::string FPatternString;
    std::string FFormatString;
    // Which of the eleven placeholders the pattern holds: the others are not rendered.
    bool FUses[11] = {};
};

// Owns the registered appenders. An appender handed out stays alive while its holder uses it,
// even when it is unregistered meanwhile.
class TLogAppenderManager {
public:
    void RegisterAppender(std::shared_ptr<TLogAppender> AAppender);
    // Removes the appender of that name (any case) and hands it back; null when there is none.
    std::shared_ptr<TLogAppender> UnRegisterAppender(std::string_view AName);
    // The first appender whose name equals AName without regard to case, or null.
    std::shared_ptr<TLogAppender> GetAppenderByName(std::string_view AName) const;
    std::int32_t Count() const;
    // Raises Exception "Index error: _TLogAppenderList.GetItems(<index>)" outside the list.
    std::shared_ptr<TLogAppender> GetAppenderByIndex(std::int32_t AIndex) const;

private:
    mutable std::mutex FCS;
    std::vector<std::shared_ptr<TLogAppender>> FAppenderList;
};

class TLogger {
public:
    TLogAppenderManager& Appenders() { return FAppenders; }
    TLogLevel LogLevel() const { return FLogLevel; }
    void SetLogLevel(TLogLevel Value) { FLogLevel = Value; }

    // Logs a non-empty message at or above the logger's level.
    void DoLog(TLogLevel ALogLevel, std::string_view AMessage, std::string_view AClass = {});
    // Logs the exception (the message may be empty) at or above the logger's level.
    void DoLog(TLogLevel ALogLevel, std::string_view AMessage, const std::exception& E, std::string_view AClass = {});
    // Passes the event to every appender whose threshold it reaches, under the logger's lock;
    // an appender's failure loses the event for that appender only.
    void DoLog(const TLogEvent& AEvent);

    void Fatal(std::string_view AMessage, std::string_view AClass = {}) { DoLog(llFatal, AMessage, AClass); }
    void Error(std::string_view AMessage, std::string_view AClass = {}) { DoLog(llError, AMessage, AClass); }
    void Warn(std::string_view AMessage, std::string_view AClass = {}) { DoLog(llWarn, AMessage, AClass); }
    void Info(std::string_view AMessage, std::string_view AClass = {}) { DoLog(llInfo, AMessage, AClass); }
    void Debug(std::string_view AMessage, std::string_view AClass = {}) { DoLog(llDebug, AMessage, AClass); }
    void Trace(std::string_view AMessage, std::string_view AClass = {}) { DoLog(llTrace, AMessage, AClass); }

    void Fatal(std::string_view AMessage, std::initializer_list<FormatArg> AData, std::string_view AClass = {}) {
        DoLogFormatted(llFatal, AMessage, AData, AClass);
    }
    void Error(std::string_view AMessage, std::initializer_list<FormatArg> AData, std::string_view AClass = {}) {
        DoLogFormatted(llError, AMessage, AData, AClass);
    }
    void Warn(std::string_view AMessage, std::initializer_list<FormatArg> AData, std::string_view AClass = {}) {
        DoLogFormatted(llWarn, AMessage, AData, AClass);
    }
    void Debug(std::string_view AMessage, std::initializer_list<FormatArg> AData, std::string_view AClass = {}) {
        DoLogFormatted(llDebug, AMessage, AData, AClass);
    }
    void Trace(std::string_view AMessage, std::initializer_list<FormatArg> AData, std::string_view AClass = {}) {
        DoLogFormatted(llTrace, AMessage, AData, AClass);
    }

    void Error(const std::exception& AException, std::string_view ADetailMessage = {}, std::string_view AClass = {}) {
        DoLog(llError, ADetailMessage, AException, AClass);
    }

private:
    void DoLogFormatted(TLogLevel ALogLevel, std::string_view AMessage, std::initializer_list<FormatArg> AData,
                        std::string_view AClass);

    std::mutex FCS;
    TLogAppenderManager FAppenders;
    std::atomic<TLogLevel> FLogLevel{llAll};
};

// Text that came with a request, made fit for one log line: CR, LF and tab become "\r", "\n"
// and "\t", every other control character (and DEL) "\xHH", so the text cannot begin a
// line of its own.
std::string EscapeLogText(std::string_view Text);

// The root logger; made on first use when InitializeLog has not run.
TLogger& Logger();

// Start-up: the root logger at llDebug with the file appender "YarquenLogFile" (llAll,
// "{ltime}: {level} {message} {exception}") and the debug appender "YarquenDebugOut" (llAll,
// "{level} {message} {exception}").
void InitializeLog();
// Shut-down: the debug appender, then the file appender, then the root logger go.
void FinalizeLog();

} // namespace ombrel
