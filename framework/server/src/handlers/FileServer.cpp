#include <ombrel/FileServer.h>

#include <ombrel/Catalog.h>
#include <ombrel/Facade.h>
#include <ombrel/ServedFiles.h>
#include <ombrel/SystemExt.h>

namespace ombrel {

void THTTPFileServer::Execute() {
    std::string FileName = ResolveServedFileName(Request.UrlFileName());
    if (FileName.empty() || !FileExists(FileName))
        RaiseError("File not found!");
    Response.SetFileToTransmit(FileName);
    std::string Ext = ExtractFileExt(FileName);
    Response.ContentType = Catalog().GetMIMEType(Ext.empty() ? Ext : Ext.substr(1));
}

void THTTPFileServer::HandleException(const std::exception&) {
    Response.ResetTransmitFile();
    Response.StatusCode = 404;
    Response.Content.clear();
}

} // namespace ombrel
