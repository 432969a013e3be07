#pragma once
// Root of the framework's exception classes: a message and a class name, as every handler
// that logs or wraps an exception reads them. Conversion and abort errors of the runtime
// facade derive from it; the framework's coded exceptions build on it too.
// Threads and ownership: an exception owns its message; it is a value that any thread may throw,
// copy and read, and one thread at a time may change (SetMessage).

#include <exception>
#include <string>

namespace ombrel {

class Exception : public std::exception {
public:
    explicit Exception(std::string Message) : FMessage(std::move(Message)) {}

    const std::string& Message() const noexcept { return FMessage; }
    void SetMessage(std::string Message) { FMessage = std::move(Message); }
    virtual const char* ClassName() const noexcept { return "Exception"; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// A text that does not convert to the value asked for, or an impossible date or time.
class EConvertError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EConvertError"; }
};

// The silent abort: ends an operation without an error report.
class EAbort : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EAbort"; }
};

// An operation a class declares but does not fill in was called ("Abstract Error").
class EAbstractError : public Exception {
public:
    EAbstractError() : Exception("Abstract Error") {}
    const char* ClassName() const noexcept override { return "EAbstractError"; }
};

// Raises the abstract-call error.
[[noreturn]] void AbstractError();

// Raises the silent abort exception.
[[noreturn]] void Abort();

} // namespace ombrel
