#pragma once
// The page head that PrintHTMLHeader writes for a request with the server variables of a fake
// extension control block, run as the page writer runs it: with a handler over the request and
// its response.

#include <string>

#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/identity/ISLoginCookies.h>
#include <ombrel/server/ServerImplementation.h>

#include "FakeEcb.h"

namespace ombrel::idtest {

inline std::string PageHeadFor(testing::TFakeEcb& Ecb) {
    TISAPIServerImplementation Binding(Ecb.Refresh());
    THttpRequest Request(Binding);
    THttpResponse Response(Binding);
    THttpServer Page(Request, Response);
    Response.HTTPServer = &Page;
    PrintHTMLHeader(Response);
    return std::move(Response.Content);
}

} // namespace ombrel::idtest
