// The binding over Apache 2's request record. Apache's functions are looked up by their plain
// names in the running process on first use, so the library links and loads without Apache.
#pragma once

#include <ombrel/server/ServerImplementation.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct request_rec;

namespace ombrel {

class TApache2ServerImplementation : public THttpServerImplementation {
public:
    // Binds Apache's functions when not yet bound (raises when one is missing), then sets the
    // response content type to "text/html".
    explicit TApache2ServerImplementation(request_rec* Req);

    int32_t GetProperty_StatusCode() const override;
    void SetProperty_StatusCode(int32_t Value) override;
    std::string GetProperty_LogData() const override { return FLogData; }
    void SetProperty_LogData(std::string_view Value) override { FLogData = Value; }
    std::string GetProperty_RequestMethod() const override;
    const char* GetProperty_PathInfo() const override;
    std::string GetProperty_QueryString() const override;
    // Read the body on first use, de-chunked; ERequestTooLarge once it reaches BodyLimit.
    const uint8_t* GetProperty_Buffer() const override;
    uint32_t GetProperty_BufferSize() const override;
    std::string GetProperty_URL() const override;
    bool SendData(const void* Buffer, uint32_t Length) override;
    // Names beginning with HTTP_ come from the incoming headers, then the server's variables;
    // every other name from the server's variables only, so a client cannot set them.
    std::string GetFieldByName(std::string_view Name) override;
    int32_t NativeRequestResult(TRequestResult Result) const override;
    void SendHeaders(const std::string& HeaderText) override;
    bool WantRedirects() const override { return true; }
    // A look at the client's socket (Apache's connection socket) that takes nothing from it.
    bool ClientGone() override;

private:
    void ReadBody() const;
    std::string Variable(const char* Name) const;

    request_rec* FReq;
    mutable std::vector<uint8_t> FData;
    std::string FLogData;
    // -1 while the body is unread, else the bytes read plus one for the closing NUL, 0 without body.
    mutable int32_t FAvailableData = -1;
};

// Looks Apache's functions up in the running process (once; a failed look-up is tried again
// on the next request). Raises "No address defined for <name>" when one is missing.
void BindApacheFunctions();
bool ApacheCallbacksOK();

// The incoming header that holds a CGI variable ("HTTP_ACCEPT" -> "Accept"); other names unchanged.
std::string ApacheHeaderName(std::string_view CGIName);

} // namespace ombrel
