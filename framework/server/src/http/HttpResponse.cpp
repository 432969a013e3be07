/*
 * Collects a reply and sends it through the server binding: status, headers, body and, if set, a
 * file after the body. Handlers fill in the fields and header lines, then one of three methods
 * sends them. ComposeResponse sends a finished reply and may compress it, Flush sends a piece at a
 * time, and Compose works without a request. The three share SendHeaders, which lets the headers
 * out once, and the DoNotRespond flag, which silences them. Error pages, download headers and a
 * list of procs called with a response are also kept here.
 */
#include <ombrel/server/HttpResponse.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/server/HttpMonitor.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/runtime/HttpStream.h>
#include <ombrel/server/ServerSettings.h>
#include <ombrel/runtime/XmlText.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace ombrel {

namespace {

// Where the first CR or LF of Text is, or its size: two memchr, the second only up to the
// first's find (find_first_of would search the set once per byte).
std::size_t LineBreak(std::string_view Text) {
    // AppendHeaderText calls this only while text is left, so Begin points at real bytes.
    const char* Begin = Text.data();
    const auto* Cr = static_cast<const char*>(std::memchr(Begin, '\r', Text.size()));
    const std::size_t Before = Cr ? static_cast<std::size_t>(Cr - Begin) : Text.size();
    const auto* Lf = static_cast<const char*>(std::memchr(Begin, '\n', Before));
    return Lf ? static_cast<std::size_t>(Lf - Begin) : Before;
}

// Appends a header text without CR and LF, so a value cannot start a header of its own.
void AppendHeaderText(std::string& Out, std::string_view S) {
    while (!S.empty()) {
        const std::size_t Break = LineBreak(S);
        Out.append(S.data(), Break);
        // Drops the part just copied and its break. Without a break, Break equals the size and min
        // keeps the cut inside the text. "a\r\nb" is taken as "a", an empty part and "b", giving
        // "ab".
        S.remove_prefix(std::min(Break + 1, S.size()));
    }
}

// The header line "Name: Value", both without CR and LF; NameLength, when given, gets the length
// of the name so written.
std::string HeaderLine(std::string_view Name, std::string_view Value, std::size_t* NameLength = nullptr) {
    std::string Line;
    Line.reserve(Name.size() + 2 + Value.size());
    AppendHeaderText(Line, Name);
    if (NameLength)
        *NameLength = Line.size();
    Line += ": ";
    AppendHeaderText(Line, Value);
    return Line;
}

bool IsHeaderOf(std::string_view Line, std::string_view Name) {
    // The size test makes the index valid, and the colon test keeps "Content" from matching
    // "Content-Type: x".
    return Line.size() > Name.size() && Line[Name.size()] == ':' && StringsEqual(Line.substr(0, Name.size()), Name);
}

const char* const cUncompressedTypes[] = {"application/pdf", "application/zip", "application/x-zip-compressed",
                                          "application/x-shockwave-flash"};

} // namespace

THttpResponse::THttpResponse(THttpServerImplementation& Binding)
    : ContentType("text/html; charset=" + Catalog().XAppBrowserCharSet), ServerImplementation(Binding) {}

void THttpResponse::AddHeader(std::string_view Name, std::string_view Value) {
    std::size_t NameLength = 0;
    std::string Line = HeaderLine(Name, Value, &NameLength);
    // The name is compared as it was written, with line breaks already removed. N is a view into
    // Line, so it must not be used once Line has been moved away.
    const std::string_view N = std::string_view(Line).substr(0, NameLength);
    // A reply may carry several Set-Cookie lines, so these are added one after another. For other
    // names a new value replaces the existing line in its place.
    if (!StringsEqual(N, "Set-Cookie"))
        for (auto& Existing : HeaderLines)
            if (IsHeaderOf(Existing, N)) {
                Existing = std::move(Line);
                return;
            }
    // Room for the few lines a reply usually carries at once.
    if (HeaderLines.empty())
        HeaderLines.reserve(4);
    HeaderLines.push_back(std::move(Line));
}

std::string THttpResponse::GetHeader(std::string_view Name) const {
    for (const auto& Line : HeaderLines)
        if (IsHeaderOf(Line, Name))
            return Line.substr(Name.size() + 1);
    return {};
}

