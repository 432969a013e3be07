#include "FileServer.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/DBFileBlob.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/server/ServerSettings.h>
#include <ombrel/server/UploadData.h>

#include "ServedFiles.h"
#include "UploadFiles.h"
#include "UploadServers.h"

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

bool IsBelow(const std::filesystem::path& File, const std::filesystem::path& Folder) {
    std::filesystem::path Relative = File.lexically_relative(Folder);
    return !Relative.empty() && *Relative.begin() != ".." && *Relative.begin() != ".";
}

bool IsInUploadFolder(const std::string& FileName) {
    try {
        return IsBelow(FileName, ApplicationUploadFolder());
    } catch (const EUploadError&) {
        return false; // no upload folder
    }
}

// Whoever may upload may read the upload folder; the request has no form, so only its sign-in
// cookie can say who it is.
bool MayReadUploads(THttpRequest& Request) {
    const TMayUpload& Rule = ServerSettings().MayUpload;
    return !Rule || Rule(Request, TUploadData());
}

// The file lies in a folder that requests write to: the upload folder, or the folder of a
// column that keeps its uploaded files on disk (below the root, never the root itself).
bool IsUploadedFile(const std::string& FileName) {
    namespace fs = std::filesystem;
    if (IsInUploadFolder(FileName))
        return true;
    for (const TTableData* Table : Catalog().TableDataList)
        for (const auto& Field : Table->Fields) {
            if (!IsFileContainerType(Field->DataType))
                continue;
            fs::path Folder = ColumnBlobFolder(*Field);
            if (!Folder.empty() && IsBelow(FileName, Folder))
                return true;
        }
    return false;
}

} // namespace

void THTTPFileServer::Execute() {
    std::string FileName = ResolveServedFileName(Request.UrlFileName());
    // A file of the upload folder that the caller may not read is answered as missing.
    if (FileName.empty() || !FileExists(FileName) || (IsInUploadFolder(FileName) && !MayReadUploads(Request)))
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
