// Outgoing HTTP: the one POST through which SOAP and JSON calls go (an exchangeable transport
// and decoding of compressed replies), the general request the proxy handlers and the S3
// client send, and the client's settings.
//
// Connections: a process-wide pool keeps up to MaxIdleConnections kept-alive connections per
// peer (scheme, host and port, plain or TLS), shared by all threads; a request takes the most
// recently used one or opens a new one. A kept connection the peer closed in the meantime is
// found before the request goes and replaced by a new one. When a kept connection breaks while
// the request is on its way and no answer came, the request is sent once more on a new
// connection only when it may be: GET, HEAD, PUT, DELETE and requests marked Repeatable. Other
// requests (a POST such as a sign-in) are never sent twice: once the request has gone, the
// failure is raised instead. A text body leaves with the request's head, in one write.
#pragma once

#include <ombrel/runtime/Exception.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// TLS choice a caller names; every value gives TLS 1.2 or later with verified peers.
enum TSoapSSLVersion : std::uint8_t { lvSSLv2 = 0, lvSSLv23 = 1, lvSSLv3 = 2, lvTLSv1 = 3 };

// A request that did not get a reply: no connection, a time-out, a TLS failure, a header line
// or URL that would split the request, a reply larger than MaxReplySize.
class EHttpClientError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EHttpClientError"; }
};

// Time-outs in milliseconds: ReadTimeout is the longest silence of the peer during a request,
// ConnectTimeout the longest wait for a connection. CAFile, when set, names the certificates
// peers are verified against instead of the system's store. MaxReplySize bounds a reply body,
// as received and once inflated. MaxIdleConnections is how many idle connections are kept
// open per peer (0: each request closes its connection).
struct THttpClientSettings {
    std::int32_t ReadTimeout = 120000;
    std::int32_t ConnectTimeout = 10000;
    std::string CAFile;
    std::int64_t MaxReplySize = 32 * 1024 * 1024;
    std::int32_t MaxIdleConnections = 16;
};
THttpClientSettings GetHttpClientSettings();
void SetHttpClientSettings(const THttpClientSettings& Settings);

// Time-outs (milliseconds, as in THttpClientSettings) and the resend rule of the requests of
// one caller. Repeatable: the request changes nothing at the peer, so a POST may be sent again
// as a GET would.
struct THttpCallOptions {
    std::int32_t ConnectTimeout = 10000;
    std::int32_t ReadTimeout = 120000;
    bool Repeatable = false;
};

// While it lives, the requests the creating thread sends use Options in place of the
// settings' time-outs (the innermost of nested scopes holds). Destroy on the same thread.
class THttpCallScope {
public:
    explicit THttpCallScope(const THttpCallOptions& Options);
    ~THttpCallScope();
    THttpCallScope(const THttpCallScope&) = delete;
    THttpCallScope& operator=(const THttpCallScope&) = delete;

    // The calling thread's innermost scope's options, or null.
    static const THttpCallOptions* Current();

private:
    THttpCallOptions FOptions;
    const THttpCallScope* FOuter;
};

// One reply of a general request: status code, status line, header lines (without the status
// line, without line ends) and body as received.
struct THttpReply {
    std::int32_t Code = 0;
    std::string StatusLine;
    std::vector<std::string> HeaderLines;
    std::string Body;

    // The value of the first header Name (compared without regard to case), else empty.
    std::string Header(std::string_view Name) const;
};

// Sends Method with Body (none when Method is "GET" or "HEAD") and the extra header lines to
// Url as it is (dot segments are not resolved again), following no redirection. Raises
// EHttpClientError when a header line, the method or the URL holds CR, LF or NUL (nothing is
// sent then), when the body exceeds MaxReplySize, or when no reply arrives.
THttpReply HttpSendRequest(std::string_view Method, const std::string& Url, const std::vector<std::string>& HeaderLines,
                           std::string_view Body);

// The same with the body read from Body, from its position to its end (S3 uploads of files and
// streams); the stream must be able to seek, so that its length is known before sending.
// Raises EHttpClientError also when the body cannot be read.
THttpReply HttpSendRequest(std::string_view Method, const std::string& Url, const std::vector<std::string>& HeaderLines,
                           std::istream& Body);

// The transport of SendSoapHTTPRequest: posts Request to Url and returns the status code with
// the status text, the reply body and its content encoding.
using THttpPostImpl = std::int32_t (*)(const std::string& Url, const std::string& SoapAction,
                                       TSoapSSLVersion SSLVersion, std::string& Encoding, std::string& Status,
                                       std::string& Reply, const std::string& Request);
void SetHttpPostImpl(THttpPostImpl Impl);
THttpPostImpl GetHttpPostImpl();

// The installed transport: a "text/xml; charset=utf-8" POST with the header "SOAPAction" (two
// double quotes without an action) that accepts gzip and deflate replies. A failure sets
// Status to its message and raises again.
std::int32_t HTTPClient_PostCurl(const std::string& Url, const std::string& SoapAction, TSoapSSLVersion SSLVersion,
                                 std::string& Encoding, std::string& Status, std::string& Reply,
                                 const std::string& Request);

// Posts Request through the transport (-1 without one) and inflates a gzip or deflate reply, up
// to MaxReplySize (EDecompressionError beyond).
std::int32_t SendSoapHTTPRequest(const std::string& Url, const std::string& SoapAction, TSoapSSLVersion SSLVersion,
                                 std::string& Status, std::string& Reply, const std::string& Request);

} // namespace ombrel
