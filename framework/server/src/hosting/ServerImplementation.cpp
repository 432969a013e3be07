#include <ombrel/server/ServerImplementation.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/XAppPlugins.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace ombrel {

namespace {

const std::pair<int32_t, const char*> cStatusTexts[] = {{100, " Continue"},
                                                        {101, " Switching Protocols"},
                                                        {200, " OK"},
                                                        {201, " Created"},
                                                        {202, " Accepted"},
                                                        {203, " Non-Authoritative Information"},
                                                        {204, " No Content"},
                                                        {205, " Reset Content"},
                                                        {206, " Partial Content"},
                                                        {300, " Multiple Choices"},
                                                        {301, " Moved Permanently"},
                                                        {302, " Moved Temporarily"},
                                                        {303, " See Other"},
                                                        {304, " Not Modified"},
                                                        {305, " Use Proxy"},
                                                        {400, " Bad Remote Call"},
                                                        {401, " Unauthorized"},
                                                        {402, " Payment Required"},
                                                        {403, " Forbidden"},
                                                        {404, " Not Found"},
                                                        {405, " Method Not Allowed"},
                                                        {406, " None Acceptable"},
                                                        {407, " Proxy Authentication Required"},
                                                        {408, " Remote Call Timeout"},
                                                        {409, " Conflict"},
                                                        {410, " Gone"},
                                                        {411, " Length Required"},
                                                        {412, " Unless True"},
                                                        {413, " Request Entity Too Large"},
                                                        {500, " Internal Server Error"},
                                                        {501, " Not Implemented"},
                                                        {502, " Bad Gateway"},
                                                        {503, " Service Unavailable"},
                                                        {504, " Gateway Timeout"}};

constexpr uint32_t cServerVariableRoom = 8192;

} // namespace

std::string THttpServerImplementation::GetStatusString(std::string_view Ext) const {
    std::string Status = "200 OK";
    int32_t Code = GetProperty_StatusCode();
    for (const auto& [c, Text] : cStatusTexts)
        if (c == Code)
            Status = std::to_string(c) + Text;
    if (!Ext.empty())
        Status += " " + std::string(Ext);
    return Status;
}

std::string THttpServerImplementation::GetBody() {
    const uint8_t* Buffer = GetProperty_Buffer();
    if (!Buffer)
        return {};
    std::size_t Size = GetProperty_BufferSize();
    if (BodyLimit >= 0 && static_cast<int64_t>(Size) >= BodyLimit)
        throw ERequestTooLarge();
    return std::string(reinterpret_cast<const char*>(Buffer), Size);
}

std::string THttpServerImplementation::GetAsText() {
    std::string Text = GetBody();
    Text.resize(std::min(Text.size(), Text.find('\0')));
    return Text;
}

void TISAPIServerImplementation::SetProperty_LogData(std::string_view Value) {
    std::size_t n = std::min(Value.size(), HSE_LOG_BUFFER_LEN - 1);
    std::memcpy(FECB->lpszLogData, Value.data(), n);
    FECB->lpszLogData[n] = '\0';
}

// Asks with a buffer on the stack first (nearly every variable fits); a longer value, up to
// cServerVariableRoom, is asked again with the room the host says it needs.
std::string TISAPIServerImplementation::GetFieldByName(std::string_view Name) {
    std::string CName(Name);
    char Small[512];
    uint32_t Size = sizeof Small;
    if (FECB->GetServerVariable(FECB->ConnID, CName.c_str(), Small, &Size))
        return std::string(Small);
    if (Size <= sizeof Small || Size > cServerVariableRoom)
        return {};
    std::string Buffer(Size, '\0');
    if (!FECB->GetServerVariable(FECB->ConnID, CName.c_str(), Buffer.data(), &Size))
        return {};
    return std::string(Buffer.c_str());
}

std::string TISAPIServerImplementation::GetProperty_URL() const {
    std::string Url = const_cast<TISAPIServerImplementation*>(this)->GetFieldByName("URL");
    const char* PathInfo = FECB->lpszPathInfo;
    if (Catalog().XAppType == xtIISPlugin && !Catalog().GetIsSystemApp() && PathInfo) {
        std::string Path = PathInfo;
        return Path.rfind(Url, 0) == 0 ? Path : Url + Path;
    }
    return Url;
}

bool TISAPIServerImplementation::SendData(const void* Buffer, uint32_t Length) {
    uint32_t Bytes = Length;
    return FECB->WriteClient(FECB->ConnID, Buffer, &Bytes, 0);
}

