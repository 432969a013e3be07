// A fake extension control block: server variables and a body to hand out, and a record of
// what the extension sends back.
#pragma once

#include <ombrel/server/isapi.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <string>

namespace ombrel::testing {

struct TFakeEcb {
    EXTENSION_CONTROL_BLOCK Ecb{};
    std::string Method = "GET", Path = "/", Query;
    std::string Url; // the variable "URL"; empty: Path
    std::map<std::string, std::string> Variables;
    std::string Body;
    std::size_t Preload = 0;        // bytes of Body given with the block
    std::size_t ReadStep = 1000;    // bytes per ReadClient at most
    bool UnknownLength = false;     // the block says HSE_UNKNOWN_LENGTH, as for a chunked body
    bool BreakAfterPreload = false; // ReadClient fails, as when the client goes away
    std::size_t BodyPos = 0;
    int ReadCalls = 0;
    // What came back.
    std::string Status, Headers, Output;
    int HeaderCalls = 0;
    bool Flushed = false;

    TFakeEcb() { Refresh(); }

    // A POST of Body to APath?AQuery, all of it given with the block, and the block refreshed.
    EXTENSION_CONTROL_BLOCK* Post(std::string APath, std::string AQuery, std::string ABody) {
        Method = "POST";
        Path = std::move(APath);
        Query = std::move(AQuery);
        Body = std::move(ABody);
        Preload = Body.size();
        Variables["CONTENT_LENGTH"] = std::to_string(Body.size());
        return Refresh();
    }

    // Points the block at the current fields (call after changing them).
    EXTENSION_CONTROL_BLOCK* Refresh() {
        Ecb.cbSize = sizeof Ecb;
        Ecb.ConnID = this;
        Ecb.dwHttpStatusCode = 200;
        Ecb.lpszMethod = Method.c_str();
        Ecb.lpszPathInfo = Path.c_str();
        Ecb.lpszQueryString = Query.c_str();
        Ecb.cbTotalBytes = UnknownLength ? HSE_UNKNOWN_LENGTH : static_cast<uint32_t>(Body.size());
        Ecb.cbAvailable = static_cast<uint32_t>(std::min(Preload, Body.size()));
        Ecb.lpbData = Body.empty() ? nullptr : reinterpret_cast<const uint8_t*>(Body.data());
        BodyPos = Ecb.cbAvailable;
        Variables["URL"] = Url.empty() ? Path : Url;
        Ecb.GetServerVariable = [](HCONN c, const char* Name, void* Buffer, uint32_t* Size) -> ISAPI_BOOL {
            auto& f = *static_cast<TFakeEcb*>(c);
            auto Found = f.Variables.find(Name);
            if (Found == f.Variables.end())
                return false;
            if (*Size < Found->second.size() + 1) {
                *Size = static_cast<uint32_t>(Found->second.size() + 1);
                return false;
            }
            std::memcpy(Buffer, Found->second.c_str(), Found->second.size() + 1);
            *Size = static_cast<uint32_t>(Found->second.size() + 1);
            return true;
        };
        Ecb.ReadClient = [](HCONN c, void* Buffer, uint32_t* Size) -> ISAPI_BOOL {
            auto& f = *static_cast<TFakeEcb*>(c);
            ++f.ReadCalls;
            if (f.BreakAfterPreload)
                return false;
            std::size_t n = std::min({static_cast<std::size_t>(*Size), f.ReadStep, f.Body.size() - f.BodyPos});
            std::memcpy(Buffer, f.Body.data() + f.BodyPos, n);
            f.BodyPos += n;
            *Size = static_cast<uint32_t>(n);
            return true;
        };
        Ecb.WriteClient = [](HCONN c, const void* Buffer, uint32_t* Bytes, uint32_t) -> ISAPI_BOOL {
            static_cast<TFakeEcb*>(c)->Output.append(static_cast<const char*>(Buffer), *Bytes);
            return true;
        };
        Ecb.ServerSupportFunction = [](HCONN c, uint32_t Request, void* Buffer, uint32_t*, void* Extra) -> ISAPI_BOOL {
            auto& f = *static_cast<TFakeEcb*>(c);
            if (Request == HSE_REQ_SEND_RESPONSE_HEADER) {
                ++f.HeaderCalls;
                f.Status = static_cast<const char*>(Buffer);
                f.Headers = Extra ? static_cast<const char*>(Extra) : "";
                return true;
            }
            if (Request == HSE_REQ_SET_FLUSH_FLAG) {
                f.Flushed = Buffer != nullptr;
                return true;
            }
            return false;
        };
        return &Ecb;
    }
};

// What one request through the fake block answered, with header lookup by name.
struct TServed {
    std::string Status, Headers, Body;
    // The value of the first header of that name, or "<none>".
    std::string Header(const std::string& Name) const {
        auto At = Headers.find(Name + ": ");
        if (At == std::string::npos)
            return "<none>";
        At += Name.size() + 2;
        return Headers.substr(At, Headers.find("\r\n", At) - At);
    }
};

} // namespace ombrel::testing
