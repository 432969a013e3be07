#include <ombrel/ServerCore.h>

#include <ombrel/DebugConsoleServer.h>
#include <ombrel/FileServer.h>
#include <ombrel/JSONServer.h>
#include <ombrel/ProxyScriptServer.h>
#include <ombrel/ProxyServers.h>
#include <ombrel/ResourceServer.h>
#include <ombrel/SoapServer.h>
#include <ombrel/WebMethod.h>
#include <ombrel/BlobServer.h>
#include <ombrel/UploadServers.h>

#include <mutex>

namespace ombrel {

void RegisterServerCore() {
    static std::once_flag Once;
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
