// One response: status, entity fields that become headers, header lines and body, composed
// through the host binding. The body is compressed on the way out when the client accepts it,
// unless a handler fixed its length. Also the framework's HTML error page.
#pragma once

#include <ombrel/server/HttpBinding.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class THttpRequest;
class THttpServer;

class THttpResponse {
public:
    // Content type "text/html; charset=" + the catalogue's browser character set.
    explicit THttpResponse(THttpServerImplementation& Binding);

    // Appends "Name: Value"; replaces the first line of that name (any letter case) except for
    // "Set-Cookie", which always appends. CR and LF are dropped from name and value.
    void AddHeader(std::string_view Name, std::string_view Value);
    // The rest of the first line of that name after its colon (leading blank included).
    std::string GetHeader(std::string_view Name) const;
    // An attachment download of FileName (AttachmentDisposition) with its length fixed to FileSize.
    void ForceFileDownload(std::string_view FileName, int64_t FileSize);
    // A file sent after the body, in blocks, when the response is composed; raises when it
    // cannot be opened. Reset closes and drops it.
    void SetFileToTransmit(const std::string& FileName);
    void ResetTransmitFile() { FTransmitFile.reset(); }

    // The encoding the client accepts ("deflate" before "gzip") when this body may be
    // compressed; false when compression is blocked, off, the length is fixed, or the content
    // type is already compressed.
    bool IsOkToCompress(THttpRequest& Request, std::string& Encoding) const;
    // Status and header lines through the binding, once; the body compressed first when
    // UseCompression and the request accepts it.
    void SendHeaders(THttpRequest* Request, bool UseCompression);
    // Headers (compressed body when accepted), then the body unless headers only.
    void ComposeResponse(THttpRequest& Request);
    // Streams what the body holds so far: headers without compression (and without a length
    // unless one was set) on the first call, then the bytes, and the body starts again empty.
    void Flush(THttpRequest& Request);
    // Headers and body without compression (answers made before a request exists).
    void Compose();
    // An HTML page telling the client what went wrong ("text/html"); every text is escaped.
    void ComposeErrorPage(std::string_view Title, std::string_view Description, std::string_view ResourceUrl,
                          int32_t Status = 404);

    // Bytes sent after Content without copying them; they must outlive the response (the
    // mapped resource archive does). Compression and the server cache take them as part of
    // the body.
    void SetContentReference(std::string_view Bytes) { FContentReference = Bytes; }
    std::string_view ContentReference() const { return FContentReference; }
    // Content followed by the referenced bytes.
    std::string WholeContent() const;
    size_t ContentSize() const { return Content.size() + FContentReference.size(); }
    void ClearContent();

    THttpServer* HTTPServer = nullptr;
    std::string Allow = "Post", DerivedFrom, Title, ContentVersion, ContentEncoding;
    std::string ContentType;
    // -1: the header follows the body's size.
    int64_t ContentLength = -1;
    int32_t StatusCode = 200;
    std::vector<std::string> HeaderLines;
    std::string Content;
    bool HeadersOnly = false;
    bool DoNotRespond = false;
    bool BlockCompression = false;
    THttpServerImplementation& ServerImplementation;

private:
    void SendFileData();
    void SendContent();

    bool FHeadersSent = false;
    bool FStreaming = false;
    std::string_view FContentReference;
    std::unique_ptr<std::ifstream> FTransmitFile;
    int64_t FTransmitSize = 0;
};

// The value of a "Content-Disposition" header that makes the client save the reply as FileName:
// an ASCII quoted name ("\"" and "\\" escaped, control characters and each UTF-8 character
// beyond ASCII as "_") and, for a name beyond ASCII, its UTF-8 form as "filename*".
std::string AttachmentDisposition(std::string_view FileName);

// Procedures that add lines to the HTML head of every page, called in registration order; a
// procedure registered again stays in its first place.
using TPrintHTMLHeaderProc = void (*)(THttpResponse& Response);
void RegisterPrintHTMLHeaderProc(TPrintHTMLHeaderProc Proc);
void CallRegisteredPrintHTMLHeaderProcs(THttpResponse& Response);

} // namespace ombrel
