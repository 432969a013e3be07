// The base of request handlers: one object per request, created through the handler class
// registered for the request kind and run by ProcessRequest (validation, request filters,
// browser-cache revalidation, execution, caching headers). Errors are logged and answered in
// the handler's own reply form. TCustomObjectServer adds the serializers web methods read
// their parameters from and write their results to.
#pragma once

#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/runtime/SystemExceptions.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace ombrel {

class TSerializer;

// A request no handler serves; the message names its URL.
class TUnknownRequestException : public Exception {
public:
    explicit TUnknownRequestException(std::string_view Url);
    const char* ClassName() const noexcept override { return "TUnknownRequestException"; }
};

class THttpServer {
public:
    THttpServer(THttpRequest& ARequest, THttpResponse& AResponse);
    virtual ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    virtual const char* ClassName() const { return "THttpServer"; }
    virtual void SetHTTPCacheControlHeaders();
    virtual void Execute() {}
    virtual bool ValidateRequest() { return true; }
    virtual void HandleException(const std::exception& E);
    virtual void LogException(const std::exception& E);
    // Five lines: handler class, exception class, message, URL, decoded query; the message,
    // URL and query escaped for the log (EscapeLogText).
    virtual std::string FormatErrorText(const std::exception& E);
    virtual std::string FormatErrorTextForClient(const std::exception& E) const;
    virtual int32_t GetProperty_CacheMaxAgeValue();
    virtual TDateTime GetProperty_LastModifiedDate();
    virtual TBrowserCacheStyle GetProperty_BrowserCacheStyle();
    virtual void DoCheckAccess(std::string_view) {}
    virtual double FileLifeTimeInCache() { return 0; }
    virtual bool ServerCachingIsAllowed() { return FileLifeTimeInCache() > 0; }
    // The response cache's file name for this request.
    virtual std::string FileNameInCache();
    // Action with this request's cache file name, while the name is this request's (the
    // response cache's UseRequestFile); a handler with names of its own overrides it with
    // FileNameInCache. Action must not ask for the file name again.
    virtual void UseCacheFile(const std::function<void(const std::string& FileName)>& Action);
    // The cache file's time stamp + FileLifeTimeInCache when server caching is allowed, else now.
    virtual TDateTime CacheFileExpiration();
    // The same for the cache file at Path.
    TDateTime CacheFileExpirationOf(const std::string& Path);
    virtual void Send304NotModifiedResponse() { Response.StatusCode = 304; }
    virtual std::string GetContextDescription() const;
    // The request's session identifier: requests carry no server session here, so always empty.
    std::string GetSessionID() const { return {}; }

    // The processing sequence; exceptions are logged and answered by HandleException, with
    // "Cache-Control: no-store" in place of the handler's caching headers.
    void ProcessRequest();
    // The cached document into the response (after the access check), and back.
    void ServerDocumentFromCache();
    void SaveDocumentToCache();

    THttpRequest& Request;
    THttpResponse& Response;
    TItemData* CatalogData = nullptr;

private:
    bool BrowserCopyIsFresh();
};

// The base of the SOAP and JSON handlers. The serializers belong to the handler (null when
// the handler has none of that kind).
class TCustomObjectServer : public THttpServer {
public:
    // The most values (JSON) or elements (SOAP) one request may hold; a request with more is
    // refused before anything is made of it. A full 1 MB body of records holds far fewer, and
    // the trees of one at the bound take some megabytes.
    static constexpr std::size_t MaxRequestValues = 65536;
    // The refusal of such a request: "The request holds more than 65536 " and Unit ("values",
    // "elements").
    static std::string TooManyValuesText(std::string_view Unit) {
        return "The request holds more than " + std::to_string(MaxRequestValues) + " " + std::string(Unit);
    }

    using THttpServer::THttpServer;
    virtual TSerializer* GetRequestSerializer() = 0;
    virtual TSerializer* GetResponseSerializer() = 0;
    virtual TSerializer* GetRequestHeaderSerializer() = 0;
    virtual TSerializer* GetResponseHeaderSerializer() = 0;
};

// Makes the handler of a request kind.
using THttpServerClass = std::unique_ptr<THttpServer> (*)(THttpRequest&, THttpResponse&);
// Registers (or with null removes) the handler class of a request kind.
void RegisterHttpServerClass(TRequestKind Kind, THttpServerClass Class);
THttpServerClass HttpServerClass(TRequestKind Kind);
// The handler class of T, for RegisterHttpServerClass.
template <class T>
std::unique_ptr<THttpServer> MakeHttpServer(THttpRequest& Request, THttpResponse& Response) {
    return std::make_unique<T>(Request, Response);
}

// A request filter: false stops the request before its handler executes.
using THttpFilterProc = bool (*)(THttpServer& Server, void* UserData);
void RegisterHttpFilter(THttpFilterProc FilterProc, void* UserData);
// Calls every filter in registration order; false as soon as one refuses.
bool PerformFiltering(THttpServer& Server);
// The filter the server core registers: a request with a body larger than the catalogue's
// limit for its "cls" is refused, before the body is read and again while it is read.
bool CheckAllowPost(THttpServer& Server, void* UserData);

// The client's error text of the handler base: the message, or the user message of a framework
// exception (with message and context in the debug run mode).
std::string BaseErrorTextForClient(const std::exception& E);

// How a handler's exception is answered. The application object installs its own when hosting is
// loaded (once, before requests run); without one AnswerRequestException answers.
using TRequestExceptionHandler = void (*)(const std::exception& E, THttpRequest& Request, THttpResponse& Response,
                                          THttpServer* Handler);
void SetRequestExceptionHandler(TRequestExceptionHandler Handler);
// The error page: the handler's client text (else the base text) with status 413 for a refused
// body and 404 for anything else.
void AnswerRequestException(const std::exception& E, THttpRequest& Request, THttpResponse& Response,
                            THttpServer* Handler);

// The message of a request no handler serves.
std::string UnknownRequestMessage(std::string_view Url);

} // namespace ombrel
