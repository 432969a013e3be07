// TProxyHttpRequest: forwards the request of a page, script, form or upload proxy handler to
// the service the request names in "ServiceURL" (a host and port, maybe with a path) and writes
// the answer into the handler's response. The URL sent to, with its dot segments resolved, must
// lie within an allowed proxy target.
#pragma once

#include <ombrel/server/HttpServer.h>

#include <string>
#include <string_view>

namespace ombrel {

class TProxyHttpRequest {
public:
    // Sends Method with Body (of ContentType, when given) to the service; with Cls the query
    // is the incoming one without "ServiceURL" and with "cls" set to Cls, without Cls none.
    // Raises "HttpProxy: Error (<code>)." when the service cannot be reached.
    static void Run(THttpServer& Handler, std::string_view Cls, std::string_view Method, std::string_view Body,
                    std::string_view ContentType = {});

    // The query Run sends: "?" and the items, or empty without Cls.
    static std::string ForwardedQuery(std::string_view DecodedQuery, std::string_view Cls, bool Debug);
};

} // namespace ombrel
