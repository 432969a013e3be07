#include <ombrel/FileServer.h>

#include <ombrel/Catalog.h>
#include <ombrel/Facade.h>
#include <ombrel/ServedFiles.h>
#include <ombrel/SystemExt.h>
#include <ombrel/UploadFiles.h>
#include <ombrel/UploadServers.h>

#include <filesystem>

namespace ombrel {

namespace {

// Types a browser only ever shows as a picture, never runs.
bool IsPlainImageType(std::string_view Type) {
    for (std::string_view Image : {"image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp"})
        if (StringsEqual(Type, Image))
            return true;
    return false;
}

// The file lies in the folder anonymous uploads are written to.
bool IsUploadedFile(const std::string& FileName) {
    std::filesystem::path Folder;
    try {
        Folder = ApplicationUploadFolder();
    } catch (const EUploadError&) {
        return false; // no upload folder: nothing was written by an upload
    }
    std::filesystem::path Relative = std::filesystem::path(FileName).lexically_relative(Folder);
    return !Relative.empty() && *Relative.begin() != "..";
}

} // namespace

void THTTPFileServer::Execute() {
    std::string FileName = ResolveServedFileName(Request.UrlFileName());
    if (FileName.empty() || !FileExists(FileName))
        RaiseError("File not found!");
    Response.SetFileToTransmit(FileName);
    std::string Ext = ExtractFileExt(FileName);
    Response.ContentType = Catalog().GetMIMEType(Ext.empty() ? Ext : Ext.substr(1));
    if (Response.ContentType.empty())
        Response.ContentType = "application/octet-stream";
    Response.AddHeader("X-Content-Type-Options", "nosniff");
    if (IsUploadedFile(FileName) && !IsPlainImageType(Response.ContentType))
        Response.AddHeader("Content-Disposition", AttachmentDisposition(ExtractFileName(FileName)));
}

void THTTPFileServer::HandleException(const std::exception&) {
    Response.ResetTransmitFile();
    Response.StatusCode = 404;
    Response.Content.clear();
}

} // namespace ombrel
