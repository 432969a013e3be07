#pragma once
// The page head that PrintHTMLHeader writes for a request with the server variables of a fake
// extension control block, run as the page writer runs it: with a handler over the request and
// its response.

#include <string>

#include <ombrel/HttpRequest.h>
#include <ombrel/HttpResponse.h>
#include <ombrel/HttpServer.h>
#include <ombrel/ISLoginCookies.h>
#include <ombrel/ServerImplementation.h>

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
