/*
 * Reads the sign-in cookies of a request, derives the domain cookies are set for, writes the
 * password digest cookie and puts the sign-in script at the head of a page. PrintHTMLHeader drives
 * the page part: WriteAutoLogin checks the cookies, tries the session first and the remembered
 * user name and digest second, and appends the account as JSON to the response. The cookies are
 * judged both through TLoginCookies and from the raw HTTP_COOKIE field, and the two views must
 * agree before a sign-in is tried. Cookie names and domain labels are process-wide and read
 * without a lock, so they must be set before requests are served.
 */
#include <ombrel/identity/ISLoginCookies.h>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/HostName.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/runtime/JSONWriter.h>
#include <ombrel/runtime/TextHelpers.h>
#include <ombrel/identity/ISLoginThrottle.h>
#include <ombrel/identity/_yrq_ISClient.h>

#include <memory>
#include <optional>

namespace ombrel {

// Constant-initialised, so a module that sets them while libraries load keeps its values.
constinit std::string cCookie_SessionID = "JRV_SID_2";
constinit std::string cCookie_LoginResult = "JRV_LLR_2";
constinit std::string cCookie_Username = "JRV_UID_2";
constinit std::string cCookie_PasswordDigest = "JRV_PID_2";
constinit std::string cCookie_RememberMe = "JRV_RID_2";
constinit std::string cCookie_UserSignedOut = "JRV_USO_2";
constinit std::string cCookie_RedirectURL = "JRV_RDF_2";

constinit std::string cSubdomainName;
constinit std::string cCookieSubDomain;

namespace {

bool IsTrue(std::string_view S) { return StringsEqual(S, "true"); }

// Text without the label Label and its "." at its start (letter case ignored); unchanged when
// Label is empty or not there.
std::string WithoutLabel(std::string Text, std::string_view Label) {
    if (!Label.empty() && Text.size() > Label.size() && Text[Label.size()] == '.' &&
        StringsEqual(std::string_view(Text).substr(0, Label.size()), Label))
        Text.erase(0, Label.size() + 1);
    return Text;
}

} // namespace

// Cookies ------------------------------------------------------------------------------------------

std::string TLoginCookies::SessionID() const { return FRequest.CookieByName(cCookie_SessionID); }
std::string TLoginCookies::LoginResult() const { return FRequest.CookieByName(cCookie_LoginResult); }
std::string TLoginCookies::Username() const { return FRequest.CookieByName(cCookie_Username); }
std::string TLoginCookies::PasswordDigest() const { return FRequest.CookieByName(cCookie_PasswordDigest); }
bool TLoginCookies::RememberMe() const { return IsTrue(FRequest.CookieByName(cCookie_RememberMe)); }
bool TLoginCookies::UserSignedOut() const { return IsTrue(FRequest.CookieByName(cCookie_UserSignedOut)); }

// A sign-out mark outweighs "remember me", so a user who signed out is not signed in again by the
// cookies still held.
bool TLoginCookies::AutoLoginOnStart() const {
    return RememberMe() && !UserSignedOut() && !Username().empty() && !PasswordDigest().empty();
}

// Both are needed: a session identifier without the "true" mark does not count as a sign-in.
bool TLoginCookies::LoginDetected() const { return IsTrue(LoginResult()) && !SessionID().empty(); }

// Splits at blanks and semicolons: "a=1; b=2" gives "a=1" and "b=2". Each round starts on a
// character that is not blank and consumes at least that one, so the loop ends for every input.
std::vector<std::string> ParseCookies(std::string_view Cookie) {
    std::vector<std::string> Items;
    auto IsBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t P = 0;
    const std::size_t End = Cookie.size();
    while (P < End && IsBlank(Cookie[P]))
        ++P;
    while (P < End) {
        std::string Item;
        // Quotes count only at the start of an item, where they keep separators: "a=x;y" in quotes
        // stays one item. Without a closing quote the item runs to the end of the text.
        if (Cookie[P] == '"') {
            // A quoted item: "" inside stands for one quote.
            ++P;
            while (P < End) {
                if (Cookie[P] == '"') {
                    if (P + 1 < End && Cookie[P + 1] == '"') {
                        Item += '"';
                        P += 2;
                        continue;
                    }
                    ++P;
                    break;
                }
                Item += Cookie[P++];
            }
        } else {
            const std::size_t Start = P;
            while (P < End && !IsBlank(Cookie[P]) && Cookie[P] != ';')
                ++P;
            Item.assign(Cookie.substr(Start, P - Start));
        }
        Items.push_back(std::move(Item));
        while (P < End && IsBlank(Cookie[P]))
            ++P;
        if (P < End && Cookie[P] == ';') {
            ++P;
            while (P < End && IsBlank(Cookie[P]))
                ++P;
            // A semicolon at the very end still opens an item, so "a=1;" gives "a=1" and an empty
            // one.
            if (P == End)
                Items.emplace_back();
        }
    }
    return Items;
}

bool CookieHasValue(const std::vector<std::string>& Cookies, std::string_view CookieName,
                    std::string_view CookieValue_) {
    std::optional<std::string_view> Value = FindNameValue(Cookies, CookieName);
    // A missing cookie equals an empty value, so asking for "true" fails when the cookie is
    // absent.
    if (!Value)
        return CookieValue_.empty();
    return StringsEqual(*Value, CookieValue_);
}

namespace {

// Finds the name anywhere in the header, even inside a value, so it is only a hint; WriteAutoLogin
// pairs it with LoginDetected.
bool SessionNamed(std::string_view RawCookie) {
    return LowerCase(RawCookie).find(LowerCase(cCookie_SessionID)) != std::string::npos;
}

// The same conditions as AutoLoginOnStart, taken from the raw header.
bool CanAutoLogin(std::string_view RawCookie) {
    const std::vector<std::string> Cookies = ParseCookies(RawCookie);
    auto Given = [&](const std::string& Name) {
        std::optional<std::string_view> Value = FindNameValue(Cookies, Name);
        return Value && !Value->empty();
    };
    return CookieHasValue(Cookies, cCookie_RememberMe, "true") &&
           !CookieHasValue(Cookies, cCookie_UserSignedOut, "true") && Given(cCookie_Username) &&
           Given(cCookie_PasswordDigest);
}

} // namespace

bool CookiesSessionDefined(THttpRequest& Request) { return SessionNamed(Request.GetFieldByName("HTTP_COOKIE")); }

bool CookiesCanAutoLogin(THttpRequest& Request) { return CanAutoLogin(Request.GetFieldByName("HTTP_COOKIE")); }

// Domains ------------------------------------------------------------------------------------------

std::string THttpRequest_GetRunningDomain(THttpRequest& Request) {
    std::string Domain = WithoutLabel(Request.GetFieldByName("HTTP_HOST"), cSubdomainName);
    if (std::size_t Colon = Domain.find(':'); Colon != std::string::npos)
        Domain.erase(Colon);
    return Domain;
}

// An empty result means no Domain attribute, which ties the cookie to the exact host. The host
// text comes from the request and ends up in a header and a script, hence the check of its form.
std::string THttpRequest_GetCookieDomain(THttpRequest& Request) {
    if (Request.IsLocalHost())
        return {};
    std::string Domain = WithoutLabel(THttpRequest_GetRunningDomain(Request), cCookieSubDomain);
    if (Domain.empty() || !IsWellFormedHost(Domain))
        return {};
    return "." + Domain;
}

// The forwarded field covers TLS that ends at a proxy. Only its start counts: "https, http"
// passes, "http, https" does not.
bool THttpRequest_CameOverTls(THttpRequest& Request) {
    return Request.GetProperty_Https() || LowerCase(Request.GetProperty_XForwardedProto()).starts_with("https");
}

void WritePasswordDigestCookie(THttpRequest& Request, THttpResponse& Response, std::string_view Digest) {
    std::string Cookie = cCookie_PasswordDigest + "=" + std::string(Digest) + "; Path=/";
    // An empty digest deletes the cookie. Browsers match a cookie by name, path and domain, so
    // deletion must send the same Path and Domain as the write did.
    if (Digest.empty())
        Cookie += "; Max-Age=0; Expires=Thu, 01 Jan 1970 00:00:00 GMT";
    if (const std::string Domain = THttpRequest_GetCookieDomain(Request); !Domain.empty())
        Cookie += "; Domain=" + Domain;
    Cookie += "; HttpOnly; SameSite=Strict";
    // Browsers refuse a Secure cookie that arrives over plain HTTP, so the attribute is added only
    // for TLS.
    if (THttpRequest_CameOverTls(Request))
        Cookie += "; Secure";
    Response.AddHeader("Set-Cookie", Cookie);
}

// Page header ---------------------------------------------------------------------------------------

namespace {

void WriteLine(THttpResponse& Response, std::string_view S) {
    Response.Content += S;
    Response.Content += '\r';
}

// Signs in by a session: the session's account, shared read-only with the sessions cache, or
// null for an empty or invalid session.
std::shared_ptr<const TISUserAccount> LoginBySession(TISClient& Client, const std::string& SessionID) {
    if (SessionID.empty())
        return nullptr;
    try {
        return Client.ValidateSession(SessionID, false);
    } catch (const std::exception&) {
        // A failed check looks like no session, which lets the caller go on to the digest.
        return nullptr;
    }
}

// The automatic sign-in block, written only after a sign-in succeeded.
void WriteAutoLogin(THttpResponse& Response, THttpRequest& Request) {
    TLoginCookies Cookies(Request);
    const std::string RawCookie = Request.GetFieldByName("HTTP_COOKIE");
    if (RawCookie.empty() || !((Cookies.LoginDetected() && SessionNamed(RawCookie)) || CanAutoLogin(RawCookie)))
        return;
    const std::string SessionID = Cookies.LoginDetected() ? Cookies.SessionID() : std::string();
    const bool AutoLogin = Cookies.AutoLoginOnStart();
    // The raw header may pass while the parsed cookies offer neither way in; then no client is
    // created.
    if (!AutoLogin && SessionID.empty())
        return;
    std::unique_ptr<TISClient> Client = CreateISClient(nullptr);
    if (!Client)
        return;
    std::shared_ptr<const TISUserAccount> Account;
    try {
        Account = LoginBySession(*Client, SessionID);
        // The digest is tried only when the session gave no account, and through the throttle with
        // the caller's address.
        if (!Account && AutoLogin) {
            TOwned<TISUserAccount> SignedIn = TISUserAccount::NewUserAccount();
            ThrottledLogin(*Client, Cookies.Username(), Cookies.PasswordDigest(), true, *SignedIn,
                           Request.ClientAddress());
            Account = std::move(SignedIn);
        }
    } catch (const std::exception&) {
        // A refused sign-in must not break the page: it is written without the account block, and
        // the client is still destroyed below.
        Account = nullptr;
    }
    DestroyISClient(std::move(Client));
    if (!Account)
        return;
    std::string AccountJSON;
    // Writing only reads the account's fields, so the shared one is written as it is.
    TJSONWriter(AccountJSON).Object(const_cast<TISUserAccount*>(Account.get()));
    WriteLine(Response, "<script type=\"text/javascript\">");
    WriteLine(Response, "var _$gv_AutoLoginResult = " + AccountJSON + ";");
    WriteLine(Response, "</script>");
}

} // namespace

void PrintHTMLHeader(THttpResponse& Response) {
    // A response without a server has no request: the automatic sign-in is skipped and the cookie
    // domain is written empty.
    THttpRequest* Request = Response.HTTPServer ? &Response.HTTPServer->Request : nullptr;
    if (Request)
        WriteAutoLogin(Response, *Request);
    WriteLine(Response, "<script type=\"text/javascript\">");
    WriteLine(Response, "var _$gv_AutoLoginAtStartup = true;");
    WriteLine(Response,
              "var _$gv_CookieDomainName   = \"" + (Request ? THttpRequest_GetCookieDomain(*Request) : "") + "\";");
    WriteLine(Response, "var _$fLoginManager = null;");
    WriteLine(Response, "</script>");
}

} // namespace ombrel
