// The parsed view of one incoming request: its URL parameters, file and document names and
// request kind (from the URL parameter "cls"), the browser, cookies and server variables,
// read through the host binding.
#pragma once

#include <ombrel/server/Browser.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/server/HttpBinding.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

enum TRequestKind : uint8_t {
    rkUnknown = 0,
    rkForm = 1,
    rkSoap = 2,
    rkReport = 3,
    rkBlob = 4,
    rkScript = 5,
    rkResource = 6,
    rkFileUpload = 7,
    rkFile = 8,
    rkSoapProxy = 9,
    rkFileUploadS3 = 10,
    rkDebugConsole = 11,
    rkTestConnection = 12,
    rkPage = 13,
    rkJSON = 14,
    rkJSONProxy = 15,
    rkExtForm = 16,
    rkExtScript = 17,
    rkScriptProxy = 18,
    rkFormProxy = 19,
    rkFileUploadProxy = 20,
    // The health check a load balancer polls ("health"); served by the application that
    // registers a handler for it.
    rkHealthCheck = 21
};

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
    // Page requests: the catalogued page a clean URL names, else the file name.
    const std::string& UrlPageName() const { return fUrlPageName; }
    // The catalogue's default page for this browser (iPhone or iPod, iPad, mobile, else any).
    std::string GetDefaultPageName() const;

    TURLParameter* GetURLParameterByName(std::string_view Name) const;
    std::string GetURLParameterValue(std::string_view Name) const;
    // The last "tzo" as a number (0 when absent or not a number); the last "thm".
    int32_t GetTimeZoneOffset() const;
    std::string GetThemeName() const;
    // The first "lng" and "loc".
    std::string Language() const { return GetURLParameterValue("lng"); }
    std::string Locale() const { return GetURLParameterValue("loc"); }
    // The query string decoded, and as received.
    std::string GetProperty_Query() const;
    std::string GetProperty_RawQuery() const { return ServerImplementation.GetProperty_QueryString(); }
    bool IsLocalHost();
    // The address of the client: the connection's peer ("REMOTE_ADDR"), or, when the peer is one
    // of ServerSettings().TrustedProxies, the client its X-Forwarded-For names (ClientAddress.h).
    std::string ClientAddress();
    bool GetProperty_Https() { return GetFieldByName("HTTPS") == "on"; }
    // The Host header as sent (server variable "HTTP_HOST"); check it with IsWellFormedHost
    // before writing it anywhere.
    std::string GetProperty_Host() { return GetFieldByName("HTTP_HOST"); }
    // The X-Forwarded-Proto header of a proxy in front ("HTTP_X_FORWARDED_PROTO").
    std::string GetProperty_XForwardedProto() { return GetFieldByName("HTTP_X_FORWARDED_PROTO"); }
    // The catalogue's website domain name.
    std::string GetProperty_WebsiteDomainName() const;
    // The URL with the catalogue's "$domain" and "$servicedomain" markers resolved.
    std::string ResolveURL(std::string_view Url) const;
    // "--" and the boundary of a multipart Content-Type; empty for other bodies.
    std::string GetProperty_BoundaryString();
    // The Cookie header's items ("name=value"), split at ";" on first use.
    const std::vector<std::string>& GetProperty_Cookies();
    std::string CookieByName(std::string_view Name);
    std::string GetFieldByName(std::string_view Name) { return ServerImplementation.GetFieldByName(Name); }
    std::string GetAsText() { return ServerImplementation.GetAsText(); }
    std::string GetBody() { return ServerImplementation.GetBody(); }
    std::string GetProperty_Url() const { return ServerImplementation.GetProperty_URL(); }
    std::string GetProperty_RequestMethod() const { return ServerImplementation.GetProperty_RequestMethod(); }

    THttpServer* HTTPServer = nullptr;
    std::vector<std::unique_ptr<TURLParameter>> URLParameters;
    TBrowser Browser;
    // When the request object was made (for the monitor's elapsed time).
    TDateTime StartTime;
    THttpServerImplementation& ServerImplementation;

private:
    void ParseURL();
    // The page name of a page request; a matching clean URL appends its parameters.
    void ParsePageName();

    TRequestKind fRequestKind = rkUnknown;
    std::string fUrlFileName, fUrlDocumentName, fUrlPageName;
    bool fCookiesRead = false;
    std::vector<std::string> fCookies;
};

} // namespace ombrel
