// The host binding of one request: the framework's uniform view of what the web host passes
// (server variables, body, status, headers, output). The request, the response and the
// dispatch talk only to this abstract binding; the host bindings (hosting) implement it.
#pragma once

#include <ombrel/runtime/Exception.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TXAppPlugIn;

// A request whose body is larger than its kind may submit.
class ERequestTooLarge : public Exception {
public:
    ERequestTooLarge() : Exception("Http Error 413 - Request too large") {}
    const char* ClassName() const noexcept override { return "ERequestTooLarge"; }
};

// The outcome of one request as the application sees it.
enum TRequestResult : uint8_t { rrUnknown = 0, rrOK = 1, rrDone = 2, rrError = 3 };

class THttpServerImplementation {
public:
    virtual ~THttpServerImplementation() = default;

    virtual int32_t GetProperty_StatusCode() const = 0;
    virtual void SetProperty_StatusCode(int32_t Value) = 0;
    virtual std::string GetProperty_LogData() const = 0;
    virtual void SetProperty_LogData(std::string_view Value) = 0;
    virtual std::string GetProperty_RequestMethod() const = 0;
    // May be null.
    virtual const char* GetProperty_PathInfo() const = 0;
    virtual std::string GetProperty_QueryString() const = 0;
    virtual const uint8_t* GetProperty_Buffer() const = 0;
    virtual uint32_t GetProperty_BufferSize() const = 0;
    virtual std::string GetProperty_URL() const = 0;
    virtual bool SendData(const void* Buffer, uint32_t Length) = 0;
    // A server variable by its CGI name; empty when absent.
    virtual std::string GetFieldByName(std::string_view Name) = 0;
    virtual int32_t NativeRequestResult(TRequestResult Result) const = 0;
    // The status line and the header lines ("Name: value", without CR or LF), joined by CR LF.
    virtual void SendHeaders(const std::string& HeaderText) = 0;
    virtual bool WantRedirects() const = 0;
    virtual void DisableBuffering() {}
    // Whether the client closed its connection while the request runs; asked from another thread
    // (the statement watch) while the request's thread waits for the database.
    virtual bool ClientGone() { return false; }
    // Hands the whole request to a hosted framework application; false when this binding
    // cannot (or the application has no entry point). Outcome and NativeResult are set there.
    virtual bool HandlePlugin(TXAppPlugIn&, TRequestResult&) { return false; }
    // The whole request body as one text: the available bytes up to the first NUL. Raises
    // ERequestTooLarge when the body reaches BodyLimit.
    virtual std::string GetAsText();
    // The whole request body as bytes, NULs included (uploaded files); the same limit.
    virtual std::string GetBody();

    // The status line text of the status code ("404 Not Found"), with " " + Ext when Ext is set;
    // a code outside the table gives "200 OK".
    std::string GetStatusString(std::string_view Ext = {}) const;

    int32_t NativeResult = 0;
    // The size at which a body is refused while it is read; -1: no limit.
    int64_t BodyLimit = -1;
};

} // namespace ombrel
