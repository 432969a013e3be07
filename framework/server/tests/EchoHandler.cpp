// A page handler for the end-to-end tests: answers with what it saw of the request. Registered
// before the library starts.
#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpServer.h>

namespace {

using namespace ombrel;

class TEchoPageServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    const char* ClassName() const override { return "TEchoPageServer"; }
    void Execute() override {
        Response.ContentType = "text/plain";
        // Tests read this header to tell that the request reached this class and not another
        // handler.
        Response.AddHeader("X-Handler", ClassName());
        Response.AddHeader("X-Page", "[" + Request.UrlPageName() + "]");
        std::string Parameters;
        // Joins the pairs in the order the request holds them: a with 1 and b with 2 give a=1&b=2.
        // Without parameters the text stays empty and the header reads [].
        for (const auto& p : Request.URLParameters)
            Parameters += (Parameters.empty() ? "" : "&") + p->Name + "=" + p->Value;
        Response.AddHeader("X-Parameters", "[" + Parameters + "]");
        Response.Content = Request.GetProperty_RequestMethod() + " " + Request.UrlFileName() +
                           " q=" + Request.GetURLParameterValue("q") + " body=" + Request.GetAsText();
    }
};

// Priority 101 makes this run while the program or library is being loaded, ahead of its
// constructors without a priority; lower numbers are reserved for the implementation.
__attribute__((constructor(101))) void RegisterEchoHandler() {
    RegisterHttpServerClass(rkPage, [](THttpRequest& q, THttpResponse& r) -> std::unique_ptr<THttpServer> {
        return std::make_unique<TEchoPageServer>(q, r);
    });
}

} // namespace
