// The one BSTR allocator of the process.
#include "ole/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// A BSTR points past this prefix, at the text itself, so allocating, freeing and reading the
// length must all step by the same amount.
constexpr size_t kPrefix = sizeof(uint32_t);
// The margin leaves room for the prefix and the NUL, 6 bytes together, so the block size cannot
// wrap even where size_t has 32 bits.
constexpr uint32_t kMaxBytes = std::numeric_limits<uint32_t>::max() - 16;

// Allocates room for byteLength bytes of text plus a two-byte NUL; copies bytes when given.
BSTR Allocate(const void* bytes, uint32_t byteLength) {
    if (byteLength > kMaxBytes)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + size_t{byteLength} + sizeof(char16_t)));
    if (!block)
        return nullptr;
    // The stored length leaves out the prefix and the NUL: three UTF-16 units store 6 and occupy
    // 12 bytes.
    std::memcpy(block, &byteLength, kPrefix);
    unsigned char* text = block + kPrefix;
    if (bytes)
        std::memcpy(text, bytes, byteLength);
    // Written as two bytes because an odd byteLength puts the NUL at an odd address.
    text[byteLength] = 0;
    text[byteLength + 1] = 0;
    return reinterpret_cast<BSTR>(text);
}

} // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    size_t length = ole::WideLength(text);
    if (length > kMaxBytes / 2)
        return nullptr;
    return Allocate(text, static_cast<uint32_t>(length * 2));
}

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
    // Must come before the doubling, which would wrap in 32 bits: 0x80000001 units would ask for 2
    // bytes.
    if (length > kMaxBytes / 2)
        return nullptr;
    BSTR result = Allocate(text, length * 2);
    // Null text with a length gives a zeroed buffer of that size rather than a failure.
    if (result && !text)
        std::memset(result, 0, size_t{length} * 2);
    return result;
}

BSTR SysAllocStringByteLen(const char* bytes, uint32_t byteLength) {
    BSTR result = Allocate(bytes, byteLength);
    if (result && !bytes)
        std::memset(result, 0, byteLength);
    return result;
}

int32_t SysReAllocStringLen(BSTR* target, const OLECHAR* text, uint32_t length) {
    if (!target)
        return 0;
    // Allocating before freeing lets text point into the old string, and leaves *target unchanged
    // when memory runs out.
    BSTR fresh = SysAllocStringLen(text, length);
    if (!fresh)
        return 0;
    SysFreeString(*target);
    *target = fresh;
    return 1;
}

int32_t SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target)
        return 0;
    // Null text counts as length 0 and so stores an allocated empty string, whereas SysAllocString
    // answers null with null.
    size_t length = ole::WideLength(text);
    if (length > kMaxBytes / 2)
        return 0;
    return SysReAllocStringLen(target, text, static_cast<uint32_t>(length));
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

uint32_t SysStringByteLen(BSTR text) {
    if (!text)
        return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
    return bytes;
}

// An odd byte length rounds down: 5 bytes count as 2 units.
uint32_t SysStringLen(BSTR text) { return SysStringByteLen(text) / 2; }

} // extern "C"

namespace ole {

size_t WideLength(const char16_t* text) {
    if (!text)
        return 0;
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

BSTR AllocBstr(std::u16string_view text) {
    // Checked before the cast to uint32_t, which would silently shorten a larger size. Failure
    // throws here, while the C functions return null.
    if (text.size() > kMaxBytes / 2)
        throw std::bad_alloc();
    BSTR result = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    if (!result)
        throw std::bad_alloc();
    return result;
}

BSTR AllocBstrUtf8(std::string_view text) { return AllocBstr(Utf8ToUtf16(text)); }

std::u16string_view BstrView(BSTR text) {
    if (!text)
        return {};
    // Uses the stored length instead of searching for a NUL, so embedded NULs stay in the view.
    // The view is valid only while the BSTR lives.
    return {text, SysStringLen(text)};
}

std::string BstrToUtf8(BSTR text) { return Utf16ToUtf8(BstrView(text)); }

} // namespace ole
