#include <ombrel/server/HttpClient.h>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/RequestWork.h>

#include "HttpDecompression.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <istream>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ombrel {
namespace {

std::mutex& SettingsLock() {
    static std::mutex Lock;
    return Lock;
}

THttpClientSettings& Settings() {
    static THttpClientSettings Value;
    return Value;
}

std::atomic<THttpPostImpl> PostImpl{&HTTPClient_PostCurl};

void InitializeCurl() {
    static std::once_flag Once;
    std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Idle handles per peer, each keeping at most one open connection (and its TLS session), so
// that a handle given to a request for the same peer brings a kept connection with it.
class THandlePool {
public:
    // The peer's most recently used idle handle, else a new one.
    CURL* Take(const std::string& Peer) {
        {
            std::lock_guard Lock(FLock);
            auto Found = FIdle.find(Peer);
            if (Found != FIdle.end() && !Found->second.empty()) {
                CURL* Handle = Found->second.back();
                Found->second.pop_back();
                return Handle;
            }
        }
        InitializeCurl();
        CURL* Handle = curl_easy_init();
        if (!Handle)
            throw EHttpClientError("The HTTP client cannot be created");
        return Handle;
    }

    // Keeps the handle for the peer's next request, or closes it when Max are idle already.
    void Give(const std::string& Peer, CURL* Handle, std::int32_t Max) {
        {
            std::lock_guard Lock(FLock);
            std::vector<CURL*>& Idle = FIdle[Peer];
            if (static_cast<std::int32_t>(Idle.size()) < Max) {
                Idle.push_back(Handle);
                return;
            }
        }
        curl_easy_cleanup(Handle);
    }

private:
    std::mutex FLock;
    std::unordered_map<std::string, std::vector<CURL*>> FIdle;
};

// Never destroyed: request threads may still run while static objects are torn down.
THandlePool& Pool() {
    static auto* Instance = new THandlePool;
    return *Instance;
}

// The scheme and authority of Url in lower case: the peer whose connections a request may use.
std::string PeerOf(std::string_view Url) {
    const std::size_t Scheme = Url.find("://");
    const std::size_t Start = Scheme == std::string_view::npos ? 0 : Scheme + 3;
    return LowerCase(Url.substr(0, Url.find_first_of("/?#", Start)));
}

// A handle of the pool for one request, given back when the request is over.
class THandleLease {
public:
    THandleLease(std::string Peer, std::int32_t MaxIdle)
        : FPeer(std::move(Peer)), FMaxIdle(MaxIdle), FHandle(Pool().Take(FPeer)) {
        curl_easy_reset(FHandle);
    }
    ~THandleLease() { Pool().Give(FPeer, FHandle, FMaxIdle); }
    THandleLease(const THandleLease&) = delete;
    THandleLease& operator=(const THandleLease&) = delete;
    CURL* Get() const { return FHandle; }

private:
    std::string FPeer;
    std::int32_t FMaxIdle;
    CURL* FHandle;
};

thread_local const THttpCallScope* gvCallScope = nullptr;

struct TCurlHeaders {
    curl_slist* List = nullptr;
    ~TCurlHeaders() { curl_slist_free_all(List); }
    void Add(const std::string& Line) {
        curl_slist* Next = curl_slist_append(List, Line.c_str());
        if (!Next)
            throw EHttpClientError("Out of memory for the request headers");
        List = Next;
    }
};

using TClock = std::chrono::steady_clock;

// Progress of one transfer, to end it when the peer stays silent longer than the read time-out.
struct TTransfer {
    THttpReply* Reply;
    TClock::time_point LastActivity = TClock::now();
    curl_off_t LastBytes = 0;
    std::chrono::milliseconds ReadTimeout;
    std::int64_t MaxReplySize;
    bool TimedOut = false;
    bool TooLarge = false;
};

size_t OnBody(char* Data, size_t Size, size_t Count, void* User) {
    auto* t = static_cast<TTransfer*>(User);
    if (static_cast<std::int64_t>(t->Reply->Body.size() + Size * Count) > t->MaxReplySize) {
        t->TooLarge = true;
        return 0; // ends the transfer
    }
    t->Reply->Body.append(Data, Size * Count);
    return Size * Count;
}

// CR or LF would end the line early and let the rest become headers or a second request.
void CheckLine(std::string_view Text, std::string_view What) {
    if (Text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw EHttpClientError("The request's " + std::string(What) + " holds CR, LF or NUL");
}

size_t OnHeader(char* Data, size_t Size, size_t Count, void* User) {
    auto* t = static_cast<TTransfer*>(User);
    std::string Line(Data, Size * Count);
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == '\n'))
        Line.pop_back();
    if (Line.rfind("HTTP/", 0) == 0) {
        // A new status line (after an interim 100 reply) starts the headers again.
        t->Reply->StatusLine = Line;
        t->Reply->HeaderLines.clear();
    } else if (!Line.empty()) {
        t->Reply->HeaderLines.push_back(std::move(Line));
    }
    return Size * Count;
}

int OnProgress(void* User, curl_off_t DownTotal, curl_off_t DownNow, curl_off_t UpTotal, curl_off_t UpNow) {
    (void)DownTotal;
    (void)UpTotal;
    auto* t = static_cast<TTransfer*>(User);
    TClock::time_point Now = TClock::now();
    if (DownNow + UpNow != t->LastBytes) {
        t->LastBytes = DownNow + UpNow;
        t->LastActivity = Now;
    } else if (Now - t->LastActivity > t->ReadTimeout) {
        t->TimedOut = true;
        return 1;
    }
    return 0;
}

void SetOption(CURL* Handle, CURLoption Option, auto Value) {
    if (curl_easy_setopt(Handle, Option, Value) != CURLE_OK)
        throw EHttpClientError("The HTTP client does not accept an option");
}

} // namespace

