/*
 * Answers a request with the bytes of a file on disk, or with an empty 404 when a standard
 * exception is raised on the way.
 */
#include <ombrel/FileServer.h>

#include <ombrel/Catalog.h>
#include <ombrel/Facade.h>
#include <ombrel/ServedFiles.h>
#include <ombrel/SystemExt.h>

#include <fstream>
#include <iterator>

namespace ombrel {

void THTTPFileServer::Execute() {
    std::string FileName = ResolveServedFileName(Request.UrlFileName());
    std::ifstream In;
    if (!FileName.empty() && FileExists(FileName))
        In.open(FileName, std::ios::binary);
    // An empty resolved name, a missing file and one that cannot be opened all end here.
    if (!In.is_open())
        RaiseError("File not found!");
    Response.Content.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    std::string Ext = ExtractFileExt(FileName);
    // The dot is dropped before the lookup: ".css" is looked up as "css".
    Response.ContentType = Catalog().GetMIMEType(Ext.empty() ? Ext : Ext.substr(1));
}

void THTTPFileServer::HandleException(const std::exception&) {
    Response.StatusCode = 404;
    Response.Content.clear();
}

} // namespace ombrel