void THttpResponse::SetFileToTransmit(const std::string& FileName) {
    // The former file is let go first, so a failed open leaves no file set rather than the old
    // one.
    FTransmitFile.reset();
    auto File = std::make_unique<std::ifstream>(FileName, std::ios::binary | std::ios::ate);
    if (!*File)
        throw Exception("Cannot open the file " + FileName);
    // The file was opened at its end, so the position is its size. Reading has to go back to the
    // start afterwards.
    FTransmitSize = static_cast<int64_t>(File->tellg());
    File->seekg(0);
    FTransmitFile = std::move(File);
}

void THttpResponse::SendFileData() {
    if (!FTransmitFile || FTransmitSize <= 0)
        return;
    constexpr std::size_t cBlock = 102400;
    std::string Block(cBlock, '\0');
    // A short read marks the end: 250000 bytes go out as 102400, 102400 and 45200. If the size is
    // an exact multiple of the block, one more read returns nothing and nothing is sent for it.
    for (;;) {
        FTransmitFile->read(Block.data(), cBlock);
        auto Read = static_cast<uint32_t>(FTransmitFile->gcount());
        if (Read > 0)
            ServerImplementation.SendData(Block.data(), Read);
        if (Read < cBlock)
            break;
    }
    // Closes the file and keeps a later call from sending it again.
    FTransmitFile.reset();
}

