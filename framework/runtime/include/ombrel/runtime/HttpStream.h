#pragma once
// THttpStream: the growable byte buffer in which a response body is built. Writers append
// texts; before the headers go out the whole buffer may be compressed in place with the
// content encoding the client accepts. One stream belongs to one request and one thread.

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/Exception.h>

namespace ombrel {

// The platform's out-of-memory error.
class EOutOfMemory : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EOutOfMemory"; }
};

class THttpStream : public TObject {
public:
    // Capacity steps, and the largest body a stream holds: sizes stay 32-bit signed.
    static constexpr std::int32_t CapacityStep = 8192;
    static constexpr std::int64_t MaxCapacity = 0x80000000LL - CapacityStep;

    THttpStream() = default;
    ~THttpStream() override;

    std::int32_t Position() const { return FPosition; }
    std::int32_t Size() const { return FSize; }
    std::int32_t BufferSize() const { return FBufferSize; }
    const std::uint8_t* Buffer() const { return FBuffer; }

    // Frees the buffer; size and position 0.
    void Clear();
    // Takes Ptr (allocated with malloc) as the buffer, owned from now on, holding aSize bytes.
    void SetPointer(void* Ptr, std::int32_t aSize);
    // Reallocates to NewCap rounded up to a multiple of CapacityStep (0 frees); the bytes up to
    // the smaller size stay. Raises EOutOfMemory above MaxCapacity or when memory runs out.
    void SetCapacity(std::int64_t NewCap);

    // Copies Count bytes at Position, growing the capacity to the next power of two of the new
    // end when needed; returns Count. A negative Position or Count, or an empty write, writes
    // nothing and returns 0. Raises EOutOfMemory when the body would pass MaxCapacity.
    virtual std::int32_t WriteBuffer(const void* Buf, std::int32_t Count);
    void WriteString(std::string_view S);
    // S and one carriage return (13).
    void WritelnString(std::string_view S);
    // The bytes up to Position, ending early at the first zero byte.
    std::string GetAsText() const;

    // The size before compression; Size until the stream is compressed.
    std::int32_t GetProperty_UncompressedSize() const;
    // Compresses the whole buffer with "gzip", "deflate" (raw deflate data) or "z-deflate" (zlib
    // stream), compared without regard to case, at the default level; the compressed bytes
    // become the buffer. False, with the buffer unchanged, for any other encoding or when the
    // compressor fails (logged as a warning).
    bool Compress(std::string_view AContentEncoding);

private:
    std::int32_t FPosition = 0;
    std::int32_t FSize = 0;
    std::int32_t FBufferSize = 0;
    std::uint8_t* FBuffer = nullptr;
    std::int32_t FUncompressedSize = -1;
};

} // namespace ombrel
