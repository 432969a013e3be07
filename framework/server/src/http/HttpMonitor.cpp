/*
 * Builds a one-text record of a request and its reply and hands it to the debug output. The record
 * is made of the header list, the request body and the response body, joined by fixed separators
 * that a reader needs to split it again. Cookies, authorization and the bodies of sign-in requests
 * are replaced by a mask. AddToDebug_HTTP has to run while the response still holds its content,
 * which is why the response calls it before sending and clearing.
 */
#include <ombrel/server/HttpMonitor.h>

#include <ombrel/runtime/Facade.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/ServerSettings.h>
#include <ombrel/runtime/XMLTextSerializer.h>

#include <cmath>

namespace ombrel {

namespace {

// The request carries credentials in its body.
bool IsSignInRequest(THttpRequest& Request) {
    // A call can name its method in the URL or in the SOAP action header, so either one is enough
    // to have the body masked.
    return IsSignInMethod(Request.GetURLParameterValue("jsonmethod")) ||
           IsSignInMethod(Request.GetFieldByName("HTTP_SOAPACTION"));
}

} // namespace

bool IsSignInMethod(std::string_view Name) {
    // The words are looked for anywhere in the lowered name, so "UserLoginEx" counts as a sign-in.
    // New words in the list must be lower case, or they would not match.
    std::string Lower = LowerCase(Name);
    // Account writes may carry a password too.
    for (const char* Word : {"login", "logon", "signin", "password", "authenticate", "createuseraccount",
                             "adduseraccount", "updateuseraccount"})
        if (Lower.find(Word) != std::string::npos)
            return true;
    return false;
}

std::string HttpMonitorRecord(THttpRequest& Request, THttpResponse& Response, bool HeadersOnly) {
    std::string Size = std::to_string(Response.ContentSize());
    // ContentEncoding is filled in when the headers are sent with a compressed body. From then on
    // the content is no longer readable text, so the record leaves the response body empty and
    // labels the size as compressed.
    bool Compressed = !Response.ContentEncoding.empty();
    std::string Uncompressed = Size; // the body is kept whole until it is compressed on sending
    std::string ResponseBody = Compressed ? std::string() : Response.WholeContent();

    std::string Url = Request.GetProperty_Url();
    std::string Query = Request.GetProperty_Query();
    std::string FullUrl =
        (LowerCase(Request.GetFieldByName("SERVER_PROTOCOL")).find("https") != std::string::npos ? "https://"
                                                                                                 : "http://") +
        Request.GetFieldByName("HTTP_HOST") + Url + (Query.empty() ? "" : "?" + Query);

    std::string Headers;
    // Adds one "name": value pair. Blank values are left out, and double quotes inside a value
    // become backquotes so they cannot be taken for the quotes around a name.
    auto Entry = [&Headers](std::string_view Name, std::string Value) {
        if (Trim(Value).empty())
            return;
        for (char& c : Value)
            if (c == '"')
                c = '`';
        if (!Headers.empty())
            Headers += ",";
        Headers += "\"" + std::string(Name) + "\": " + Value;
    };
    // An empty value stays empty so that Entry drops it; masking it would make the record claim a
    // cookie or authorization that was not sent.
    auto Masked = [](const std::string& Value) { return Value.empty() ? Value : std::string(cMaskedText); };
    Entry("REQ_" + Request.GetProperty_RequestMethod(), Url + " " + Request.GetFieldByName("SERVER_PROTOCOL"));
    Entry("REQ_Accept", Request.GetFieldByName("HTTP_ACCEPT"));
    Entry("REQ_Referer", Request.GetFieldByName("HTTP_REFERER"));
    Entry("REQ_URL", Url);
    Entry("REQ_Query", FullUrl);
    Entry("REQ_Cache-Control", Request.GetFieldByName("HTTP_CACHE_CONTROL"));
    Entry("REQ_Accept-Encoding", Request.GetFieldByName("HTTP_ACCEPT_ENCODING"));
    Entry("REQ_Date", Request.GetFieldByName("HTTP_DATE"));
    Entry("REQ_From", Request.GetFieldByName("HTTP_FROM"));
    Entry("REQ_Host", Request.GetFieldByName("HTTP_HOST"));
    Entry("REQ_If-Modified-Since", Request.GetFieldByName("HTTP_IF_MODIFIED_SINCE"));
    Entry("REQ_User-Agent", Request.GetFieldByName("HTTP_USER_AGENT"));
    Entry("REQ_Content-Type", Request.GetFieldByName("CONTENT_TYPE"));
    Entry("REQ_Content-Length", Request.GetFieldByName("CONTENT_LENGTH"));
    Entry("REQ_Content-Version", Request.GetFieldByName("HTTP_CONTENT_VERSION"));
    Entry("REQ_Derived-From", Request.GetFieldByName("HTTP_DERIVED_FROM"));
    Entry("REQ_Expires", Request.GetFieldByName("HTTP_EXPIRES"));
    Entry("REQ_Title", Request.GetFieldByName("HTTP_TITLE"));
    Entry("REQ_Remote-Addr", Request.GetFieldByName("REMOTE_ADDR"));
    Entry("REQ_Remote-Host", Request.GetFieldByName("REMOTE_HOST"));
    Entry("REQ_Script-Name", Request.GetFieldByName("SCRIPT_NAME"));
    Entry("REQ_Server-Port", Request.GetFieldByName("SERVER_PORT"));
    Entry("REQ_Connection", Request.GetFieldByName("HTTP_CONNECTION"));
    Entry("REQ_Cookie", Masked(Request.GetFieldByName("HTTP_COOKIE")));
    Entry("REQ_Authorization", Masked(Request.GetFieldByName("HTTP_AUTHORIZATION")));
    Entry("RES_Allow", Response.Allow);
    Entry("RES_Derived-From", Response.DerivedFrom);
    Entry("RES_Title", Response.Title);
    Entry("RES_Content-Version", Response.ContentVersion);
    Entry("RES_Content-Encoding", Response.ContentEncoding);
    Entry("RES_Content-Type", Response.ContentType);
    if (Compressed)
        Entry("RES_Content-length(Compressed)", Size);
    else
        Entry("RES_Content-length(Uncompressed)", Uncompressed);
    Entry("RES_Status", Request.ServerImplementation.GetStatusString());
    // The times are in days, and a day has 86400000 milliseconds: a difference of 0.00001 shows as
    // "864 ms".
    Entry("RES_Time", std::to_string(std::lround((UTCNow() - Request.StartTime) * 86400000.0)) + " ms");
    Entry("RES_Cache-Control", Trim(Response.GetHeader("Cache-Control")));
    Entry("RES_Last-Modified", Trim(Response.GetHeader("Last-Modified")));

    std::string Record = "HTTP~$!@$^" + Headers + "~$!@$^";
    // With headers only, fixed placeholders stand in for both bodies and the request body is not
    // read. The "@@@@" stays, so the record keeps its shape.
    if (HeadersOnly)
        return Record + "[Request BODY]@@@@[Response BODY]";
    std::string RequestBody;
    try {
        // The sign-in test comes first, so the body of such a request is not even read for the
        // record.
        RequestBody = IsSignInRequest(Request) ? std::string(cMaskedText) : Request.GetAsText();
    } catch (const std::exception&) {
        // A refused body is not shown.
    }
    return Record + RequestBody + "@@@@" + ResponseBody;
}

void AddToDebug_HTTP(THttpRequest& Request, THttpResponse& Response) {
    DebugOutExt(HttpMonitorRecord(Request, Response, ServerSettings().MonitorHTTPHeadersOnly));
}

} // namespace ombrel
