#include "ProxyScriptServer.h"

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/ProxyHttpRequest.h>
#include <ombrel/server/ScriptCallback.h>

namespace ombrel {

void TProxyScriptServer::Execute() {
    if (!StringsEqual(Request.GetURLParameterValue("Generic"), "true")) {
        TProxyHttpRequest::Run(*this, "xcode", "GET", "");
        return;
    }
    std::string& Out = Response.Content;
    // The provider line goes in front of the fetched script once the target was accepted, so
    // a refused "ServiceURL" never reaches the answer.
    std::size_t ScriptStart = Out.size();
    TProxyHttpRequest::Run(*this, "", "GET", "");
    // The service and the script name come from the URL: both stay script strings.
    Out.insert(ScriptStart,
               "$gv_.currentprovider=" + ScriptStringLiteral(Request.GetURLParameterValue("ServiceURL")) + ";\r\n");
    std::string Name = ScriptStringLiteral(Request.UrlDocumentName());
    Out += "if ($gv_.loadedscripts[" + Name + "]==null) {\r\n";
    Out += "   $gv_.loadedscripts[" + Name + "]=[];\r\n";
    Out += "}\r\n";
    Out += "$gv_.loadedscripts[" + Name + "].push($gv_.currentprovider);\r\n";
    if (std::string Callback = CallbackStatement(); !Callback.empty())
        Out += Callback + "\r\n";
    Out += "$gv_.serverexception=\"\";\r\n";
}

} // namespace ombrel
