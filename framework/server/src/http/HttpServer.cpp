#include <ombrel/server/HttpServer.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/ServerSettings.h>
#include <ombrel/server/URLEncoding.h>

#include "ResponseCache.h"

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace ombrel {

namespace {

std::array<THttpServerClass, rkHealthCheck + 1>& ServerClasses() {
    static std::array<THttpServerClass, rkHealthCheck + 1> Classes{};
    return Classes;
}

struct THTTPFilterInfo {
    THttpFilterProc FilterProc;
    void* UserData;
};

std::vector<THTTPFilterInfo>& Filters() {
    static std::vector<THTTPFilterInfo> List;
    return List;
}

// The declared body length: -1 when absent or not a number; a number too large for 64 bits
// is as large as can be.
int64_t DeclaredLength(const std::string& Text) {
    if (Text.empty() || Text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    int64_t Value = 0;
    return TryStrToInt64(Text, Value) ? Value : std::numeric_limits<int64_t>::max();
}

// The date text of a header. It names whole seconds (rounded to the millisecond first, as the
// formatter does) in the fixed English names, so the replies of one second share one text: each
// thread keeps the last one it made.
std::string HttpDate(TDateTime Value) {
    constexpr double cMillisecondsPerDay = 86400000.0;
    struct TLast {
        long long Second = -1;
        std::string Text;
    };
    thread_local TLast Last;
    // Dates before 1899-12-30 and impossible ones take the formatter's own road.
    const bool Plain = Value >= 0 && Value < 1e7;
    const long long Second = Plain ? std::llround(Value * cMillisecondsPerDay) / 1000 : -1;
    if (Plain && Second == Last.Second)
        return Last.Text;
    std::string Text = FormatDateTime("ddd, dd mmm yyyy hh:nn:ss \"GMT\"", Value);
    if (Plain) {
        Last.Second = Second;
        Last.Text = Text;
    }
    return Text;
}

std::atomic<TRequestExceptionHandler> gvExceptionHandler{nullptr};

} // namespace

TUnknownRequestException::TUnknownRequestException(std::string_view Url) : Exception(UnknownRequestMessage(Url)) {}

THttpServer::THttpServer(THttpRequest& ARequest, THttpResponse& AResponse) : Request(ARequest), Response(AResponse) {
    ContextStack().Initialize(GetContextDescription());
}

THttpServer::~THttpServer() { ContextStack().Finalize(); }

std::string THttpServer::GetContextDescription() const {
    const std::string_view Name = ClassName();
    std::string Text;
    Text.reserve(Name.size() + 19);
    Text.append("HttpServer ").append(Name).append(" context");
    return Text;
}

std::string THttpServer::FormatErrorTextForClient(const std::exception& E) const { return BaseErrorTextForClient(E); }

void THttpServer::HandleException(const std::exception& E) {
    if (TRequestExceptionHandler Handler = gvExceptionHandler.load())
        Handler(E, Request, Response, this);
    else
        AnswerRequestException(E, Request, Response, this);
}

void SetRequestExceptionHandler(TRequestExceptionHandler Handler) { gvExceptionHandler = Handler; }

void AnswerRequestException(const std::exception& E, THttpRequest& Request, THttpResponse& Response,
                            THttpServer* Handler) {
    std::string Description = Handler ? Handler->FormatErrorTextForClient(E) : BaseErrorTextForClient(E);
    // The page says the resource cannot be found, so its status says so too: a failed request
    // answered with 200 would look like success to caches and clients that read only the status.
    // A refused body keeps 413 so the client learns to send less rather than to look elsewhere.
    int32_t Status = dynamic_cast<const ERequestTooLarge*>(&E) ? 413 : 404;
    Response.ComposeErrorPage("The resource cannot be found", Description, Request.GetProperty_Url(), Status);
}

std::string BaseErrorTextForClient(const std::exception& E) {
    if (auto* y = dynamic_cast<const EYRQException*>(&E)) {
        if (ServerSettings().GetProperty_ServerMode() == TRunMode::rmDebug)
            return y->UserMessage() + y->Message() + "\r\n" + y->Context();
        if (!y->UserMessage().empty())
            return y->UserMessage();
    }
    return E.what();
}

std::string THttpServer::FormatErrorText(const std::exception& E) {
    return std::string(ClassName()) + " exception details:\r\n" + "  |_CLASS: " + ExceptionClassName(E) + "\r\n" +
           "  |_MESSAGE: " + EscapeLogText(ExceptionMessage(E)) + "\r\n" +
           "  |_URL: " + EscapeLogText(Request.GetProperty_Url()) + "\r\n" +
           "  |_QUERY: " + EscapeLogText(Request.GetProperty_Query()) + "\r\n";
}

void THttpServer::LogException(const std::exception& E) {
    std::string Text = FormatErrorText(E);
    TLogLevel Level = llError;
    if (auto* y = dynamic_cast<const EYRQException*>(&E)) {
        Level = y->LogLevel();
        Text += y->Context();
    } else if (auto* c = dynamic_cast<const EYRQClientException*>(&E)) {
        Level = c->LogLevel();
    }
    if (Level > llFatal)
        return;
    if (Level < llTrace)
        Level = llDebug;
    Logger().DoLog(Level, Text);
}

TBrowserCacheStyle THttpServer::GetProperty_BrowserCacheStyle() {
    return CatalogData ? CatalogData->GetBrowserCacheStyle() : ccNoStore;
}

TDateTime THttpServer::GetProperty_LastModifiedDate() {
    if (ServerCachingIsAllowed() && ServerCache().FreshCopyExistsInCache(*this))
        return ServerCache().GetFileTimeStamp(ServerSettings().YarquenServerCacheFolder() + FileNameInCache());
    return UTCNow();
}

std::string THttpServer::FileNameInCache() { return ResponseCache().GetRequestFileName(Request); }

void THttpServer::UseCacheFile(const std::function<void(const std::string& FileName)>& Action) {
    ResponseCache().UseRequestFile(Request, Action);
}

TDateTime THttpServer::CacheFileExpiration() {
    if (!ServerCachingIsAllowed())
        return UTCNow();
    return CacheFileExpirationOf(ServerSettings().YarquenServerCacheFolder() + FileNameInCache());
}

TDateTime THttpServer::CacheFileExpirationOf(const std::string& Path) {
    if (!ServerCachingIsAllowed())
        return UTCNow();
    return ServerCache().GetFileTimeStamp(Path) + FileLifeTimeInCache();
}

void THttpServer::ServerDocumentFromCache() {
    DoCheckAccess(Request.UrlDocumentName());
    ServerCache().LoadDocumentFromCache(*this);
}

void THttpServer::SaveDocumentToCache() { ServerCache().SaveDocumentToCache(*this); }

int32_t THttpServer::GetProperty_CacheMaxAgeValue() {
    TBrowserCacheStyle Style = GetProperty_BrowserCacheStyle();
    if (Style != ccPrivate && Style != ccPublic)
        return 0;
    if (ServerCachingIsAllowed())
        return static_cast<int32_t>(std::lround((CacheFileExpiration() - UTCNow()) * 86400));
    double Age = UTCNow() - GetProperty_LastModifiedDate();
    return Age >= 0 ? static_cast<int32_t>(std::lround(Age * 0.2 * 86400)) : 0;
}

void THttpServer::SetHTTPCacheControlHeaders() {
    if (Response.GetHeader("ETag").empty())
        Response.AddHeader("Last-Modified", HttpDate(GetProperty_LastModifiedDate()));
    switch (GetProperty_BrowserCacheStyle()) {
    case ccNoStore:
        Response.AddHeader("Cache-Control", "no-store");
        break;
    case ccPrivate:
        Response.AddHeader("Cache-Control", "private, max-age=" + IntToStr(GetProperty_CacheMaxAgeValue()));
        break;
    case ccPublic:
        Response.AddHeader("Cache-Control", "public , max-age=" + IntToStr(GetProperty_CacheMaxAgeValue()));
        break;
    case ccNoCache:
        Response.AddHeader("Cache-Control", "no-cache, must-revalidate");
        break;
    }
}

bool THttpServer::BrowserCopyIsFresh() {
    if (GetProperty_BrowserCacheStyle() == ccNoStore)
        return false;
    std::string Since = Request.GetFieldByName("HTTP_IF_MODIFIED_SINCE");
    if (Since.empty())
        return false;
    TDateTime SinceDate = 0;
    try {
        SinceDate = StrToDateTime(Since);
    } catch (const EConvertError&) {
        return false; // a date the browser garbled asks for the whole document
    }
    // The header holds whole seconds, as Last-Modified gave them: compare at that precision.
    return std::floor(GetProperty_LastModifiedDate() * 86400) <= std::round(SinceDate * 86400);
}

void THttpServer::ProcessRequest() {
    Request.HTTPServer = this;
    Response.HTTPServer = this;
    try {
        try {
            if (ValidateRequest() && PerformFiltering(*this)) {
                if (BrowserCopyIsFresh()) {
                    Send304NotModifiedResponse();
                } else if (ServerCachingIsAllowed() && ServerCache().FreshCopyExistsInCache(*this)) {
                    ServerDocumentFromCache();
                } else {
                    Execute();
                    if (ServerCachingIsAllowed())
                        SaveDocumentToCache();
                }
            }
        } catch (...) {
            // A failure is never kept by the client: it may be mended the next moment.
            Response.AddHeader("Cache-Control", "no-store");
            throw;
        }
        SetHTTPCacheControlHeaders();
    } catch (const std::exception& E) {
        LogException(E);
        HandleException(E);
    }
}

void RegisterHttpServerClass(TRequestKind Kind, THttpServerClass Class) { ServerClasses()[Kind] = Class; }

THttpServerClass HttpServerClass(TRequestKind Kind) { return ServerClasses()[Kind]; }

void RegisterHttpFilter(THttpFilterProc FilterProc, void* UserData) { Filters().push_back({FilterProc, UserData}); }

bool PerformFiltering(THttpServer& Server) {
    for (const auto& Filter : Filters())
        if (!Filter.FilterProc(Server, Filter.UserData))
            return false;
    return true;
}

bool CheckAllowPost(THttpServer& Server, void*) {
    THttpRequest& Request = Server.Request;
    std::string Length = Request.GetFieldByName("CONTENT_LENGTH");
    bool HasBody = (!Length.empty() && Length != "0") || !Request.GetFieldByName("HTTP_TRANSFER_ENCODING").empty() ||
                   Request.ServerImplementation.GetProperty_BufferSize() > 0 ||
                   StringsEqual(Request.GetProperty_RequestMethod(), "POST");
    if (!HasBody)
        return true;
    std::string Kind = Request.GetURLParameterValue("cls");
    const TPostSubmitLimits& Limits = Catalog().PostLimits;
    const int64_t Declared = DeclaredLength(Length);
    if (!Limits.CanAccept(Kind, Declared)) {
        Request.ServerImplementation.SetProperty_LogData("Http Error 413 - Request too large");
        throw ERequestTooLarge();
    }
    // The body is counted again while it is read: a chunked or understated body stops there.
    Request.ServerImplementation.BodyLimit = Limits.Limit(Kind);
    // A body of unknown length is read here, so one past the limit is refused as a declared one
    // is, whether or not the handler would read it, and no handler swallows the refusal.
    if (Declared < 0)
        Request.GetAsText();
    return true;
}

std::string UnknownRequestMessage(std::string_view Url) {
    return "The resource you are looking for could have been removed, had its name changed, or is temporarily "
           "unavailable. Resource URL:" +
           std::string(Url);
}

} // namespace ombrel
