/*
 * Turns a browser's request into a request to the service named by its "ServiceURL" parameter and
 * appends the answer to the handler's response. Run joins scheme, service, file name and the query
 * from ForwardedQuery into one target, and CheckProxyTarget must accept that target before
 * anything is sent. The response is touched last, so a refused target or a failed send leaves its
 * content as it was.
 */
#include <ombrel/server/ProxyHttpRequest.h>

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/HttpClient.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/URLEncoding.h>
#include <ombrel/server/ServerSettings.h>

#include "ProxyTargets.h"

#include <algorithm>
#include <vector>

namespace ombrel {
namespace {

// The query's items split at "&": leading blanks skipped, an item in double quotes taken whole
// with doubled quotes inside made single.
std::vector<std::string> SplitQuery(std::string_view Query) {
    // The text is already decoded, so only quotes keep a "&" inside an item: the query a=1&"b=x&y"
    // yields the items a=1 and b=x&y. An unclosed quote runs to the end of the query.
    std::vector<std::string> Items;
    std::size_t i = 0;
    while (i < Query.size()) {
        while (i < Query.size() && static_cast<unsigned char>(Query[i]) <= ' ')
            ++i;
        std::string Item;
        if (i < Query.size() && Query[i] == '"') {
            for (++i; i < Query.size(); ++i) {
                if (Query[i] == '"') {
                    if (i + 1 < Query.size() && Query[i + 1] == '"') {
                        Item += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                Item += Query[i];
            }
        }
        std::size_t End = std::min(Query.find('&', i), Query.size());
        Item += Query.substr(i, End - i);
        Items.push_back(std::move(Item));
        // Without a further "&" End is the query's size, so this step ends the loop. A trailing
        // "&" therefore adds no empty item.
        i = End + 1;
    }
    return Items;
}

std::string NameOf(const std::string& Item) { return Item.substr(0, Item.find('=')); }

std::string ValueOf(const std::string& Item) {
    std::size_t Eq = Item.find('=');
    return Eq == std::string::npos ? std::string() : Item.substr(Eq + 1);
}

} // namespace

std::string TProxyHttpRequest::ForwardedQuery(std::string_view DecodedQuery, std::string_view Cls, bool Debug) {
    // Without a class the service is asked for a plain file: no query goes out, not even "dbg".
    if (Cls.empty())
        return {};
    std::vector<std::string> Items = SplitQuery(DecodedQuery);
    std::erase_if(Items, [](const std::string& Item) { return StringsEqual(NameOf(Item), "ServiceURL"); });
    auto ClsItem = std::find_if(Items.begin(), Items.end(),
                                [](const std::string& Item) { return StringsEqual(NameOf(Item), "cls"); });
    // The class item keeps its place and the spelling of its name; only its value changes. With
    // Cls "xcode", cls=cpxy&ServiceURL=h&v=a b becomes ?cls=xcode&v=a%20b.
    if (ClsItem != Items.end())
        *ClsItem = NameOf(*ClsItem) + "=" + std::string(Cls);
    else
        Items.push_back("cls=" + std::string(Cls));
    std::string Query;
    for (const auto& Item : Items)
        Query += (Query.empty() ? "" : "&") + NameOf(Item) + "=" + encodeURIComponent(ValueOf(Item));
    if (Debug)
        Query += "&dbg=true";
    return "?" + Query;
}

void TProxyHttpRequest::Run(THttpServer& Handler, std::string_view Cls, std::string_view Method, std::string_view Body,
                            std::string_view ContentType) {
    THttpRequest& Request = Handler.Request;
    std::string Query = ForwardedQuery(Request.GetProperty_Query(), Cls,
                                       ServerSettings().GetProperty_ServerMode() == TRunMode::rmDebug);
    std::string Scheme = "http://";
    // A front server may end the TLS connection itself, so the protocol it forwards counts too.
    // Testing only the start also accepts a list such as "https, http".
    if (Request.GetProperty_Https() || LowerCase(Request.GetProperty_XForwardedProto()).rfind("https", 0) == 0)
        Scheme = "https://";
    std::string Service = Request.GetURLParameterValue("ServiceURL");
    std::string_view File = Request.UrlFileName();
    if (!File.empty() && File.front() == '/')
        File.remove_prefix(1);
    std::string Target = CheckProxyTarget(Scheme + Service + "/" + std::string(File) + Query);

    std::vector<std::string> Headers;
    if (!ContentType.empty())
        Headers.push_back("Content-Type: " + std::string(ContentType));
    THttpReply Reply;
    try {
        Reply = HttpSendRequest(Method, Target, Headers, Body);
    } catch (const EHttpClientError& E) {
        // The target holds text of the request, so it is escaped for the log; the exception raised
        // below leaves it out.
        Logger().Error("HttpProxy: Error (%s). Request Url is \"%s\"", {E.Message(), EscapeLogText(Target)});
        throw Exception("HttpProxy: Error (" + IntToStr(Reply.Code) + ").");
    }
    Handler.Response.Content += Reply.Body;
    std::string Encoding = Reply.Header("Content-Encoding");
    std::string Lower = LowerCase(Encoding);
    if (Lower.find("gzip") != std::string::npos || Lower.find("deflate") != std::string::npos) {
        // The body goes out as the service compressed it, with its encoding.
        Handler.Response.BlockCompression = true;
        Handler.Response.AddHeader("Content-Encoding", Encoding);
    }
}

} // namespace ombrel
