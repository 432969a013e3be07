#pragma once
// The framework's coded exceptions: the log level they carry, the server-side exception with
// its context snapshot and user message, the client exception, the RaiseError family every
// part of the framework raises them with, and HandleContextException, which turns any foreign
// exception leaving an instrumented operation into a server-side one.

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/Format.h>

namespace ombrel {

// Severity of a logged event; higher is more severe. llAll lets everything through a
// threshold, llOff nothing.
enum TLogLevel : std::uint8_t {
    llAll = 0,
    llTrace = 1,
    llDebug = 2,
    llInfo = 3,
    llWarn = 4,
    llError = 5,
    llFatal = 6,
    llOff = 7,
};

// An exception with an integer error code.
class EExceptionWithCode : public Exception {
public:
    EExceptionWithCode(std::string Msg, std::int32_t AErrorCode) : Exception(std::move(Msg)), FErrorCode(AErrorCode) {}

    std::int32_t ErrorCode() const noexcept { return FErrorCode; }
    const char* ClassName() const noexcept override { return "EExceptionWithCode"; }

private:
    std::int32_t FErrorCode;
};

// The server-side exception: a message for the log, a message for the caller of a web method,
// the level handlers log it at, and the raising thread's context text taken at construction.
class EYRQException : public EExceptionWithCode {
public:
    // An empty Msg makes AUserMessage the message.
    EYRQException(std::string Msg, std::string AUserMessage, std::int32_t AErrorCode, TLogLevel ALogLevel);

    const std::string& Context() const noexcept { return FContext; }
    const std::string& UserMessage() const noexcept { return FUserMessage; }
    TLogLevel LogLevel() const noexcept { return FLogLevel; }
    const char* ClassName() const noexcept override { return "EYRQException"; }

private:
    std::string FContext;
    std::string FUserMessage;
    TLogLevel FLogLevel;
};

// A failure whose text goes to the client unchanged (refused sessions and the like); it takes
// no context snapshot.
class EYRQClientException : public EExceptionWithCode {
public:
    EYRQClientException(std::string Msg, std::int32_t AErrorCode, TLogLevel ALogLevel)
        : EExceptionWithCode(std::move(Msg), AErrorCode), FLogLevel(ALogLevel) {}

    TLogLevel LogLevel() const noexcept { return FLogLevel; }
    const char* ClassName() const noexcept override { return "EYRQClientException"; }

private:
    TLogLevel FLogLevel;
};

// An input/output failure with the operating system's error code.
class EInOutError : public Exception {
public:
    EInOutError(std::string Msg, int AErrorCode) : Exception(std::move(Msg)), FErrorCode(AErrorCode) {}

    int ErrorCode() const noexcept { return FErrorCode; }
    const char* ClassName() const noexcept override { return "EInOutError"; }

private:
    int FErrorCode;
};

// The class name of any exception object: the framework's own name for classes of the
// exception root, the demangled C++ type name for every other.
std::string ExceptionClassName(const std::exception& E);

// The message of any exception object.
std::string ExceptionMessage(const std::exception& E);

// Raising: each raises an EYRQException and never returns.
[[noreturn]] void RaiseError(std::string_view Msg, std::int32_t ErrorCode = 0, TLogLevel LogLevel = llError);
[[noreturn]] void RaiseError(std::string_view Msg, FormatArgs Args, std::int32_t ErrorCode = 0,
                             TLogLevel LogLevel = llError);
[[noreturn]] void RaiseError(std::string_view Msg, std::initializer_list<FormatArg> Args, std::int32_t ErrorCode = 0,
                             TLogLevel LogLevel = llError);
[[noreturn]] void RaiseError(std::string_view UserMessage, std::string_view Msg, FormatArgs Args,
                             std::int32_t ErrorCode = 0, TLogLevel LogLevel = llError);
[[noreturn]] void RaiseError(std::string_view UserMessage, std::string_view Msg, std::initializer_list<FormatArg> Args,
                             std::int32_t ErrorCode = 0, TLogLevel LogLevel = llError);
[[noreturn]] void RaiseError(std::string_view UserMessage, std::string_view Msg, std::int32_t ErrorCode = 0,
                             TLogLevel LogLevel = llError);
// Wrapping: an EYRQException keeps its message and appends its user message to UserMessage;
// any other exception becomes "<class name> - <message>".
[[noreturn]] void RaiseError(std::string_view UserMessage, const std::exception& E, std::int32_t ErrorCode = 0,
                             TLogLevel LogLevel = llError);
[[noreturn]] void RaiseError(const std::exception& E, std::int32_t ErrorCode = 0, TLogLevel LogLevel = llError);

// Raises an EYRQClientException with AText.
[[noreturn]] void RaiseClientError(std::string_view AText, std::int32_t ErrorCode = 0, TLogLevel LogLevel = llError);

// The one call of an instrumented operation's exception handler. E is the exception to handle;
// a null pointer means the exception being handled now. EYRQException and EYRQClientException
// (and classes derived from them) are raised again unchanged; every other exception is wrapped
// with error code 0 and llError.
[[noreturn]] void HandleContextException(std::exception_ptr E = nullptr);

} // namespace ombrel
