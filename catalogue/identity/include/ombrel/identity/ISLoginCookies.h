#pragma once
// The sign-in cookies the browser-side login script sets, and PrintHTMLHeader, the page-header
// procedure that signs the browser's user in on the page's behalf (by session, or by the
// remembered user name and password digest) and hands the account and the cookie domain to the
// page as script variables.
//
// Ownership and threads: a TLoginCookies borrows its request; PrintHTMLHeader runs on the
// request thread that writes the page and makes and frees its own client and account. The
// cookie names and domain settings are set at start-up, before requests run. Cookie values go
// to the identity service only; they never reach the page, a log or a context line.

#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class THttpRequest;
class THttpResponse;

// The cookie names.
extern std::string cCookie_SessionID;      // "JRV_SID_2"
extern std::string cCookie_LoginResult;    // "JRV_LLR_2"
extern std::string cCookie_Username;       // "JRV_UID_2"
extern std::string cCookie_PasswordDigest; // "JRV_PID_2": the remembered password's MD5 digest
extern std::string cCookie_RememberMe;     // "JRV_RID_2"
extern std::string cCookie_UserSignedOut;  // "JRV_USO_2"
extern std::string cCookie_RedirectURL;    // "JRV_RDF_2": the browser side's; not read here

// A sub-domain label stripped from the request's host, and a further label stripped before the
// cookie domain is formed (both empty by default).
extern std::string cSubdomainName;
extern std::string cCookieSubDomain;

// The sign-in cookies of one request, read through the request's cookie parser.
class TLoginCookies {
public:
    explicit TLoginCookies(THttpRequest& Request) : FRequest(Request) {}

    std::string SessionID() const;
    std::string LoginResult() const;
    std::string Username() const;
    std::string PasswordDigest() const;
    // The cookie's text equals "true" in any letter case.
    bool RememberMe() const;
    bool UserSignedOut() const;

    // Remembered, not signed out, with a user name and a digest.
    bool AutoLoginOnStart() const;
    // The login-result cookie is "true" (any case) and there is a session cookie.
    bool LoginDetected() const;

private:
    THttpRequest& FRequest;
};

// The raw cookie header holds the session cookie's name anywhere (letter case ignored).
bool CookiesSessionDefined(THttpRequest& Request);
// The "name=value" items of a raw cookie header: split at ";" and at blanks and control
// characters outside double quotes; a quoted item loses its quotes.
std::vector<std::string> ParseCookies(std::string_view Cookie);
// Without an item of that name: CookieValue is empty. Otherwise the item's value equals
// CookieValue without regard to case.
bool CookieHasValue(const std::vector<std::string>& Cookies, std::string_view CookieName, std::string_view CookieValue);
// The raw cookie header says: remembered ("true"), not signed out, user name and digest given.
bool CookiesCanAutoLogin(THttpRequest& Request);

// The request's host without cSubdomainName's label and without the port.
std::string THttpRequest_GetRunningDomain(THttpRequest& Request);
// Empty for a local request or a domain that is not a plain name (letters, digits, "." and "-"
// in non-empty labels), so a hostile Host never reaches a script string; otherwise "." and the
// running domain without cCookieSubDomain's label.
std::string THttpRequest_GetCookieDomain(THttpRequest& Request);

// The request reached the server over TLS, or through a proxy that says it did.
bool THttpRequest_CameOverTls(THttpRequest& Request);

// Sets the remembered-password cookie to Digest, or clears it when Digest is empty. The cookie
// is HttpOnly and SameSite=Strict, on the path "/" and the request's cookie domain, and Secure
// when the request came over TLS.
void WritePasswordDigestCookie(THttpRequest& Request, THttpResponse& Response, std::string_view Digest);

// The page-header procedure: the automatic sign-in block after a successful sign-in, then the
// fixed block with the cookie domain. Errors of the sign-in never reach the page writer.
void PrintHTMLHeader(THttpResponse& Response);

} // namespace ombrel
