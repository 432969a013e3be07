/*
 * Relays the posted SOAP or JSON text of a request to the service its URL names. The constructors
 * read the service and the SSL version from the URL and set the answer's content type; Execute
 * then calls Forward, which checks the target, sends the body and returns the reply text. A
 * refused target or a reply outside 2xx leaves Forward as an exception, before Execute writes
 * anything.
 */
#include "ProxyServers.h"

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>

#include "ProxyTargets.h"

namespace ombrel {
namespace {

// Posts the request body to the normal form of an allowed service URL; a reply that is not 2xx raises
// "<Kind>: Error (<code> <status>).".
std::string Forward(THttpRequest& Request, const std::string& ServiceURL, const std::string& SoapAction,
                    TSoapSSLVersion SSLVersion, std::string_view Kind) {
    // Unlike the service in TProxyHttpRequest::Run, this URL must bring its own scheme, or it is
    // refused here before the body is sent.
    std::string Target = CheckProxyTarget(ServiceURL);
    std::string Status, Reply;
    std::int32_t Code = SendSoapHTTPRequest(Target, SoapAction, SSLVersion, Status, Reply, Request.GetAsText());
    // Integer division keeps the hundreds: 204 gives 2 and passes, 302 gives 3 and raises.
    if (Code / 100 != 2)
        throw Exception(std::string(Kind) + ": Error (" + IntToStr(Code) + " " + Status + ").");
    return Reply;
}

} // namespace

TSoapSSLVersion SSLVersionFromText(std::string_view Text) {
    if (StringsEqual(Text, "lvSSLv2"))
        return lvSSLv2;
    if (StringsEqual(Text, "lvSSLv23"))
        return lvSSLv23;
    if (StringsEqual(Text, "lvTLSv1"))
        return lvTLSv1;
    return lvSSLv3;
}

TSoapProxyServer::TSoapProxyServer(THttpRequest& ARequest, THttpResponse& AResponse)
    : TAbstractSoapServer(ARequest, AResponse), ServiceURL(ARequest.GetURLParameterValue("ServiceURL")),
      SoapAction(ARequest.GetURLParameterValue("soapaction")),
      SSLVersion(SSLVersionFromText(ARequest.GetURLParameterValue("SSLVersion"))) {
    Response.ContentType = "text/xml";
}

void TSoapProxyServer::Execute() {
    WriteXMLToHTTPResponse(Forward(Request, ServiceURL, SoapAction, SSLVersion, "SOAP"));
}

std::string TSoapProxyServer::FormatErrorText(const std::exception& E) {
    // The action is text of the request, so it is escaped before it joins the error text.
    return TAbstractSoapServer::FormatErrorText(E) + "  |_SOAP ACTION    : " + EscapeLogText(SoapAction) + "\r\n";
}

TJSONProxyServer::TJSONProxyServer(THttpRequest& ARequest, THttpResponse& AResponse)
    : TJSONServer(ARequest, AResponse), ServiceURL(ARequest.GetURLParameterValue("ServiceURL")),
      SSLVersion(SSLVersionFromText(ARequest.GetURLParameterValue("SSLVersion"))) {
    Response.ContentType = "text/plain";
}

// A JSON service takes no SOAP action, so an empty one is passed.
void TJSONProxyServer::Execute() { Response.Content += Forward(Request, ServiceURL, "", SSLVersion, "JSON") + "\r"; }

} // namespace ombrel
