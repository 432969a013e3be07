// The handler of files of the root directory that are not packed into the resource archive
// (cls=file). Only files below the root are sent, and never the archive, INI files, shared
// libraries, the system node, hidden or backup files, the logs or the cache. Uploaded files
// never come back as pages of this origin.
#pragma once

#include <ombrel/server/HttpServer.h>

namespace ombrel {

class THTTPFileServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    const char* ClassName() const override { return "THTTPFileServer"; }
    // Sends the file with the catalogue's MIME type of its extension ("application/octet-stream"
    // for an unknown one) and "X-Content-Type-Options: nosniff"; a file of the upload folder (or of a
    // column's folder of uploaded files) goes as an attachment unless it is a plain image. A missing or refused file raises "File not
    // found!".
    void Execute() override;
    void HandleException(const std::exception& E) override;
};

} // namespace ombrel
