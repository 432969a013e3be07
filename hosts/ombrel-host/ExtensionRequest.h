// One HTTP request handed to the extension: the extension control block with its call-backs,
// the request body pulled from the client as the extension reads it (a chunked body as one of
// unknown length), and the response the extension writes: buffered and sent with a
// Content-Length, or streamed in chunks once the extension asks for output to be flushed. Whether
// the connection may serve another request afterwards is known once the request is finished.
#pragma once

#include <ombrel/server/isapi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrel::host {

// The client connection as the request sees it.
class IClientConnection {
public:
    virtual ~IClientConnection() = default;
    // Up to Size bytes of the request body (already de-chunked); 0 at its end, negative on error
    // (also when the client sends too slowly).
    virtual long ReadBody(void* Buffer, std::size_t Size) = 0;
    // False when the client is gone.
    virtual bool Send(const void* Data, std::size_t Size) = 0;
    // False once the client closed or reset the connection; any thread may ask.
    virtual bool Connected() { return true; }
};

struct TRequestInfo {
    std::string Method;
    std::string Path;        // decoded
    std::string QueryString; // undecoded, without "?"
    std::string HttpVersion; // "1.1"
    std::string RemoteAddress;
    int RemotePort = 0;
    std::string LocalAddress;
    int LocalPort = 0;
    long long ContentLength = -1; // -1: none given
    bool Chunked = false;
    bool KeepAlive = false; // the host keeps connections and the client lets this one stay open
    std::vector<std::pair<std::string, std::string>> Headers;
};

// Bytes of the body given to the extension with the block: a body of known length up to this is
// given whole, a longer one the extension reads with ReadClient; of a chunked body this much.
inline constexpr std::size_t cPreloadLimit = 48 * 1024;

class TExtensionRequest {
public:
    TExtensionRequest(TRequestInfo Info, IClientConnection& Connection);
    TExtensionRequest(const TExtensionRequest&) = delete;
    TExtensionRequest& operator=(const TExtensionRequest&) = delete;

    // Reads what the block carries of the body. False when the body is too large, unreadable,
    // too slow or shorter than its length: the request has then been answered (413 or 400).
    bool PrepareBody();
    EXTENSION_CONTROL_BLOCK& Ecb() { return FEcb; }
    // Completes the response after HttpExtensionProc returned Result: sends what is buffered, ends
    // a chunked stream, or answers 500 when the extension failed without sending anything.
    void Finish(uint32_t Result);
    // The status code sent (for the listener's log).
    int StatusCode() const { return FStatusCode; }
    // After Finish (or a refused body): whether the connection may carry another request: the
    // client allows it, the whole body was read, the reply carried its length or came in
    // chunks, and nothing failed.
    bool KeepConnection() const { return FKeepAlive && FBodyEnded && !FFailed; }
    // Whether the listener must be stopped from reading on from the connection: the body was
    // left unread, or the client allowed another request that this reply cannot be followed by.
    bool MustEndConnection() const { return !KeepConnection() && (!FBodyEnded || FInfo.KeepAlive); }

    // The call-backs of the block, reached through ConnID.
    bool GetServerVariable(const char* Name, void* Buffer, uint32_t* Size);
    bool WriteClient(const void* Buffer, uint32_t* Bytes);
    bool ReadClient(void* Buffer, uint32_t* Size);
    bool ServerSupportFunction(uint32_t Request, void* Buffer, uint32_t* Size, void* Extra);

private:
    // The value of a server variable, kept by the request or made in Room; none for an unknown name.
    std::optional<std::string_view> FindVariable(std::string_view Name, std::string& Room) const;
    void SendSimple(int Code, const char* Text);
    void StartStreaming();
    bool SendChunk(const void* Data, std::size_t Size);
    std::string HeadBlock(bool WithLength, bool Chunked) const;
    // Appends the head to Head, with Room bytes more reserved for what follows it.
    void AppendHead(std::string& Head, bool WithLength, bool Chunked, std::size_t Room) const;

    TRequestInfo FInfo;
    IClientConnection& FConnection;
    EXTENSION_CONTROL_BLOCK FEcb{};
    // The bytes given with the block: a body of up to 1 KB in FShortBody, a longer one in FBody.
    uint8_t FShortBody[1024];
    std::vector<uint8_t> FBody;
    uint64_t FBodyFromClient = 0; // bytes taken from the connection so far
    bool FBodyEnded = false;      // the whole body has been taken from the connection
    bool FKeepAlive = false;
    std::string FStatus = "200 OK";
    std::string FHeaderText; // the extension's header lines, each ended by CR LF
    bool FHeadersGiven = false;
    bool FFlush = false;
    bool FStreaming = false;
    bool FChunked = false;
    bool FFailed = false; // the client is gone
    std::string FOutput;
    int FStatusCode = 0;
};

} // namespace ombrel::host
