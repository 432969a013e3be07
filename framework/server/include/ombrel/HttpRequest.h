// The parsed view of one incoming request: its URL parameters, file and document names and
// request kind (from the URL parameter "cls"), read through the host binding.
#pragma once

#include <ombrel/CatalogData.h>
#include <ombrel/ServerImplementation.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// The kind selects the handler class: RegisterHttpServerClass and HttpServerClass are keyed by it,
// so a new kind needs a registration as well as a value here.
enum TRequestKind : uint8_t {
    rkUnknown = 0, rkForm = 1, rkSoap = 2, rkReport = 3, rkBlob = 4, rkScript = 5, rkResource = 6,
    rkFileUpload = 7, rkFile = 8, rkSoapProxy = 9, rkFileUploadS3 = 10, rkDebugConsole = 11,
    rkTestConnection = 12, rkPage = 13, rkJSON = 14, rkJSONProxy = 15, rkExtForm = 16, rkExtScript = 17,
    rkScriptProxy = 18, rkFormProxy = 19, rkFileUploadProxy = 20
};

// Declared forward only, because HttpServer.h includes this header; including it back would be
// circular.
class THttpServer;

class THttpRequest {
public:
    explicit THttpRequest(THttpServerImplementation& Binding);
    ~THttpRequest();
    THttpRequest(const THttpRequest&) = delete;
    THttpRequest& operator=(const THttpRequest&) = delete;

    TRequestKind RequestKind() const { return fRequestKind; }
    const std::string& UrlFileName() const { return fUrlFileName; }
    const std::string& UrlDocumentName() const { return fUrlDocumentName; }

    TURLParameter* GetURLParameterByName(std::string_view Name) const;
    std::string GetURLParameterValue(std::string_view Name) const;
    // This and the getters below keep no copy here; each call goes to the binding again.
    std::string GetFieldByName(std::string_view Name) { return ServerImplementation.GetFieldByName(Name); }
    std::string GetAsText() { return ServerImplementation.GetAsText(); }
    std::string GetProperty_Url() const { return ServerImplementation.GetProperty_URL(); }
    std::string GetProperty_RequestMethod() const { return ServerImplementation.GetProperty_RequestMethod(); }

    // Null at first, so check before use; the handler in turn refers back to this request.
    THttpServer* HTTPServer = nullptr;
    // Owns the parameters: growing the vector leaves pointers to them valid, removing an entry
    // does not.
    std::vector<std::unique_ptr<TURLParameter>> URLParameters;
    // Bound at construction and never reseated, so the binding must outlive the request.
    THttpServerImplementation& ServerImplementation;

private:
    void ParseURL();

    // Reads as rkUnknown until a kind is assigned.
    TRequestKind fRequestKind = rkUnknown;
    std::string fUrlFileName, fUrlDocumentName;
};

} // namespace ombrel
