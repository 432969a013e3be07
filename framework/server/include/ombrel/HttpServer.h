// The base of request handlers: one object per request, created through the handler class
// registered for the request kind, run by ProcessRequest.
#pragma once

#include <ombrel/HttpRequest.h>
#include <ombrel/HttpResponse.h>

#include <exception>
#include <memory>
#include <string>

namespace ombrel {

class THttpServer {
public:
    THttpServer(THttpRequest& ARequest, THttpResponse& AResponse);
    virtual ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    virtual const char* ClassName() const { return "THttpServer"; }
    virtual void Execute() {}
    virtual bool ValidateRequest() { return true; }
    virtual void HandleException(const std::exception& E);
    virtual std::string FormatErrorTextForClient(const std::exception& E) const;
    virtual std::string GetContextDescription() const;

    // Validation, then Execute; an exception is logged and answered by HandleException.
    void ProcessRequest();

    THttpRequest& Request;
    THttpResponse& Response;
    TItemData* CatalogData = nullptr;
};

// Makes the handler of a request kind.
using THttpServerClass = std::unique_ptr<THttpServer> (*)(THttpRequest&, THttpResponse&);
// Registers (or with null removes) the handler class of a request kind.
void RegisterHttpServerClass(TRequestKind Kind, THttpServerClass Class);
THttpServerClass HttpServerClass(TRequestKind Kind);

// The client's error text of the handler base: the message, or the user message of a framework
// exception (with message and context in the debug run mode).
std::string BaseErrorTextForClient(const std::exception& E);

// The message of a request no handler serves.
std::string UnknownRequestMessage(std::string_view Url);

} // namespace ombrel
