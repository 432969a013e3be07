// The ISAPI host binding: the request binding over an extension control block.
#pragma once

#include <ombrel/server/HttpBinding.h>
#include <ombrel/server/isapi.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// The binding over an extension control block.
class TISAPIServerImplementation : public THttpServerImplementation {
public:
    explicit TISAPIServerImplementation(EXTENSION_CONTROL_BLOCK* Ecb) : FECB(Ecb) {}

    int32_t GetProperty_StatusCode() const override { return static_cast<int32_t>(FECB->dwHttpStatusCode); }
    void SetProperty_StatusCode(int32_t Value) override { FECB->dwHttpStatusCode = static_cast<uint32_t>(Value); }
    std::string GetProperty_LogData() const override { return FECB->lpszLogData; }
    void SetProperty_LogData(std::string_view Value) override;
    std::string GetProperty_RequestMethod() const override { return Text(FECB->lpszMethod); }
    const char* GetProperty_PathInfo() const override { return FECB->lpszPathInfo; }
    std::string GetProperty_QueryString() const override { return Text(FECB->lpszQueryString); }
    const uint8_t* GetProperty_Buffer() const override { return FECB->lpbData; }
    uint32_t GetProperty_BufferSize() const override { return FECB->cbAvailable; }
    std::string GetProperty_URL() const override;
    bool SendData(const void* Buffer, uint32_t Length) override;
    std::string GetFieldByName(std::string_view Name) override;
    int32_t NativeRequestResult(TRequestResult Result) const override;
    void SendHeaders(const std::string& HeaderText) override;
    bool HandlePlugin(TXAppPlugIn& PlugIn, TRequestResult& Outcome) override;
    bool WantRedirects() const override;
    void DisableBuffering() override;
    // HSE_REQ_IS_CONNECTED; a host that does not know says connected.
    bool ClientGone() override;
    std::string GetAsText() override;
    // What the host handed over and what is read from the client after it, as GetAsText.
    std::string GetBody() override { return GetAsText(); }

private:
    static std::string Text(const char* p) { return p ? p : ""; }
    EXTENSION_CONTROL_BLOCK* FECB;
    bool FBufRead = false;
    std::string_view FBlockBody; // the body when the block carried it whole, else FBuf
    std::string FBuf;
};

} // namespace ombrel
