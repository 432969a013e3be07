/*
 * Serves one request through Apache's request record, calling Apache by pointers that dlsym finds
 * in the running process. The constructor binds these pointers, so the members use gvApache
 * without a check of their own. Both buffer getters go through ReadBody, which reads the client's
 * body once into FData and keeps the outcome in FAvailableData. On the way out SendHeaders sorts
 * the header text into Apache's tables and SendData writes the body, so status and headers belong
 * before the first body bytes.
 */
#include "Apache2ServerImplementation.h"

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/Facade.h>

#include <apr_portable.h>
#include <httpd.h>
#include <http_connection.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <utility>

namespace ombrel {

namespace {

// Apache's functions as the binding calls them, filled from the running process.
struct TApacheFunctions {
    char* (*apr_pstrdup)(apr_pool_t*, const char*);
    const char* (*apr_table_get)(const apr_table_t*, const char*);
    void (*apr_table_set)(apr_table_t*, const char*, const char*);
    void (*apr_table_add)(apr_table_t*, const char*, const char*);
    void (*apr_table_merge)(apr_table_t*, const char*, const char*);
    void (*ap_set_content_type)(request_rec*, const char*);
    int (*ap_rwrite)(const void*, int, request_rec*);
    int (*ap_should_client_block)(request_rec*);
    long (*ap_get_client_block)(request_rec*, char*, apr_size_t);
    void* ap_hook_handler; // bound, never called
    int (*ap_setup_client_block)(request_rec*, int);
    apr_socket_t* (*ap_get_conn_socket)(conn_rec*);
    apr_status_t (*apr_os_sock_get)(apr_os_sock_t*, apr_socket_t*);
};

TApacheFunctions gvApache;
// Turns true only after gvApache is complete; the atomic store publishes the pointers to each
// thread that then reads true.
std::atomic<bool> gvApacheCallbacksOK{false};
std::mutex gvBindLock;

// F is deduced from the field, so the address is cast to exactly that pointer type and the field's
// declaration must match Apache's signature.
template <class F>
void Bind(F& Function, const char* Name) {
    void* Address = dlsym(RTLD_DEFAULT, Name);
    if (!Address)
        throw Exception(std::string("No address defined for ") + Name);
    Function = reinterpret_cast<F>(Address);
}

const std::pair<const char*, const char*> cHeaderNames[] = {{"HTTP_ACCEPT", "Accept"},
                                                            {"HTTP_ACCEPT_ENCODING", "Accept-Encoding"},
                                                            {"CONTENT_LENGTH", "Content-Length"},
                                                            {"CONTENT_TYPE", "Content-Type"},
                                                            {"HTTP_IF_MODIFIED_SINCE", "If-Modified-Since"},
                                                            {"HTTP_REFERER", "Referer"},
                                                            {"HTTP_COOKIE", "Cookie"},
                                                            {"HTTP_FROM", "From"},
                                                            {"HTTP_DATE", "Date"},
                                                            {"HTTP_USER_AGENT", "User-Agent"},
                                                            {"HTTP_CONNECTION", "Connection"},
                                                            {"HTTP_AUTHORIZATION", "Authorization"},
                                                            {"HTTP_EXPIRES", "Expires"},
                                                            {"HTTP_CACHE_CONTROL", "Cache-Control"}};

constexpr apr_size_t cReadChunk = 65536;
// A body is refused once it reaches 2147483646 bytes, so the count with its closing NUL still fits
// int32_t.
constexpr std::size_t cMaxBody = INT32_MAX - 1;

} // namespace

void BindApacheFunctions() {
    // The usual path takes no lock; only requests that arrive before the first successful binding
    // go on to it.
    if (gvApacheCallbacksOK)
        return;
    std::lock_guard Lock(gvBindLock);
    // Another thread may have finished the binding while this one waited for the lock.
    if (gvApacheCallbacksOK)
        return;
    // Filled in a local copy: when a Bind throws, gvApache is untouched and the flag stays false,
    // so the next call starts again from the first name.
    TApacheFunctions f{};
    Bind(f.apr_pstrdup, "apr_pstrdup");
    Bind(f.apr_table_get, "apr_table_get");
    Bind(f.apr_table_set, "apr_table_set");
    Bind(f.apr_table_add, "apr_table_add");
    Bind(f.apr_table_merge, "apr_table_merge");
    Bind(f.ap_set_content_type, "ap_set_content_type");
    Bind(f.ap_rwrite, "ap_rwrite");
    Bind(f.ap_should_client_block, "ap_should_client_block");
    Bind(f.ap_get_client_block, "ap_get_client_block");
    Bind(f.ap_hook_handler, "ap_hook_handler");
    Bind(f.ap_setup_client_block, "ap_setup_client_block");
    Bind(f.ap_get_conn_socket, "ap_get_conn_socket");
    Bind(f.apr_os_sock_get, "apr_os_sock_get");
    gvApache = f;
    gvApacheCallbacksOK = true;
}

bool ApacheCallbacksOK() { return gvApacheCallbacksOK; }

std::string ApacheHeaderName(std::string_view CGIName) {
    for (const auto& [Name, Header] : cHeaderNames)
        if (CGIName == Name)
            return Header;
    return std::string(CGIName);
}

// The request record is borrowed, not owned, and must outlive this object.
TApache2ServerImplementation::TApache2ServerImplementation(request_rec* Req) : FReq(Req) {
    BindApacheFunctions();
    gvApache.ap_set_content_type(FReq, "text/html");
}

int32_t TApache2ServerImplementation::GetProperty_StatusCode() const { return FReq->status; }

void TApache2ServerImplementation::SetProperty_StatusCode(int32_t Value) { FReq->status = Value; }

std::string TApache2ServerImplementation::GetProperty_RequestMethod() const { return FReq->method ? FReq->method : ""; }

const char* TApache2ServerImplementation::GetProperty_PathInfo() const { return FReq->path_info; }

std::string TApache2ServerImplementation::GetProperty_QueryString() const { return FReq->args ? FReq->args : ""; }

// The pointer leads into FData, which is filled at most once, so it stays valid while this object
// lives. It is null when there was no body or reading it failed.
const uint8_t* TApache2ServerImplementation::GetProperty_Buffer() const {
    ReadBody();
    return FAvailableData > 0 ? FData.data() : nullptr;
}

uint32_t TApache2ServerImplementation::GetProperty_BufferSize() const {
    ReadBody();
    // The closing NUL is not counted: a body of 10 bytes is held as 11 and reported as 10.
    return FAvailableData > 0 ? static_cast<uint32_t>(FAvailableData - 1) : 0;
}

std::string TApache2ServerImplementation::GetProperty_URL() const {
    return const_cast<TApache2ServerImplementation*>(this)->GetFieldByName("URL");
}

void TApache2ServerImplementation::ReadBody() const {
    if (FAvailableData != -1)
        return;
    // Set before anything is read, so after a failure or ERequestTooLarge a later call does not
    // touch the connection again but reports an empty body.
    FAvailableData = 0;
    // De-chunked, so bodies without a Content-Length are read too.
    if (gvApache.ap_setup_client_block(FReq, REQUEST_CHUNKED_DECHUNK) != OK || !gvApache.ap_should_client_block(FReq))
        return;
    std::vector<uint8_t> Data;
    std::size_t Read = 0;
    for (;;) {
        // Makes room for a full chunk and the NUL after the bytes already held: with 1000 bytes
        // read the buffer becomes 1000 + 65536 + 1 = 66537.
        Data.resize(Read + cReadChunk + 1);
        long Count = gvApache.ap_get_client_block(FReq, reinterpret_cast<char*>(Data.data() + Read), cReadChunk);
        if (Count < 0)
            return; // a broken body counts as empty
        if (Count == 0)
            break;
        Read += static_cast<std::size_t>(Count);
        // Refused as soon as the limit is reached, whatever the client announced; the size
        // with its closing NUL must fit the 32-bit count.
        if ((BodyLimit >= 0 && static_cast<int64_t>(Read) >= BodyLimit) || Read >= cMaxBody)
            throw ERequestTooLarge();
    }
    // Cuts the unused rest of the last chunk off, keeping one byte for the NUL.
    Data.resize(Read + 1);
    Data[Read] = 0;
    FData = std::move(Data);
    FAvailableData = static_cast<int32_t>(Read + 1);
}

// An unset variable gives an empty string, so callers cannot tell it from one set to nothing.
std::string TApache2ServerImplementation::Variable(const char* Name) const {
    const char* Value = gvApache.apr_table_get(FReq->subprocess_env, Name);
    return Value ? Value : "";
}

// The name is matched without regard to case. The special names are tested first; HTTP_HOST would
// otherwise fall into the general HTTP_ branch.
std::string TApache2ServerImplementation::GetFieldByName(std::string_view Name) {
    std::string Upper = UpperCase(Name);
    if (Upper == "UNMAPPED_REMOTE_USER")
        return Variable("REMOTE_USER");
    if (Upper == "SERVER_PORT_SECURE")
        return "0";
    if (Upper == "URL")
        return FReq->uri ? FReq->uri : "";
    if (Upper == "HTTP_HOST")
        return FReq->hostname ? FReq->hostname : "";
    if (Upper.rfind("HTTP_", 0) == 0) {
        // HTTP_USER_AGENT, for example, is looked up as User-Agent. When the client did not send
        // the header, the search goes on in the server's variables.
        const char* Value = gvApache.apr_table_get(FReq->headers_in, ApacheHeaderName(Upper).c_str());
        if (Value)
            return Value;
    }
    return Variable(Upper.c_str());
}

bool TApache2ServerImplementation::SendData(const void* Buffer, uint32_t Length) {
    return gvApache.ap_rwrite(Buffer, static_cast<int>(Length), FReq) >= 0;
}

bool TApache2ServerImplementation::ClientGone() {
    apr_socket_t* Socket = FReq->connection ? gvApache.ap_get_conn_socket(FReq->connection) : nullptr;
    apr_os_sock_t Descriptor = -1;
    // Without a usable descriptor nothing can be learned, and the client counts as still there.
    if (!Socket || gvApache.apr_os_sock_get(&Descriptor, Socket) != APR_SUCCESS || Descriptor < 0)
        return false;
    // A look that takes nothing: the end of the stream or an error means the client is gone.
    char Byte;
    // MSG_PEEK leaves waiting bytes for Apache to read and MSG_DONTWAIT keeps a quiet client from
    // blocking the thread; that case gives EAGAIN and means the connection is open.
    const ssize_t Got = recv(Descriptor, &Byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return Got == 0 || (Got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

int32_t TApache2ServerImplementation::NativeRequestResult(TRequestResult Result) const {
    switch (Result) {
    case rrDone:
        return DONE;
    // DECLINED tells Apache that this handler did not take the request, so it may offer it to
    // others.
    case rrError:
        return DECLINED;
    case rrOK:
        return OK;
    default:
        return NativeResult;
    }
}

void TApache2ServerImplementation::SendHeaders(const std::string& HeaderText) {
    // The text is copied into the request's pool because the string is a temporary and Apache
    // reads the pointer later.
    FReq->status_line = gvApache.apr_pstrdup(FReq->pool, GetStatusString().c_str());
    for (std::string_view Rest = HeaderText; !Rest.empty();) {
        const auto End = Rest.find("\r\n");
        const std::string_view Line = Rest.substr(0, End);
        // Skips the line and its CRLF; a last line without one uses up the rest and ends the loop.
        Rest.remove_prefix(End == std::string_view::npos ? Rest.size() : End + 2);
        // Only the first colon splits, so a value such as 12:30 keeps its own.
        auto Colon = Line.find(':');
        std::string Name(Colon == std::string_view::npos ? std::string_view() : Line.substr(0, Colon));
        // The blank after the colon is no part of the value: Apache writes its own, and its
        // filters match the content type from its first character.
        std::string Value = Colon == std::string_view::npos ? "" : TrimLeft(Line.substr(Colon + 1));
        // The content type needs a pool copy because Apache keeps the pointer, while the apr_table
        // calls copy name and value themselves. Length and encoding replace an earlier value.
        // Cookies are added as separate entries, since merging would join them with commas. The
        // others are merged into err_headers_out, which Apache sends with error answers too.
        if (StringsEqual(Name, "Content-Type"))
            gvApache.ap_set_content_type(FReq, gvApache.apr_pstrdup(FReq->pool, LowerCase(Value).c_str()));
        else if (StringsEqual(Name, "Content-Length") || StringsEqual(Name, "Transfer-Encoding"))
            gvApache.apr_table_set(FReq->headers_out, Name.c_str(), Value.c_str());
        else if (StringsEqual(Name, "Set-Cookie"))
            gvApache.apr_table_add(FReq->err_headers_out, Name.c_str(), Value.c_str());
        else
            gvApache.apr_table_merge(FReq->err_headers_out, Name.c_str(), Value.c_str());
    }
}

} // namespace ombrel
