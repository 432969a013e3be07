// Test support: one request made from a URL query through a fake control block, with a handler
// over it, for documents that read their request. Used on the test's own thread.
#pragma once

#include "FakeEcb.h"

#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/server/ServerImplementation.h>

#include <memory>
#include <string>

namespace ombrel::testing {

struct TRequest {
    TFakeEcb Ecb;
    std::unique_ptr<TISAPIServerImplementation> Binding;
    std::unique_ptr<THttpRequest> Request;
    std::unique_ptr<THttpResponse> Response;
    std::unique_ptr<THttpServer> Server;
    explicit TRequest(const std::string& Query) {
        Ecb.Query = Query;
        Binding = std::make_unique<TISAPIServerImplementation>(Ecb.Refresh());
        Request = std::make_unique<THttpRequest>(*Binding);
        Response = std::make_unique<THttpResponse>(*Binding);
        Server = std::make_unique<THttpServer>(*Request, *Response);
    }
};

} // namespace ombrel::testing