int32_t TISAPIServerImplementation::NativeRequestResult(TRequestResult Result) const {
    if (Result == rrUnknown)
        return NativeResult;
    return Result == rrError ? static_cast<int32_t>(HSE_STATUS_ERROR) : static_cast<int32_t>(HSE_STATUS_SUCCESS);
}

bool TISAPIServerImplementation::HandlePlugin(TXAppPlugIn& PlugIn, TRequestResult& Outcome) {
    if (!PlugIn.EntryProc())
        return false;
    NativeResult = static_cast<int32_t>(PlugIn.EntryProc()(FECB));
    Outcome = NativeResult == static_cast<int32_t>(HSE_STATUS_SUCCESS) ? rrOK
              : NativeResult == static_cast<int32_t>(HSE_STATUS_ERROR) ? rrError
                                                                       : rrUnknown;
    return true;
}

void TISAPIServerImplementation::SendHeaders(const std::vector<std::string>& HeaderLines) {
    std::string Headers;
    for (const auto& Line : HeaderLines) {
        if (!Headers.empty())
            Headers += "\r\n";
        Headers += Line;
    }
    std::string Status = GetStatusString();
    if (Catalog().XAppType != xtIISPlugin) {
        FECB->ServerSupportFunction(FECB->ConnID, HSE_REQ_SEND_RESPONSE_HEADER, Status.data(), nullptr, Headers.data());
        return;
    }
    SetProperty_LogData("");
    std::string Raw = "HTTP/1.0 " + Status + "\r\n" + Headers + "\r\nContent:\r\n\r\n";
    SendData(Raw.data(), static_cast<uint32_t>(Raw.size()));
}

bool TISAPIServerImplementation::WantRedirects() const {
    return Catalog().XAppType == xtYarquenPlugin || Catalog().XAppType == xtIISPlugin;
}

void TISAPIServerImplementation::DisableBuffering() {
    FECB->ServerSupportFunction(FECB->ConnID, HSE_REQ_SET_FLUSH_FLAG, reinterpret_cast<void*>(1), nullptr, nullptr);
}

std::string TISAPIServerImplementation::GetAsText() {
    if (FBufRead)
        return FBuf;
    FBufRead = true;
    if (FECB->cbTotalBytes == 0)
        return FBuf;
    // The declared size is checked before anything is read, then every block read is counted,
    // and the buffer grows with what arrives rather than with what was announced. A body of
    // unknown length (chunked) is read until the host gives 0 bytes.
    bool Unknown = FECB->cbTotalBytes == HSE_UNKNOWN_LENGTH;
    std::size_t Total = Unknown ? std::numeric_limits<std::size_t>::max() : FECB->cbTotalBytes;
    auto Refuse = [this](std::size_t Size) { return BodyLimit >= 0 && static_cast<int64_t>(Size) >= BodyLimit; };
    std::size_t Read = FECB->lpbData ? std::min<std::size_t>(FECB->cbAvailable, Total) : 0;
    if (Refuse(Unknown ? Read : Total))
        throw ERequestTooLarge();
    FBuf.assign(reinterpret_cast<const char*>(FECB->lpbData), Read);
    // The block for what the host has not handed over yet: made only when needed, and left
    // unfilled, as ReadClient writes every byte that is used.
    constexpr std::size_t BlockSize = 65536;
    std::unique_ptr<char[]> Block;
    if (Read < Total)
        Block = std::make_unique_for_overwrite<char[]>(BlockSize);
    while (Read < Total) {
        uint32_t Size = static_cast<uint32_t>(std::min<std::size_t>(BlockSize, Total - Read));
        if (!FECB->ReadClient(FECB->ConnID, Block.get(), &Size)) {
            FBuf.clear(); // a broken body counts as empty, never as a shorter one
            return FBuf;
        }
        if (Size == 0)
            break;
        Read += Size;
        if (Refuse(Read)) {
            FBuf.clear();
            FBuf.shrink_to_fit();
            throw ERequestTooLarge();
        }
        // Grown in steps that never pass the limit, so a body near it holds no more than that.
        if (Read > FBuf.capacity() && BodyLimit >= 0)
            FBuf.reserve(
                std::min<std::size_t>(std::max(Read, 2 * FBuf.capacity()), static_cast<std::size_t>(BodyLimit)));
        FBuf.append(Block.get(), Size);
    }
    if (Read > 0 && FBuf[Read - 1] == '\0')
        --Read;
    FBuf.resize(Read);
    return FBuf;
}

} // namespace ombrel
