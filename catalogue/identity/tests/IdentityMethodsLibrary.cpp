// A library for the end-to-end tests of the identity web methods and the page header: the
// server core with the identity module, its service address and identity limits from the
// LocalOrrin.ini beside the test root, and a page handler that writes a page head through the
// registered header procedures. The page "relay" is the load scripts' floor of the identity
// client's calls: the bare hop, its posted body sent to the identity service as it is and the
// reply answered as it is. The environment variables OMBREL_TEST_SUBDOMAIN_NAME and
// OMBREL_TEST_COOKIE_SUBDOMAIN set the two domain settings, OMBREL_TEST_ADMINISTRATOR_ACCOUNT the
// administrators' organisation and OMBREL_TEST_SELF_REGISTRATION ("true") self-registration.
#include "LibraryModules.h"

#include <ombrel/server/HttpClient.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/identity/ISAccessRules.h>
#include <ombrel/identity/ISLoginCookies.h>
#include <ombrel/identity/IdentityModule.h>
#include <ombrel/server/XApp.h>
#include <ombrel/data/_Config.h>
#include <ombrel/identity/_yrq_ISRemoteClient.h>

#include <cstdlib>

namespace {

using namespace ombrel;

class THeadPageServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    const char* ClassName() const override { return "THeadPageServer"; }
    void Execute() override {
        Response.ContentType = "text/html";
        Response.Content = "<html><head>\r";
        CallRegisteredPrintHTMLHeaderProcs(Response);
        Response.Content += "</head><body></body></html>";
    }
};

// The identity service's address, read once at start.
std::string& RelayURL() {
    static std::string URL;
    return URL;
}

class TRelayPageServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    const char* ClassName() const override { return "TRelayPageServer"; }
    void Execute() override {
        const THttpReply Reply = HttpSendRequest(
            "POST", RelayURL(),
            {"Content-Type: text/xml; charset=utf-8", "SOAPAction: " + Request.GetFieldByName("HTTP_SOAPACTION")},
            Request.GetBody());
        Response.StatusCode = Reply.Code;
        Response.ContentType = "text/xml";
        Response.Content = Reply.Body;
    }
};

void StartTestPage() {
    RegisterHttpServerClass(rkPage, [](THttpRequest& q, THttpResponse& r) -> std::unique_ptr<THttpServer> {
        if (q.UrlFileName() == "relay")
            return std::make_unique<TRelayPageServer>(q, r);
        return std::make_unique<THeadPageServer>(q, r);
    });
    if (const char* Name = std::getenv("OMBREL_TEST_SUBDOMAIN_NAME"))
        cSubdomainName = Name;
    if (const char* Name = std::getenv("OMBREL_TEST_COOKIE_SUBDOMAIN"))
        cCookieSubDomain = Name;
    if (const char* Account = std::getenv("OMBREL_TEST_ADMINISTRATOR_ACCOUNT"))
        cAdministratorAccountID = Account;
    if (const char* Open = std::getenv("OMBREL_TEST_SELF_REGISTRATION"))
        cSelfRegistration = std::string_view(Open) == "true";
    XApp().OnStart = [](TXApp&) {
        RelayURL() = IdentityServiceURL();
        SetIdentityServiceURL(RelayURL());
        // The identity limits of LocalOrrin.ini, as the service's start-up reads them.
        TIdentityServiceLimits Limits;
        Limits.ConnectTimeout = ServicesMilliseconds("IdentityConnectTimeout", Limits.ConnectTimeout);
        Limits.ReadTimeout = ServicesMilliseconds("IdentityReadTimeout", Limits.ReadTimeout);
        Limits.ProbeInterval = ServicesMilliseconds("IdentityProbeInterval", Limits.ProbeInterval);
        SetIdentityServiceLimits(Limits);
    };
}

constexpr TLibraryModule cModules[] = {{"identity", InitializeIdentityModule, FinalizeIdentityModule},
                                       {"test page", StartTestPage, nullptr}};

} // namespace

std::span<const TLibraryModule> LibraryModules() { return cModules; }
void LibraryMainBlock() { RunXApp(); }
