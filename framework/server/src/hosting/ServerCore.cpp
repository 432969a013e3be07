/*
 * Fills the table that leads from a kind of request to the class serving it, each entry holding a
 * factory made from the MakeHttpServer template, and adds the POST filter and the system web
 * methods. StartLibrary calls it before the modules initialise, so these entries are in place when
 * module code first runs.
 */
#include <ombrel/server/ServerCore.h>

#include <ombrel/server/JSONServer.h>
#include <ombrel/server/SoapServer.h>
#include <ombrel/server/WebMethod.h>

#include "BlobServer.h"
#include "DebugConsoleServer.h"
#include "FileServer.h"
#include "ProxyScriptServer.h"
#include "ProxyServers.h"
#include "ResourceServer.h"
#include "UploadServers.h"

#include <mutex>

namespace ombrel {

void RegisterServerCore() {
    static std::once_flag Once;
    // Later calls do nothing, and a concurrent one waits until the first is done. If a
    // registration throws, the flag stays unset and the next call starts again from the top.
    std::call_once(Once, [] {
        RegisterHttpServerClass(rkSoap, MakeHttpServer<TSoapServer>);
        RegisterHttpServerClass(rkJSON, MakeHttpServer<TJSONServer>);
        RegisterHttpServerClass(rkSoapProxy, MakeHttpServer<TSoapProxyServer>);
        RegisterHttpServerClass(rkJSONProxy, MakeHttpServer<TJSONProxyServer>);
        RegisterHttpServerClass(rkResource, MakeHttpServer<TResourceServer>);
        RegisterHttpServerClass(rkScript, MakeHttpServer<TScriptServer>);
        RegisterHttpServerClass(rkExtScript, MakeHttpServer<TScriptServer>);
        RegisterHttpServerClass(rkFile, MakeHttpServer<THTTPFileServer>);
        RegisterHttpServerClass(rkDebugConsole, MakeHttpServer<TDebugConsoleServer>);
        RegisterHttpServerClass(rkScriptProxy, MakeHttpServer<TProxyScriptServer>);
        RegisterHttpFilter(CheckAllowPost, nullptr);
        RegisterSystemWebMethods();
        RegisterHttpServerClass(rkBlob, MakeHttpServer<TBlobServer>);
        RegisterHttpServerClass(rkFileUpload, MakeHttpServer<TFileUploaderServer>);
        RegisterHttpServerClass(rkFileUploadProxy, MakeHttpServer<TFileUploaderProxyServer>);
        RegisterHttpServerClass(rkFileUploadS3, MakeHttpServer<TFileUploadServerS3>);
    });
}

} // namespace ombrel
