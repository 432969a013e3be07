#include <ombrel/server/ServerImplementation.h>

#include <ombrel/server/Catalog.h>

#include "XAppPlugins.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace ombrel {

namespace {

constexpr uint32_t cServerVariableRoom = 8192;

} // namespace

void TISAPIServerImplementation::SetProperty_LogData(std::string_view Value) {
    std::size_t n = std::min(Value.size(), HSE_LOG_BUFFER_LEN - 1);
    std::memcpy(FECB->lpszLogData, Value.data(), n);
    FECB->lpszLogData[n] = '\0';
}

// Asks with a buffer on the stack first (nearly every variable fits); a longer value, up to
// cServerVariableRoom, is asked again with the room the host says it needs.
std::string TISAPIServerImplementation::GetFieldByName(std::string_view Name) {
    // The name ends with a zero for the host; a name of usual length is copied on the stack.
    char ShortName[64];
    std::string LongName;
    const char* CName = ShortName;
    if (Name.size() < sizeof ShortName) {
        std::memcpy(ShortName, Name.data(), Name.size());
        ShortName[Name.size()] = '\0';
    } else {
        LongName = Name;
        CName = LongName.c_str();
    }
    char Small[512];
    uint32_t Size = sizeof Small;
    if (FECB->GetServerVariable(FECB->ConnID, CName, Small, &Size))
        return std::string(Small);
    if (Size <= sizeof Small || Size > cServerVariableRoom)
        return {};
    std::string Buffer(Size, '\0');
    if (!FECB->GetServerVariable(FECB->ConnID, CName, Buffer.data(), &Size))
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

void TISAPIServerImplementation::SendHeaders(const std::string& HeaderText) {
    std::string Status = GetStatusString();
    if (Catalog().XAppType != xtIISPlugin) {
        FECB->ServerSupportFunction(FECB->ConnID, HSE_REQ_SEND_RESPONSE_HEADER, Status.data(), nullptr,
                                    const_cast<char*>(HeaderText.c_str()));
        return;
    }
    SetProperty_LogData("");
    std::string Raw = "HTTP/1.0 " + Status + "\r\n" + HeaderText + "\r\nContent:\r\n\r\n";
    SendData(Raw.data(), static_cast<uint32_t>(Raw.size()));
}

bool TISAPIServerImplementation::WantRedirects() const {
    return Catalog().XAppType == xtYarquenPlugin || Catalog().XAppType == xtIISPlugin;
}

void TISAPIServerImplementation::DisableBuffering() {
    FECB->ServerSupportFunction(FECB->ConnID, HSE_REQ_SET_FLUSH_FLAG, reinterpret_cast<void*>(1), nullptr, nullptr);
}

bool TISAPIServerImplementation::ClientGone() {
    ISAPI_BOOL Connected = 1;
    return FECB->ServerSupportFunction(FECB->ConnID, HSE_REQ_IS_CONNECTED, &Connected, nullptr, nullptr) && !Connected;
}

std::string TISAPIServerImplementation::GetAsText() {
    if (FBufRead)
        return FBlockBody.data() ? std::string(FBlockBody) : FBuf;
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
    if (Read == Total) {
        // Handed over whole with the block, which stays for the request: read from there again
        // rather than kept in a copy.
        std::string_view Body(reinterpret_cast<const char*>(FECB->lpbData), Read);
        if (Body.back() == '\0')
            Body.remove_suffix(1);
        FBlockBody = Body;
        return std::string(Body);
    }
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