// Builds the header value with a quoted ASCII name and, if the name has other characters, a
// percent-encoded UTF-8 form. In the quoted form the lead byte of a UTF-8 character becomes "_"
// and its following bytes vanish, so "é.txt" gives "_.txt" there and "%C3%A9.txt" in the encoded
// form.
std::string AttachmentDisposition(std::string_view FileName) {
    static constexpr char cHex[] = "0123456789ABCDEF";
    std::string Quoted, Encoded;
    bool Ascii = true;
    for (char C : FileName) {
        auto Byte = static_cast<unsigned char>(C);
        if (Byte >= 0x80)
            Ascii = false;
        if (Byte < 0x20 || Byte == 0x7F)
            Quoted += '_';
        else if (Byte >= 0x80)
            Quoted += Byte >= 0xC0 ? "_" : "";
        else if (C == '"' || C == '\\')
            Quoted += {'\\', C};
        else
            Quoted += C;
        bool Alnum = (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
        if (Alnum || std::string_view("!#$&+-.^_`|~").find(C) != std::string_view::npos)
            Encoded += C;
        else
            Encoded += {'%', cHex[Byte >> 4], cHex[Byte & 0xF]};
    }
    std::string Value = "attachment; filename=\"" + Quoted + "\"";
    // For a plain ASCII name the quoted form says enough, so the second one is left out.
    if (!Ascii)
        Value += "; filename*=UTF-8''" + Encoded;
    return Value;
}

void THttpResponse::ForceFileDownload(std::string_view FileName, int64_t FileSize) {
    AddHeader("Content-Disposition", AttachmentDisposition(FileName));
    // A length other than -1 is announced as given and also keeps the body from being compressed,
    // so it must match the bytes that are really sent.
    ContentLength = FileSize;
    ContentType = "application/octet-stream";
}

bool THttpResponse::IsOkToCompress(THttpRequest& Request, std::string& Encoding) const {
    // Cleared first, so a refusal leaves no encoding behind.
    Encoding.clear();
    // A fixed length announces the bytes as they are: they are never compressed; nor is a
    // file sent after the body.
    if (BlockCompression || !Catalog().UseCompression || ContentLength != -1 || FTransmitFile)
        return false;
    // The whole ContentType has to equal an entry; one with parameters behind it does not match.
    for (const char* Type : cUncompressedTypes)
        if (StringsEqual(ContentType, Type))
            return false;
    // Deflate is preferred when both are offered: "gzip, deflate" gives "deflate".
    std::string Accept = LowerCase(Request.GetFieldByName("HTTP_ACCEPT_ENCODING"));
    if (Accept.find("deflate") != std::string::npos)
        Encoding = "deflate";
    else if (Accept.find("gzip") != std::string::npos)
        Encoding = "gzip";
    return !Encoding.empty();
}

void THttpResponse::SendHeaders(THttpRequest* Request, bool UseCompression) {
    // The headers go out once; later calls return here, so a reply begun by Flush can be finished
    // by ComposeResponse.
    if (DoNotRespond || FHeadersSent)
        return;
    std::string Encoding;
    if (UseCompression && Request && ContentSize() != 0 && !HeadersOnly && IsOkToCompress(*Request, Encoding)) {
        // Both parts of the body are joined first, because they must be compressed as one stream.
        // If Compress fails, Content still holds the whole plain body. This has to come before the
        // header text is built, since it changes both Content-Encoding and the length.
        Content = WholeContent();
        FContentReference = {};
        THttpStream Stream;
        Stream.WriteString(Content);
        if (Stream.Compress(Encoding)) {
            Content.assign(reinterpret_cast<const char*>(Stream.Buffer()), Stream.Size());
            ContentEncoding = Encoding;
        }
    }
    // The header lines joined by CR LF, made in one text.
    std::string Text;
    // Only a first guess of the room for the fixed headers; the text grows if they need more.
    std::size_t Size = 256;
    for (const auto& Line : HeaderLines)
        Size += Line.size() + 2;
    Text.reserve(Size);
    // Puts the line break before each line but the first, so the text does not end with one.
    auto Next = [&]() -> std::string& { return Text.empty() ? Text : Text.append("\r\n"); };
    auto Entity = [&](std::string_view Name, const std::string& Value) {
        if (Value.empty())
            return;
        AppendHeaderText(Next(), Name);
        Text += ": ";
        AppendHeaderText(Text, Value);
    };
    Entity("Allow", Allow);
    Entity("Derived-From", DerivedFrom);
    Entity("Title", Title);
    Entity("Content-Version", ContentVersion);
    Entity("Content-Type", ContentType);
    Entity("Content-Encoding", ContentEncoding);
    // AddHeader has already removed line breaks from the lines it stored, so they are not cleaned
    // again.
    for (const auto& Line : HeaderLines)
        Next().append(Line);
    char Digits[24];
    char* LengthEnd = nullptr;
    // A length set by the handler wins. Otherwise body and file are added up: 500 bytes of content
    // and a file of 1500 give 2000. While streaming the total is not known yet, and a reply of
    // headers only has no body to measure, so no length is announced.
    if (ContentLength != -1)
        LengthEnd = std::to_chars(Digits, Digits + sizeof Digits, ContentLength).ptr;
    else if (!HeadersOnly && !FStreaming)
        LengthEnd =
            std::to_chars(Digits, Digits + sizeof Digits, ContentSize() + (FTransmitFile ? FTransmitSize : 0)).ptr;
    if (LengthEnd)
        Next().append("Content-Length: ").append(Digits, LengthEnd);
    // The status travels apart from the header text, so it has to be set before that text is sent.
    ServerImplementation.SetProperty_StatusCode(StatusCode);
    ServerImplementation.SendHeaders(Text);
    FHeadersSent = true;
}

void THttpResponse::ComposeResponse(THttpRequest& Request) {
    if (DoNotRespond)
        return;
    // Headers come first because this step may compress the body; the monitor record and
    // SendContent then both see the bytes as they are sent.
    SendHeaders(&Request, true);
    if (HeadersOnly)
        return;
    if (ServerSettings().GetProperty_ServerMode() == TRunMode::rmDebug && ServerSettings().HTTPMonitorEnabled)
        AddToDebug_HTTP(Request, *this);
    SendContent();
    SendFileData();
}

void THttpResponse::Flush(THttpRequest& Request) {
    if (DoNotRespond)
        return;
    if (!FHeadersSent) {
        // Must be set before SendHeaders, which would otherwise announce the length of this first
        // piece as that of the whole reply. Compression is off because more pieces may follow.
        FStreaming = true;
        SendHeaders(&Request, false);
    }
    if (HeadersOnly)
        return;
    if (ServerSettings().GetProperty_ServerMode() == TRunMode::rmDebug && ServerSettings().HTTPMonitorEnabled)
        AddToDebug_HTTP(Request, *this);
    ServerImplementation.DisableBuffering();
    SendContent();
    // Without this the next Flush would send the same content again. It comes after the monitor
    // record, which still reads the content.
    ClearContent();
    SendFileData();
}

void THttpResponse::Compose() {
    if (DoNotRespond)
        return;
    // There is no request to read the accepted encodings from, so the body goes out uncompressed.
    SendHeaders(nullptr, false);
    if (!HeadersOnly)
        SendContent();
}

void THttpResponse::SendContent() {
    // Content goes before the reference, the same order WholeContent uses; the two must stay
    // alike, or compressed and plain replies would differ.
    if (!Content.empty())
        ServerImplementation.SendData(Content.data(), static_cast<uint32_t>(Content.size()));
    if (!FContentReference.empty())
        ServerImplementation.SendData(FContentReference.data(), static_cast<uint32_t>(FContentReference.size()));
}

std::string THttpResponse::WholeContent() const {
    std::string Whole;
    Whole.reserve(ContentSize());
    Whole.append(Content).append(FContentReference);
    return Whole;
}

void THttpResponse::ClearContent() {
    Content.clear();
    FContentReference = {};
}

void THttpResponse::ComposeErrorPage(std::string_view Title, std::string_view Description, std::string_view ResourceUrl,
                                     int32_t Status) {
    // The texts go through EnQuote before they enter the markup, as do the application name and
    // the version below. The method only fills in Content, StatusCode and ContentType; sending is
    // left to the caller.
    std::string T = EnQuote(Title), D = EnQuote(Description), U = EnQuote(ResourceUrl);
    const std::string Lines[] = {
        "<html>",
        "  <head>",
        "    <title>" + T + "</title>",
        "    <style>",
        "      body {font-family:\"Verdana\";font-weight:normal;font-size:.7em;color:black;}",
        "      p    {font-family:\"Verdana\";font-weight:normal;color:black;margin-top: -5px}",
        "      b    {font-family:\"Verdana\";font-weight:bold;color:black;margin-top: -5px}",
        "      H1   {font-family:\"Verdana\";font-weight:normal;font-size:18pt;color:red }",
        "      H2   {font-family:\"Verdana\";font-weight:normal;font-size:14pt;color:maroon }",
        "      pre  {font-family:\"Lucida Console\";font-size: .9em}",
        "         .marker {font-weight: bold; color: black;text-decoration: none;}",
        "         .version {color: gray;}",
        "         .error {margin-bottom: 10px;}",
        "         .expandable { text-decoration:underline; font-weight:bold; color:navy; cursor:hand; }",
        "    </style>",
        "  </head>",
        "  <body bgcolor=\"white\">",
        "  <span><H1>Server Error in '" + EnQuote(TCatalog::GetProperty_ApplicationName()) +
            "' Application.<hr width=100% size=1 color=silver></H1>",
        "  <h2> <i>" + T + "</i> </h2></span>",
        "  <font face=\"Arial, Helvetica, Geneva, SunSans-Regular, sans-serif \">",
        "  <b> Description: </b>" + D,
        "  <br><br>",
        "  <b> Requested URL: </b>" + U + "<br><br>",
        "  <hr width=100% size=1 color=silver>",
        "  <b>Version Information:</b>&nbsp;" + EnQuote(Catalog().CompilerVersion),
        "  </font>",
        "  </body>",
        "</html>"};
    Content.clear();
    for (const auto& Line : Lines)
        Content += Line + "\r\n";
    StatusCode = Status;
    ContentType = "text/html";
}

} // namespace ombrel

namespace ombrel {

namespace {

std::vector<TPrintHTMLHeaderProc>& PrintHTMLHeaderProcs() {
    // Made on first use, so a proc registered while other static objects are being built finds the
    // list ready.
    static std::vector<TPrintHTMLHeaderProc> Procs;
    return Procs;
}

} // namespace

void RegisterPrintHTMLHeaderProc(TPrintHTMLHeaderProc Proc) {
    std::vector<TPrintHTMLHeaderProc>& Procs = PrintHTMLHeaderProcs();
    // A proc registered twice is kept once; the procs run in the order of their first
    // registration.
    if (std::find(Procs.begin(), Procs.end(), Proc) == Procs.end())
        Procs.push_back(Proc);
}

void CallRegisteredPrintHTMLHeaderProcs(THttpResponse& Response) {
    // A proc must not register another one from here: growing the list may invalidate the
    // iterators of this loop.
    for (TPrintHTMLHeaderProc Proc : PrintHTMLHeaderProcs())
        Proc(Response);
}

} // namespace ombrel
