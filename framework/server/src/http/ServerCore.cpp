/*
 * Connects request kinds with the classes that handle them. RegisterServerCore passes a factory
 * for each kind to the server's registry, along with the post filter and the system web methods,
 * and does so once per process however often it is called.
 */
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

namespace {

// Each instantiation is a plain function of the same signature, so handlers of different classes
// can be registered alike. T must derive from THttpServer and be constructible from the request
// and response.
template <class T>
std::unique_ptr<THttpServer> Make(THttpRequest& Request, THttpResponse& Response) {
    return std::make_unique<T>(Request, Response);
}

} // namespace

void RegisterServerCore() {
    static std::once_flag Once;
    // Threads that call at the same time wait here until the registration is complete. If it
    // throws, the flag stays unset and the next call runs the whole list again.
    std::call_once(Once, [] {
        RegisterHttpServerClass(rkSoap, Make<TSoapServer>);
        RegisterHttpServerClass(rkJSON, Make<TJSONServer>);
        RegisterHttpServerClass(rkSoapProxy, Make<TSoapProxyServer>);
        RegisterHttpServerClass(rkJSONProxy, Make<TJSONProxyServer>);
        RegisterHttpServerClass(rkResource, Make<TResourceServer>);
        RegisterHttpServerClass(rkScript, Make<TScriptServer>);
        // Both script kinds are served by the same class.
        RegisterHttpServerClass(rkExtScript, Make<TScriptServer>);
        RegisterHttpServerClass(rkFile, Make<THTTPFileServer>);
        RegisterHttpServerClass(rkDebugConsole, Make<TDebugConsoleServer>);
        RegisterHttpServerClass(rkScriptProxy, Make<TProxyScriptServer>);
        RegisterHttpFilter(CheckAllowPost, nullptr);
        RegisterSystemWebMethods();
        RegisterHttpServerClass(rkBlob, Make<TBlobServer>);
        RegisterHttpServerClass(rkFileUpload, Make<TFileUploaderServer>);
        RegisterHttpServerClass(rkFileUploadProxy, Make<TFileUploaderProxyServer>);
        RegisterHttpServerClass(rkFileUploadS3, Make<TFileUploadServerS3>);
    });
}

} // namespace ombrel
