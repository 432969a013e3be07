#include "ExtensionRequest.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

namespace ombrel::host {

namespace {

// The room for replies a request thread keeps between requests.
constexpr std::size_t cKeptReplyRoom = 64 * 1024;

TExtensionRequest& Of(HCONN Conn) { return *static_cast<TExtensionRequest*>(Conn); }

ISAPI_BOOL CallGetServerVariable(HCONN Conn, const char* Name, void* Buffer, uint32_t* Size) {
    return Of(Conn).GetServerVariable(Name, Buffer, Size);
}
ISAPI_BOOL CallWriteClient(HCONN Conn, const void* Buffer, uint32_t* Bytes, uint32_t) {
    return Of(Conn).WriteClient(Buffer, Bytes);
}
ISAPI_BOOL CallReadClient(HCONN Conn, void* Buffer, uint32_t* Size) { return Of(Conn).ReadClient(Buffer, Size); }
ISAPI_BOOL CallServerSupportFunction(HCONN Conn, uint32_t Request, void* Buffer, uint32_t* Size, void* Extra) {
    return Of(Conn).ServerSupportFunction(Request, Buffer, Size, Extra);
}

// ASCII letter case, as header names have it (std::toupper asks the locale for every byte).
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(std::string_view A, std::string_view B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

// The CGI name of a request header: "HTTP_" and the name in upper case with "-" as "_".
char CgiChar(char c) { return c == '-' ? '_' : AsciiUpper(c); }

std::string CgiName(std::string_view Header) {
    std::string Name = "HTTP_";
    for (char c : Header)
        Name += CgiChar(c);
    return Name;
}

// Whether Name is the CGI name of Header, compared in place. A header whose name holds "_" is
// nobody's: "X_Forwarded_For" would pass for X-Forwarded-For, which proxies in front do not
// replace (Apache and nginx drop such headers from the CGI variables alike).
bool IsCgiNameOf(std::string_view Name, std::string_view Header) {
    constexpr std::string_view Prefix = "HTTP_";
    return Name.size() == Prefix.size() + Header.size() && Name.substr(0, Prefix.size()) == Prefix &&
           Header.find('_') == std::string_view::npos &&
           std::equal(Header.begin(), Header.end(), Name.begin() + Prefix.size(),
                      [](char h, char n) { return CgiChar(h) == n; });
}

// "name:port" or "[v6]:port" without the port.
std::string_view HostWithoutPort(std::string_view Host) {
    if (!Host.empty() && Host[0] == '[')
        return Host.substr(0, Host.find(']') + 1);
    return Host.substr(0, Host.find(':'));
}

std::string_view HeaderName(std::string_view Line) { return Line.substr(0, Line.find(':')); }

// Where the first CR or LF of Text is, or npos: two memchr, the second only up to the first's find
// (find_first_of would search the set once per byte).
std::size_t LineBreak(std::string_view Text) {
    const char* Begin = Text.data();
    const auto* Cr = static_cast<const char*>(std::memchr(Begin, '\r', Text.size()));
    const std::size_t Before = Cr ? static_cast<std::size_t>(Cr - Begin) : Text.size();
    const auto* Lf = static_cast<const char*>(std::memchr(Begin, '\n', Before));
    return Lf ? static_cast<std::size_t>(Lf - Begin) : Cr ? Before : std::string_view::npos;
}

// Header lines as the extension gives them (joined by CR LF, possibly ending in blank lines) as
// the non-blank lines, each ended by CR LF.
std::string HeaderText(const char* Text) {
    std::string Lines;
    if (!Text)
        return Lines;
    std::string_view Rest = Text;
    Lines.reserve(Rest.size() + 2);
    while (!Rest.empty()) {
        auto Eol = LineBreak(Rest);
        std::string_view Line = Rest.substr(0, Eol);
        if (!Line.empty())
            Lines.append(Line).append("\r\n");
        // CR LF ends a line at once.
        const std::size_t Next = Eol == std::string_view::npos       ? Rest.size()
                                 : Rest.compare(Eol, 2, "\r\n") == 0 ? Eol + 2
                                                                     : Eol + 1;
        Rest.remove_prefix(Next);
    }
    return Lines;
}

// Calls Each with every line of Text, lines without CR each ended by CR LF.
template <class TEach>
void EachLine(std::string_view Text, TEach&& Each) {
    for (std::size_t End; (End = Text.find('\r')) != std::string_view::npos; Text.remove_prefix(End + 2))
        Each(Text.substr(0, End));
}

} // namespace

TExtensionRequest::TExtensionRequest(TRequestInfo Info, IClientConnection& Connection)
    : FInfo(std::move(Info)), FConnection(Connection), FKeepAlive(FInfo.KeepAlive) {
    FEcb.cbSize = sizeof(FEcb);
    FEcb.dwVersion = 0x00080000;
    FEcb.ConnID = this;
    FEcb.dwHttpStatusCode = 200;
    FEcb.lpszMethod = FInfo.Method.c_str();
    FEcb.lpszQueryString = FInfo.QueryString.c_str();
    FEcb.lpszPathInfo = FInfo.Path.c_str();
    FEcb.lpszPathTranslated = "";
    FEcb.lpszContentType = "";
    for (const auto& [Name, Value] : FInfo.Headers)
        if (SameName(Name, "Content-Type"))
            FEcb.lpszContentType = Value.c_str();
    FEcb.GetServerVariable = CallGetServerVariable;
    FEcb.WriteClient = CallWriteClient;
    FEcb.ReadClient = CallReadClient;
    FEcb.ServerSupportFunction = CallServerSupportFunction;
}

bool TExtensionRequest::PrepareBody() {
    uint64_t Total = 0;
    if (FInfo.Chunked) {
        // As much as the block carries; a body that ends within it has a known length.
        FBody.resize(cPreloadLimit);
        std::size_t Available = 0;
        while (Available < FBody.size() && !FBodyEnded) {
            long n = FConnection.ReadBody(FBody.data() + Available, FBody.size() - Available);
            if (n < 0) {
                SendSimple(400, "Bad Request");
                return false;
            }
            FBodyEnded = n == 0;
            Available += static_cast<std::size_t>(n);
        }
        FBody.resize(Available);
        FBodyFromClient = Available;
        Total = FBodyEnded ? Available : HSE_UNKNOWN_LENGTH;
        FEcb.cbAvailable = static_cast<uint32_t>(Available);
        FEcb.lpbData = Available ? FBody.data() : nullptr;
    } else if (FInfo.ContentLength > 0) {
        if (static_cast<unsigned long long>(FInfo.ContentLength) >= HSE_UNKNOWN_LENGTH) {
            SendSimple(413, "Payload Too Large");
            return false;
        }
        Total = static_cast<uint64_t>(FInfo.ContentLength);
        // A longer body is left to the extension, which may refuse its length before any of it
        // was read, and answer at once a client that declared more than it sends. A short one
        // is read into the request's own room.
        const std::size_t Size = Total <= cPreloadLimit ? static_cast<std::size_t>(Total) : 0;
        if (Size > sizeof FShortBody)
            FBody.resize(Size);
        uint8_t* const Room = Size > sizeof FShortBody ? FBody.data() : FShortBody;
        std::size_t Available = 0;
        while (Available < Size) {
            long n = FConnection.ReadBody(Room + Available, Size - Available);
            if (n <= 0) { // broken, too slow, or ended before its length
                SendSimple(400, "Bad Request");
                return false;
            }
            Available += static_cast<std::size_t>(n);
        }
        FBodyFromClient = Available;
        FBodyEnded = FBodyFromClient == Total;
        FEcb.cbAvailable = static_cast<uint32_t>(Available);
        FEcb.lpbData = Available ? Room : nullptr;
    } else {
        FBodyEnded = true;
    }
    FEcb.cbTotalBytes = static_cast<uint32_t>(Total);
    return true;
}

std::optional<std::string_view> TExtensionRequest::FindVariable(std::string_view Name, std::string& Room) const {
    auto Header = [&](std::string_view HeaderName) -> std::string_view {
        for (const auto& [n, v] : FInfo.Headers)
            if (SameName(n, HeaderName))
                return v;
        return {};
    };
    auto Number = [&](uint64_t Value) -> std::string_view {
        char Digits[24];
        const auto End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
        return Room.assign(Digits, End);
    };
    // The variables asked on every request first.
    if (Name.starts_with("HTTP_")) {
        // The value of the one header of that name as it is, of several joined by ", ".
        std::optional<std::string_view> Value;
        bool Joined = false;
        for (const auto& [n, v] : FInfo.Headers) {
            if (!IsCgiNameOf(Name, n))
                continue;
            if (Value && !Joined) {
                Room.assign(*Value);
                Joined = true;
            }
            if (Joined)
                Value = Room.append(", ").append(v);
            else
                Value = v;
        }
        return Value;
    }
    if (Name == "REQUEST_METHOD")
        return FInfo.Method;
    if (Name == "QUERY_STRING")
        return FInfo.QueryString;
    if (Name == "URL" || Name == "PATH_INFO")
        return FInfo.Path;
    if (Name == "CONTENT_LENGTH" && FEcb.cbTotalBytes != HSE_UNKNOWN_LENGTH)
        return Number(FEcb.cbTotalBytes);
    if (Name == "CONTENT_TYPE")
        return Header("Content-Type");
    if (Name == "SCRIPT_NAME" || Name == "PATH_TRANSLATED" || Name == "AUTH_TYPE" || Name == "REMOTE_USER" ||
        Name == "UNMAPPED_REMOTE_USER" || Name == "LOGON_USER")
        return std::string_view();
    if (Name == "SERVER_PROTOCOL")
        return Room.assign("HTTP/").append(FInfo.HttpVersion);
    if (Name == "SERVER_SOFTWARE")
        return "ombrel-host";
    if (Name == "SERVER_NAME") {
        const std::string_view Host = Header("Host");
        return Host.empty() ? std::string_view(FInfo.LocalAddress) : HostWithoutPort(Host);
    }
    if (Name == "SERVER_PORT")
        return Number(static_cast<uint64_t>(FInfo.LocalPort));
    if (Name == "SERVER_PORT_SECURE")
        return "0";
    if (Name == "HTTPS")
        return "off";
    if (Name == "LOCAL_ADDR")
        return FInfo.LocalAddress;
    if (Name == "REMOTE_ADDR" || Name == "REMOTE_HOST")
        return FInfo.RemoteAddress;
    if (Name == "REMOTE_PORT")
        return Number(static_cast<uint64_t>(FInfo.RemotePort));
    if (Name == "ALL_HTTP") {
        Room.clear();
        for (const auto& [n, v] : FInfo.Headers)
            Room.append(CgiName(n)).append(":").append(v).append("\n");
        return Room;
    }
    return std::nullopt;
}

bool TExtensionRequest::GetServerVariable(const char* Name, void* Buffer, uint32_t* Size) {
    if (!Name || !Size)
        return false;
    std::string Room;
    const auto Value = FindVariable(Name, Room);
    if (!Value)
        return false;
    if (!Buffer || *Size < Value->size() + 1) {
        *Size = static_cast<uint32_t>(Value->size() + 1);
        return false;
    }
    Value->copy(static_cast<char*>(Buffer), Value->size());
    static_cast<char*>(Buffer)[Value->size()] = '\0';
    *Size = static_cast<uint32_t>(Value->size() + 1);
    return true;
}

bool TExtensionRequest::ReadClient(void* Buffer, uint32_t* Size) {
    if (!Buffer || !Size)
        return false;
    if (FBodyEnded || *Size == 0) {
        *Size = 0;
        return true;
    }
    std::size_t Want = *Size;
    if (!FInfo.Chunked)
        Want = static_cast<std::size_t>(std::min<uint64_t>(Want, FEcb.cbTotalBytes - FBodyFromClient));
    long n = FConnection.ReadBody(Buffer, Want);
    // A body with a length that ends early is broken, not shorter.
    if (n < 0 || (n == 0 && !FInfo.Chunked)) {
        FKeepAlive = false;
        return false;
    }
    FBodyFromClient += static_cast<uint64_t>(n);
    FBodyEnded = n == 0 || (!FInfo.Chunked && FBodyFromClient == FEcb.cbTotalBytes);
    *Size = static_cast<uint32_t>(n);
    return true;
}

bool TExtensionRequest::WriteClient(const void* Buffer, uint32_t* Bytes) {
    if (!Bytes || (!Buffer && *Bytes) || FFailed)
        return false;
    if (FFlush && !FStreaming)
        StartStreaming();
    if (FStreaming)
        return SendChunk(Buffer, *Bytes);
    FOutput.append(static_cast<const char*>(Buffer), *Bytes);
    return true;
}

bool TExtensionRequest::ServerSupportFunction(uint32_t Request, void* Buffer, uint32_t*, void* Extra) {
    switch (Request) {
    case HSE_REQ_SEND_RESPONSE_HEADER: {
        if (FHeadersGiven || FStreaming)
            return false;
        const std::string_view Status = Buffer ? static_cast<const char*>(Buffer) : "200 OK";
        if (Status.empty() || LineBreak(Status) != std::string_view::npos)
            return false;
        FStatus = Status;
        FHeaderText = HeaderText(static_cast<const char*>(Extra));
        FHeadersGiven = true;
        if (FFlush)
            StartStreaming();
        return !FFailed;
    }
    case HSE_REQ_SET_FLUSH_FLAG:
        FFlush = Buffer != nullptr;
        if (FFlush && !FStreaming && (FHeadersGiven || !FOutput.empty()))
            StartStreaming();
        return !FFailed;
    case HSE_REQ_IS_CONNECTED:
        if (!Buffer)
            return false;
        *static_cast<ISAPI_BOOL*>(Buffer) = FConnection.Connected();
        return true;
    default:
        return false;
    }
}

std::string TExtensionRequest::HeadBlock(bool WithLength, bool Chunked) const {
    std::string Head;
    AppendHead(Head, WithLength, Chunked, 0);
    return Head;
}

void TExtensionRequest::AppendHead(std::string& Head, bool WithLength, bool Chunked, std::size_t Room) const {
    Head.reserve(Head.size() + 128 + FStatus.size() + FHeaderText.size() + Room);
    Head.append("HTTP/1.1 ").append(FStatus).append("\r\n");
    bool KeepLength = !WithLength && !Chunked;
    EachLine(FHeaderText, [&](std::string_view Line) {
        const std::string_view Name = HeaderName(Line);
        if (SameName(Name, "Connection") || SameName(Name, "Transfer-Encoding") ||
            (SameName(Name, "Content-Length") && !KeepLength))
            return;
        Head.append(Line).append("\r\n");
    });
    if (WithLength) {
        char Digits[24];
        const auto Length = std::to_chars(Digits, Digits + sizeof Digits, FOutput.size());
        Head.append("Content-Length: ").append(Digits, Length.ptr).append("\r\n");
    }
    if (Chunked)
        Head += "Transfer-Encoding: chunked\r\n";
    if (!FKeepAlive)
        Head += "Connection: close\r\n";
    else if (FInfo.HttpVersion == "1.0")
        Head += "Connection: keep-alive\r\n";
    Head += "\r\n";
}

void TExtensionRequest::StartStreaming() {
    bool LengthGiven = false;
    EachLine(FHeaderText,
             [&](std::string_view Line) { LengthGiven = LengthGiven || SameName(HeaderName(Line), "Content-Length"); });
    FChunked = !LengthGiven && FInfo.HttpVersion != "1.0";
    // A stream the host does not frame itself ends with the connection.
    if (!FChunked)
        FKeepAlive = false;
    FStreaming = true;
    FStatusCode = std::atoi(FStatus.c_str());
    std::string Head = HeadBlock(false, FChunked);
    if (!FConnection.Send(Head.data(), Head.size()))
        FFailed = true;
    if (!FOutput.empty()) {
        SendChunk(FOutput.data(), FOutput.size());
        FOutput.clear();
    }
}

bool TExtensionRequest::SendChunk(const void* Data, std::size_t Size) {
    if (FFailed)
        return false;
    if (Size == 0 || FInfo.Method == "HEAD")
        return true;
    bool Ok = true;
    if (FChunked) {
        char Line[32];
        int n = std::snprintf(Line, sizeof Line, "%zx\r\n", Size);
        Ok = FConnection.Send(Line, static_cast<std::size_t>(n)) && FConnection.Send(Data, Size) &&
             FConnection.Send("\r\n", 2);
    } else {
        Ok = FConnection.Send(Data, Size);
    }
    FFailed = !Ok;
    return Ok;
}

void TExtensionRequest::SendSimple(int Code, const char* Text) {
    FKeepAlive = false;
    std::string Body = std::string(Text) + "\n";
    FStatus = std::to_string(Code) + " " + Text;
    FHeaderText = "Content-Type: text/plain\r\n";
    FOutput = Body;
    std::string Head = HeadBlock(true, false);
    FStatusCode = Code;
    if (FConnection.Send(Head.data(), Head.size()))
        FConnection.Send(Body.data(), Body.size());
}

void TExtensionRequest::Finish(uint32_t Result) {
    if (FFailed)
        return;
    if (FStreaming) {
        if (FChunked && FInfo.Method != "HEAD")
            FConnection.Send("0\r\n\r\n", 5);
        return;
    }
    if (!FHeadersGiven && FOutput.empty() && Result != HSE_STATUS_SUCCESS) {
        SendSimple(500, "Internal Server Error");
        return;
    }
    // A body left unread (refused, or not wanted) is not skipped over: the connection ends.
    if (!FBodyEnded)
        FKeepAlive = false;
    FStatusCode = std::atoi(FStatus.c_str());
    // Head and body in one write: a kept connection waits for no acknowledgement between them.
    // Written in room the thread keeps between its requests, so that a reply is not allocated
    // and freed each time; a room grown past cKeptReplyRoom by a large reply is given back.
    const bool WithBody = FInfo.Method != "HEAD";
    thread_local std::string Reply;
    Reply.clear();
    AppendHead(Reply, true, false, WithBody ? FOutput.size() : 0);
    if (WithBody)
        Reply += FOutput;
    FFailed = !FConnection.Send(Reply.data(), Reply.size());
    if (Reply.capacity() > cKeptReplyRoom) {
        Reply.clear();
        Reply.shrink_to_fit();
    }
}

} // namespace ombrel::host