THttpClientSettings GetHttpClientSettings() {
    std::lock_guard Lock(SettingsLock());
    return Settings();
}

void SetHttpClientSettings(const THttpClientSettings& Value) {
    std::lock_guard Lock(SettingsLock());
    Settings() = Value;
}

std::string THttpReply::Header(std::string_view Name) const {
    for (const auto& Line : HeaderLines) {
        std::size_t Colon = Line.find(':');
        if (Colon != std::string::npos && StringsEqual(std::string_view(Line).substr(0, Colon), Name))
            return Trim(std::string_view(Line).substr(Colon + 1));
    }
    return {};
}

namespace {

// A request body, from a text or from a stream's position to its end. A text goes to libcurl
// whole, so that a short request leaves in one packet with its head; a stream goes piece by
// piece. libcurl starts a request again only on a new connection, after a kept one broke before
// any answer: that is refused unless the request may be repeated, so that the peer never gets
// it twice.
struct TBody {
    std::string_view Text;
    std::istream* Stream = nullptr;
    std::istream::pos_type Start{};
    curl_off_t Size = 0;
    curl_off_t Sent = 0;
    bool Repeatable = false;
    bool Failed = false;
    int Starts = 0;
    bool StartedAgain = false;
};

size_t OnReadBody(char* Buffer, size_t Size, size_t Count, void* User) {
    auto* b = static_cast<TBody*>(User);
    const curl_off_t Wanted = std::min(static_cast<curl_off_t>(Size * Count), b->Size - b->Sent);
    if (Wanted == 0)
        return 0;
    b->Stream->read(Buffer, static_cast<std::streamsize>(Wanted));
    const std::streamsize Got = b->Stream->gcount();
    if (Got <= 0) {
        b->Failed = true;
        return CURL_READFUNC_ABORT;
    }
    b->Sent += Got;
    return static_cast<size_t>(Got);
}

int OnSeekBody(void* User, curl_off_t Offset, int Origin) {
    auto* b = static_cast<TBody*>(User);
    if (Offset != 0 || Origin != SEEK_SET)
        return CURL_SEEKFUNC_FAIL;
    b->Stream->clear();
    b->Stream->seekg(b->Start);
    if (!*b->Stream)
        return CURL_SEEKFUNC_FAIL;
    b->Sent = 0;
    return CURL_SEEKFUNC_OK;
}

// Called before the request goes on a connection: once, and again for each new start.
int OnRequestStart(void* User, char*, char*, int, int) {
    auto* b = static_cast<TBody*>(User);
    if (++b->Starts > 1 && !b->Repeatable) {
        b->StartedAgain = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

bool IsRepeatableMethod(std::string_view Method) {
    return Method == "GET" || Method == "HEAD" || Method == "PUT" || Method == "DELETE" || Method == "OPTIONS";
}

// Sends one request with Body (none for GET and HEAD).
THttpReply Perform(std::string_view Method, const std::string& Url, const std::vector<std::string>& HeaderLines,
                   TBody& Body) {
    THttpClientSettings Config = GetHttpClientSettings();
    THttpCallOptions Call{Config.ConnectTimeout, Config.ReadTimeout, false};
    if (const THttpCallOptions* Scoped = THttpCallScope::Current())
        Call = *Scoped;
    Body.Repeatable = Call.Repeatable || IsRepeatableMethod(Method);
    THttpReply Reply;
    TTransfer Transfer{&Reply, TClock::now(), 0, std::chrono::milliseconds(Call.ReadTimeout), Config.MaxReplySize};
    CheckLine(Method, "method");
    CheckLine(Url, "URL");
    for (const auto& Line : HeaderLines)
        CheckLine(Line, "header");
    THandleLease Lease(PeerOf(Url), Config.MaxIdleConnections);
    CURL* h = Lease.Get();
    char ErrorText[CURL_ERROR_SIZE] = "";
    TCurlHeaders Headers;
    for (const auto& Line : HeaderLines)
        Headers.Add(Line);
    Headers.Add("Expect:"); // no wait for an interim reply before the body

    SetOption(h, CURLOPT_URL, Url.c_str());
    SetOption(h, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(h, CURLOPT_NOSIGNAL, 1L);
    SetOption(h, CURLOPT_FOLLOWLOCATION, 0L);
    SetOption(h, CURLOPT_PATH_AS_IS, 1L);
    SetOption(h, CURLOPT_ERRORBUFFER, ErrorText);
    SetOption(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Call.ConnectTimeout));
    SetOption(h, CURLOPT_MAXCONNECTS, 1L);
    SetOption(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    SetOption(h, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!Config.CAFile.empty())
        SetOption(h, CURLOPT_CAINFO, Config.CAFile.c_str());
    std::string CustomMethod(Method);
    if (Method == "GET") {
        SetOption(h, CURLOPT_HTTPGET, 1L);
    } else if (Method == "HEAD") {
        SetOption(h, CURLOPT_NOBODY, 1L);
    } else {
        // A text goes as a POST's body, a stream as a PUT's; another method names itself.
        if (Body.Stream) {
            SetOption(h, CURLOPT_UPLOAD, 1L);
            SetOption(h, CURLOPT_INFILESIZE_LARGE, Body.Size);
            SetOption(h, CURLOPT_READFUNCTION, &OnReadBody);
            SetOption(h, CURLOPT_READDATA, &Body);
            SetOption(h, CURLOPT_SEEKFUNCTION, &OnSeekBody);
            SetOption(h, CURLOPT_SEEKDATA, &Body);
        } else {
            SetOption(h, CURLOPT_POSTFIELDSIZE_LARGE, Body.Size);
            SetOption(h, CURLOPT_POSTFIELDS, Body.Text.empty() ? "" : Body.Text.data());
        }
        if (Method != (Body.Stream ? "PUT" : "POST"))
            SetOption(h, CURLOPT_CUSTOMREQUEST, CustomMethod.c_str());
    }
    SetOption(h, CURLOPT_PREREQFUNCTION, &OnRequestStart);
    SetOption(h, CURLOPT_PREREQDATA, &Body);
    SetOption(h, CURLOPT_HTTPHEADER, Headers.List);
    SetOption(h, CURLOPT_WRITEFUNCTION, &OnBody);
    SetOption(h, CURLOPT_WRITEDATA, &Transfer);
    SetOption(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    SetOption(h, CURLOPT_HEADERDATA, &Transfer);
    SetOption(h, CURLOPT_NOPROGRESS, 0L);
    SetOption(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    SetOption(h, CURLOPT_XFERINFODATA, &Transfer);

    CURLcode rc;
    {
        // What the request holds for its database work goes to another while the peer answers.
        TOutsideWait Waiting;
        rc = curl_easy_perform(h);
    }
    // The custom method text, the header list, the error buffer and the body die with this
    // call: the handle must not keep them.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, nullptr);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, nullptr);
    if (rc != CURLE_OK) {
        if (Transfer.TimedOut)
            throw EHttpClientError("Read timed out");
        if (Transfer.TooLarge)
            throw EHttpClientError("The reply is larger than " + std::to_string(Config.MaxReplySize) + " bytes");
        if (Body.Failed)
            throw EHttpClientError("The request body cannot be read");
        if (Body.StartedAgain)
            throw EHttpClientError("The connection broke before an answer came; the request is not sent again");
        throw EHttpClientError(ErrorText[0] ? std::string(ErrorText) : std::string(curl_easy_strerror(rc)));
    }
    long Code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &Code);
    Reply.Code = static_cast<std::int32_t>(Code);
    return Reply;
}

} // namespace

THttpCallScope::THttpCallScope(const THttpCallOptions& Options) : FOptions(Options), FOuter(gvCallScope) {
    gvCallScope = this;
}

THttpCallScope::~THttpCallScope() { gvCallScope = FOuter; }

const THttpCallOptions* THttpCallScope::Current() { return gvCallScope ? &gvCallScope->FOptions : nullptr; }

THttpReply HttpSendRequest(std::string_view Method, const std::string& Url, const std::vector<std::string>& HeaderLines,
                           std::string_view Body) {
    TBody Source;
    Source.Text = Body;
    Source.Size = static_cast<curl_off_t>(Body.size());
    return Perform(Method, Url, HeaderLines, Source);
}

THttpReply HttpSendRequest(std::string_view Method, const std::string& Url, const std::vector<std::string>& HeaderLines,
                           std::istream& Body) {
    std::istream::pos_type Start = Body.tellg();
    Body.seekg(0, std::ios::end);
    std::istream::pos_type End = Body.tellg();
    Body.seekg(Start);
    if (Start == std::istream::pos_type(-1) || End == std::istream::pos_type(-1) || !Body)
        throw EHttpClientError("The request body cannot be read");
    TBody Source;
    Source.Stream = &Body;
    Source.Start = Start;
    Source.Size = static_cast<curl_off_t>(End - Start);
    return Perform(Method, Url, HeaderLines, Source);
}

void SetHttpPostImpl(THttpPostImpl Impl) { PostImpl.store(Impl); }

THttpPostImpl GetHttpPostImpl() { return PostImpl.load(); }

std::int32_t HTTPClient_PostCurl(const std::string& Url, const std::string& SoapAction, TSoapSSLVersion,
                                 std::string& Encoding, std::string& Status, std::string& Reply,
                                 const std::string& Request) {
    Reply.clear();
    Encoding.clear();
    std::vector<std::string> Headers{
        "Content-Type: text/xml; charset=utf-8",
        "SOAPAction: " + (SoapAction.empty() ? std::string("\"\"") : SoapAction),
        "Accept-Encoding: gzip, deflate",
    };
    THttpReply Answer;
    try {
        Answer = HttpSendRequest("POST", Url, Headers, Request);
    } catch (const std::exception& E) {
        Reply.clear();
        Status = E.what();
        throw;
    }
    Status = Answer.StatusLine;
    Encoding = Answer.Header("Content-Encoding");
    Reply = std::move(Answer.Body);
    return Answer.Code;
}

std::int32_t SendSoapHTTPRequest(const std::string& Url, const std::string& SoapAction, TSoapSSLVersion SSLVersion,
                                 std::string& Status, std::string& Reply, const std::string& Request) {
    Status.clear();
    Reply.clear();
    THttpPostImpl Impl = GetHttpPostImpl();
    if (!Impl)
        return -1;
    std::string Encoding;
    std::int32_t Code = Impl(Url, SoapAction, SSLVersion, Encoding, Status, Reply, Request);
    if (!Reply.empty()) {
        std::string Lower = LowerCase(Encoding);
        auto Limit = static_cast<std::size_t>(std::max<std::int64_t>(GetHttpClientSettings().MaxReplySize, 0));
        if (Lower.find("gzip") != std::string::npos)
            Reply = GZipDecompress(Reply, Limit);
        else if (Lower.find("deflate") != std::string::npos)
            Reply = ZDecompressHTTPReply(Reply, Limit);
    }
    return Code;
}

} // namespace ombrel
