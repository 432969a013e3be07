/*
 * Holds a response body in one malloc'd block that grows as text is written at the current
 * position. Writes go through WriteBuffer, which asks SetCapacity for room. Compress then replaces
 * the whole block with its encoded form through SetPointer. The block is released with free or
 * resized with realloc, so whatever enters the stream must come from malloc.
 */
#include <ombrel/runtime/HttpStream.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <memory>

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {

namespace {
[[noreturn]] void RaiseTooLarge(std::int64_t Size) {
    throw EOutOfMemory("Out of memory: a response body of " + IntToStr(Size) + " bytes passes the limit of " +
                       IntToStr(THttpStream::MaxCapacity) + " bytes");
}
} // namespace

THttpStream::~THttpStream() { Clear(); }

void THttpStream::Clear() {
    std::free(FBuffer);
    FBuffer = nullptr;
    FBufferSize = 0;
    FSize = 0;
    FPosition = 0;
}

// Takes ownership of Ptr, which must be a malloc'd block or null. Passing the current buffer again
// only resets the sizes. FPosition is left alone, so the caller sets it, as Compress does.
void THttpStream::SetPointer(void* Ptr, std::int32_t aSize) {
    if (Ptr != FBuffer)
        std::free(FBuffer);
    FBuffer = static_cast<std::uint8_t*>(Ptr);
    FBufferSize = aSize;
    FSize = aSize;
}

void THttpStream::SetCapacity(std::int64_t NewCap) {
    if (NewCap > MaxCapacity)
        RaiseTooLarge(NewCap);
    if (NewCap <= 0) {
        std::free(FBuffer);
        FBuffer = nullptr;
        FBufferSize = 0;
    } else {
        // Rounds up to a whole number of steps: were the step 8, a request for 9 would give 16 and
        // one for 16 would stay 16.
        const std::int64_t Rounded = (NewCap + CapacityStep - 1) / CapacityStep * CapacityStep;
        void* Grown = std::realloc(FBuffer, static_cast<std::size_t>(Rounded));
        // A failed realloc leaves the old block valid, and no field has changed yet, so the stream
        // keeps its contents when this throws.
        if (!Grown)
            throw EOutOfMemory("Out of memory");
        FBuffer = static_cast<std::uint8_t*>(Grown);
        FBufferSize = static_cast<std::int32_t>(Rounded);
    }
    // After shrinking, size and position must not point past the block.
    if (FSize > FBufferSize)
        FSize = FBufferSize;
    if (FPosition > FBufferSize)
        FPosition = FBufferSize;
}

std::int32_t THttpStream::WriteBuffer(const void* Buf, std::int32_t Count) {
    // Added in 64 bits, so a position near the 32-bit limit cannot overflow before the check
    // against MaxCapacity.
    const std::int64_t End = static_cast<std::int64_t>(FPosition) + Count;
    if (FPosition < 0 || Count < 0 || End <= 0)
        return 0;
    // Overwriting inside the body keeps its size: 10 bytes at position 5 of a 20-byte body end at
    // 15, and FSize stays 20.
    if (End > FSize) {
        if (End > MaxCapacity)
            RaiseTooLarge(End);
        if (End > FBufferSize) {
            const auto Wanted = static_cast<std::int64_t>(RoundUpMemorySize(static_cast<std::uint64_t>(End)));
            // The rounded-up wish may pass the limit although End itself fits, so it is capped
            // rather than refused.
            SetCapacity(std::min(Wanted, MaxCapacity));
        }
        FSize = static_cast<std::int32_t>(End);
    }
    std::memcpy(FBuffer + FPosition, Buf, static_cast<std::size_t>(Count));
    FPosition = static_cast<std::int32_t>(End);
    return Count;
}

void THttpStream::WriteString(std::string_view S) {
    // Checked before the cast below, which would cut a longer size down to 32 bits.
    if (S.size() > static_cast<std::size_t>(MaxCapacity))
        RaiseTooLarge(static_cast<std::int64_t>(S.size()));
    WriteBuffer(S.data(), static_cast<std::int32_t>(S.size()));
}

void THttpStream::WritelnString(std::string_view S) {
    WriteString(S);
    WriteString("\r");
}

// Returns the text before the current position, not the whole body, and stops at the first NUL
// byte.
std::string THttpStream::GetAsText() const {
    if (!FBuffer || FPosition <= 0)
        return {};
    const auto* Begin = reinterpret_cast<const char*>(FBuffer);
    return std::string(Begin, strnlen(Begin, static_cast<std::size_t>(FPosition)));
}

std::int32_t THttpStream::GetProperty_UncompressedSize() const {
    // -1 stands for no recorded size; Compress records one before it replaces the body.
    return FUncompressedSize != -1 ? FUncompressedSize : FSize;
}

namespace {

enum class TEncoding { Raw, Zlib, Gzip };

struct TCompressorFree {
    void operator()(libdeflate_compressor* C) const { libdeflate_free_compressor(C); }
};

// One compressor per thread at the default level (6, as zlib's default), kept for reuse.
libdeflate_compressor* DefaultCompressor() {
    // A libdeflate compressor must not be used by two threads at once, hence one for each; the
    // deleter frees it when the thread ends.
    thread_local std::unique_ptr<libdeflate_compressor, TCompressorFree> Compressor(libdeflate_alloc_compressor(6));
    if (!Compressor)
        throw EOutOfMemory("Out of memory");
    return Compressor.get();
}

// The compressed form of the bytes in a malloc'd block; Length receives its size.
void* CompressBytes(TEncoding Encoding, const void* In, std::size_t InLength, std::size_t& Length) {
    libdeflate_compressor* C = DefaultCompressor();
    std::size_t Bound = 0;
    switch (Encoding) {
    case TEncoding::Raw:
        Bound = libdeflate_deflate_compress_bound(C, InLength);
        break;
    case TEncoding::Zlib:
        Bound = libdeflate_zlib_compress_bound(C, InLength);
        break;
    case TEncoding::Gzip:
        Bound = libdeflate_gzip_compress_bound(C, InLength);
        break;
    }
    void* Out = std::malloc(Bound);
    if (!Out)
        throw EOutOfMemory("Out of memory");
    switch (Encoding) {
    case TEncoding::Raw:
        Length = libdeflate_deflate_compress(C, In, InLength, Out, Bound);
        break;
    case TEncoding::Zlib:
        Length = libdeflate_zlib_compress(C, In, InLength, Out, Bound);
        break;
    case TEncoding::Gzip:
        Length = libdeflate_gzip_compress(C, In, InLength, Out, Bound);
        break;
    }
    // libdeflate reports output that does not fit as length 0. Nothing else owns Out yet, so it is
    // freed before the throw.
    if (Length == 0) {
        std::free(Out);
        throw Exception("Compressed data does not fit its bound");
    }
    return Out;
}

} // namespace

// Returns true only when the body was replaced by its compressed form. An unknown encoding or a
// failure gives false and leaves the bytes as they were. "deflate" produces a bare deflate stream,
// while "z-deflate" adds the zlib wrapper.
bool THttpStream::Compress(std::string_view AContentEncoding) {
    FUncompressedSize = FSize;
    TEncoding Encoding;
    if (StringsEqual(AContentEncoding, "deflate"))
        Encoding = TEncoding::Raw;
    else if (StringsEqual(AContentEncoding, "z-deflate"))
        Encoding = TEncoding::Zlib;
    else if (StringsEqual(AContentEncoding, "gzip"))
        Encoding = TEncoding::Gzip;
    else
        return false;
    try {
        std::size_t Length = 0;
        void* Out = CompressBytes(Encoding, FBuffer, static_cast<std::size_t>(FSize), Length);
        SetPointer(Out, static_cast<std::int32_t>(Length));
        // Moves to the end of the new, usually shorter, body, since the old position refers to the
        // uncompressed bytes.
        FPosition = FSize;
        return true;
    } catch (const std::exception& E) {
        Logger().Warn("Exception at \"%s\": %s", {"THttpStream.Compress", ExceptionMessage(E)});
        return false;
    }
}

} // namespace ombrel
