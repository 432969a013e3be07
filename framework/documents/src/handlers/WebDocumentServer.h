// The common base of the form and report request handlers: how long the server cache keeps the
// document a request produced. One object per request, used by the request's thread alone; the
// catalogue data it reads is the catalogue's (not owned).
#pragma once

#include <ombrel/server/HttpServer.h>

namespace ombrel {

class TWebDocumentServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    const char* ClassName() const override { return "TWebDocumentServer"; }
    // Days: none for the document "_blank" or without catalogue data, else the catalogue
    // data's LifeTimeInServerCache (seconds) in days when positive, else that value itself.
    double FileLifeTimeInCache() override;
};

} // namespace ombrel
