// The SOAP and JSON proxy handlers ("spxy", "jpxy"): they post the request body to the service
// named by the URL parameter "ServiceURL", which must be an allowed proxy target, and answer
// with the service's reply.
#pragma once

#include <ombrel/server/HttpClient.h>
#include <ombrel/server/JSONServer.h>
#include <ombrel/server/SoapServer.h>

#include <string>
#include <string_view>

namespace ombrel {

// "lvSSLv3", "lvSSLv2", "lvSSLv23", "lvTLSv1" (letter case aside) name their version; anything
// else is lvSSLv3.
TSoapSSLVersion SSLVersionFromText(std::string_view Text);

class TSoapProxyServer : public TAbstractSoapServer {
public:
    TSoapProxyServer(THttpRequest& ARequest, THttpResponse& AResponse);
    const char* ClassName() const override { return "TSoapProxyServer"; }
    void Execute() override;
    std::string FormatErrorText(const std::exception& E) override;

    std::string ServiceURL;
    std::string SoapAction;
    TSoapSSLVersion SSLVersion = lvSSLv3;

protected:
    // The reply document names no message, so a fault goes out without one.
    bool FaultHasMessage() const override { return false; }
};

class TJSONProxyServer : public TJSONServer {
public:
    TJSONProxyServer(THttpRequest& ARequest, THttpResponse& AResponse);
    const char* ClassName() const override { return "TJSONProxyServer"; }
    void Execute() override;

    std::string ServiceURL;
    TSoapSSLVersion SSLVersion = lvSSLv3;
};

} // namespace ombrel
