/*
 * Turns the raw query, URL and headers of a binding into what a handler asks for: parameters,
 * document name, request kind and cookies. The constructor runs ParseURL at once, so the
 * parameters and the kind are ready before a handler sees the request. Cookies are split on first
 * use and then kept. Parameters belong to the request, and lookups hand out pointers or copies of
 * them. The catalog takes part twice: ParseURL has it detect the base URL and the destructor ends
 * that again.
 */
#include <ombrel/server/HttpRequest.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/ClientAddress.h>
#include <ombrel/server/ServerSettings.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/server/URLEncoding.h>

#include "XAppPlugins.h"

#include <algorithm>

namespace ombrel {

namespace {

struct TKindName {
    std::string_view Cls;
    TRequestKind Kind;
};

// ParseURL compares these names with a lowered "cls" value, so they must be written in lower case.
const TKindName cKindNames[] = {
    {"res", rkResource},        {"code", rkScript},     {"rep", rkReport},           {"cpxy", rkScriptProxy},
    {"blob", rkBlob},           {"xcode", rkExtScript}, {"upl", rkFileUpload},       {"form", rkForm},
    {"file", rkFile},           {"fpxy", rkFormProxy},  {"upls3", rkFileUploadS3},   {"xform", rkExtForm},
    {"dbg", rkDebugConsole},    {"soap", rkSoap},       {"upxy", rkFileUploadProxy}, {"spxy", rkSoapProxy},
    {"test", rkTestConnection}, {"json", rkJSON},       {"jpxy", rkJSONProxy},       {"health", rkHealthCheck}};

// "v2url=1" at the start or after "&", "?" or "%26", and before the end, "&" or "%26".
bool CarriesV2Url(std::string_view Query) {
    // The checks on both sides keep longer words from matching: "xv2url=1" and "v2url=10" do not
    // count, and the search goes on behind them.
    constexpr std::string_view Key = "v2url=1";
    for (std::size_t Pos = Query.find(Key); Pos != std::string_view::npos; Pos = Query.find(Key, Pos + 1)) {
        bool Before = Pos == 0 || Query[Pos - 1] == '&' || Query[Pos - 1] == '?' ||
                      (Pos >= 3 && Query.compare(Pos - 3, 3, "%26") == 0);
        std::size_t End = Pos + Key.size();
        bool After = End == Query.size() || Query[End] == '&' || Query.compare(End, 3, "%26") == 0;
        if (Before && After)
            return true;
    }
    return false;
}

} // namespace

THttpRequest::THttpRequest(THttpServerImplementation& Binding)
    : Browser(Binding.GetFieldByName("HTTP_USER_AGENT")), StartTime(UTCNow()), ServerImplementation(Binding) {
    // ParseURL reads through ServerImplementation, so it runs in the body, when the members are
    // set.
    ParseURL();
}

THttpRequest::~THttpRequest() { TCatalog::EndRequestBaseURL(); }

void THttpRequest::ParseURL() {
    std::string Query = ServerImplementation.GetProperty_QueryString();
    // A marked query may have its separators encoded, so it is decoded whole before the split:
    // "a=1%26v2url=1" becomes "a=1&v2url=1" and gives two parameters. Each value is still decoded
    // once more below.
    if (CarriesV2Url(Query))
        Query = decodeURIComponent(Query);
    // Rest and the segments are views into Query, which must stay unchanged until the loop ends.
    std::string_view Rest = Query;
    URLParameters.reserve(URLParameters.size() + static_cast<std::size_t>(std::count(Rest.begin(), Rest.end(), '&')) +
                          1);
    while (!Rest.empty()) {
        auto Amp = Rest.find('&');
        std::string_view Segment = Rest.substr(0, Amp);
        Rest = Amp == std::string_view::npos ? std::string_view{} : Rest.substr(Amp + 1);
        // "&&", a leading or a trailing "&" give empty segments: skipped, the rest still read.
        if (Segment.empty())
            continue;
        auto Parameter = std::make_unique<TURLParameter>();
        // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c". A segment
        // without "=" becomes a name with an empty value. Names are kept as written; just the
        // values are decoded.
        auto Eq = Segment.find('=');
        Parameter->Name = std::string(Segment.substr(0, Eq));
        if (Eq != std::string_view::npos)
            Parameter->Value = decodeURIComponent(Segment.substr(Eq + 1));
        URLParameters.push_back(std::move(Parameter));
    }

    std::string Url = GetProperty_Url();
    fUrlFileName = Url.substr(0, Url.find('?'));
    if (!fUrlFileName.empty() && fUrlFileName[0] == '/')
        fUrlFileName.erase(0, 1);
    auto& Cat = Catalog();
    // The module folder is tried before the base URLs, and the first base that fits ends the
    // search, so at most one prefix is removed.
    if (URLLiesInFolder(fUrlFileName, Cat.GetProperty_ModuleFileName())) {
        fUrlFileName.erase(0, Cat.GetProperty_ModuleFileName().size());
    } else {
        for (const auto& Base : Cat.GetProperty_BaseURLs())
            if (URLLiesInFolder(fUrlFileName, Base)) {
                fUrlFileName.erase(0, std::min(Base.size(), fUrlFileName.size()));
                break;
            }
    }
    // The last dot cuts off the extension: "report.v2.html" gives the document name "report.v2".
    auto Dot = fUrlFileName.rfind('.');
    fUrlDocumentName = Dot == std::string::npos ? fUrlFileName : fUrlFileName.substr(0, Dot);

    std::string Cls = LowerCase(GetURLParameterValue("cls"));
    if (Cls.empty()) {
        // Without "cls" the URL is a resource only if it has an extension and the catalog knows
        // it, as data or as a file, under its name with backslashes. Everything else is a page.
        std::string Name = ReplaceString(fUrlFileName, "/", "\\");
        bool HasExtension = !ExtractFileExt(fUrlFileName).empty();
        fRequestKind =
            HasExtension && (Cat.GetProperty_ResourceData(Name) || Cat.ResourceFileExists(Name)) ? rkResource : rkPage;
    } else {
        // A "cls" that is not in the table stays rkUnknown; it does not fall back to a page.
        fRequestKind = rkUnknown;
        for (const auto& [Name, Kind] : cKindNames)
            if (Cls == Name) {
                fRequestKind = Kind;
                break;
            }
    }
    Cat.DetectCurrentBaseURL(Url);
    if (fRequestKind == rkPage)
        ParsePageName();
}

// The first parameter of that name wins, unlike in GetTimeZoneOffset and GetThemeName, which
// search from the end. The pointer stays owned by the request; it is null when the name is absent.
TURLParameter* THttpRequest::GetURLParameterByName(std::string_view Name) const {
    for (const auto& p : URLParameters)
        if (StringsEqual(p->Name, Name))
            return p.get();
    return nullptr;
}

int32_t THttpRequest::GetTimeZoneOffset() const {
    // The last "tzo" decides: "tzo=60&tzo=120" gives 120. If that one is not a number the result
    // is 0, and earlier ones are not tried.
    for (auto p = URLParameters.rbegin(); p != URLParameters.rend(); ++p)
        if (StringsEqual((*p)->Name, "tzo")) {
            int32_t Value = 0;
            return TryStrToInt_((*p)->Value, Value) ? Value : 0;
        }
    return 0;
}

std::string THttpRequest::GetThemeName() const {
    for (auto p = URLParameters.rbegin(); p != URLParameters.rend(); ++p)
        if (StringsEqual((*p)->Name, "thm"))
            return (*p)->Value;
    return {};
}

std::string THttpRequest::GetProperty_Query() const {
    // Decoding the whole query turns an encoded "&" inside a value into a plain one, so this text
    // must not be split into parameters again.
    return decodeURIComponent(ServerImplementation.GetProperty_QueryString());
}

bool THttpRequest::IsLocalHost() {
    std::string Host = LowerCase(GetFieldByName("HTTP_HOST"));
    return Host.find("localhost") != std::string::npos || Host.find("127.0.0.1") != std::string::npos;
}

std::string THttpRequest::ClientAddress() {
    return ResolveClientAddress(GetFieldByName("REMOTE_ADDR"), GetFieldByName("HTTP_X_FORWARDED_FOR"),
                                ServerSettings().TrustedProxies);
}

std::string THttpRequest::GetProperty_WebsiteDomainName() const { return Catalog().WebsiteDomainName; }

TXAppPlugIn* TCatalog::GetPluginXApp(THttpRequest& Request) const {
    return GetPluginXApp(Request.GetFieldByName("HTTP_HOST"), Request.GetProperty_Url());
}

std::string THttpRequest::ResolveURL(std::string_view Url) const { return Catalog().ResolveURL(Url); }

std::string THttpRequest::GetProperty_BoundaryString() {
    std::string Type = GetFieldByName("CONTENT_TYPE");
    // The search runs on a lowered copy, but the boundary is cut from the original because its
    // case matters. 9 is the length of "boundary=": "boundary=AbC" gives "--AbC", as the delimiter
    // stands in the body.
    auto At = LowerCase(Type).find("boundary=");
    return At == std::string::npos ? std::string() : "--" + Type.substr(At + 9);
}

const std::vector<std::string>& THttpRequest::GetProperty_Cookies() {
    if (fCookiesRead)
        return fCookies;
    // Set before the header is read, so a request without cookies is not parsed again on each
    // call.
    fCookiesRead = true;
    std::string Text = GetFieldByName("HTTP_COOKIE");
    std::size_t Pos = 0;
    while (Pos < Text.size()) {
        while (Pos < Text.size() && Text[Pos] == ' ')
            ++Pos;
        if (Pos >= Text.size())
            break;
        std::size_t End;
        // An item that starts with a quote runs to the closing quote, and a ";" inside does not
        // split it. The quotes are dropped, and reading goes on after the next ";". If the closing
        // quote is missing, the rest of the header is taken as one item.
        if (Text[Pos] == '"') {
            End = Text.find('"', Pos + 1);
            End = End == std::string::npos ? Text.size() : End;
            fCookies.push_back(Text.substr(Pos + 1, End - Pos - 1));
            End = Text.find(';', End);
        } else {
            End = Text.find(';', Pos);
            fCookies.push_back(Text.substr(Pos, End == std::string::npos ? std::string::npos : End - Pos));
        }
        if (End == std::string::npos)
            break;
        Pos = End + 1;
    }
    return fCookies;
}

std::string THttpRequest::CookieByName(std::string_view Name) {
    for (const auto& Item : GetProperty_Cookies()) {
        auto Eq = Item.find('=');
        // Items without "=" are passed over, the first match wins, and the value is returned as
        // sent, without decoding.
        if (Eq != std::string::npos && StringsEqual(std::string_view(Item).substr(0, Eq), Name))
            return Item.substr(Eq + 1);
    }
    return {};
}

std::string THttpRequest::GetURLParameterValue(std::string_view Name) const {
    auto* p = GetURLParameterByName(Name);
    return p ? p->Value : std::string();
}

} // namespace ombrel
