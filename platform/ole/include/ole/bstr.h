// OLE wide strings: UTF-16 text preceded by its 32-bit byte length and followed by a NUL.
// The allocator lives in one shared library only, so any module may free what another allocated.
// A null BSTR is the empty string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using OLECHAR = char16_t;
using BSTR = char16_t*;

extern "C" {
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
BSTR SysAllocStringByteLen(const char* bytes, uint32_t byteLength);
int32_t SysReAllocString(BSTR* target, const OLECHAR* text);
int32_t SysReAllocStringLen(BSTR* target, const OLECHAR* text, uint32_t length);
void SysFreeString(BSTR text);
uint32_t SysStringLen(BSTR text);
uint32_t SysStringByteLen(BSTR text);
}

namespace ole {

// Standard UTF-8 <-> UTF-16: a bad byte sequence or a lone surrogate becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Length of a NUL-terminated UTF-16 text; 0 for null.
size_t WideLength(const char16_t* text);

BSTR AllocBstr(std::u16string_view text);
BSTR AllocBstrUtf8(std::string_view text);
std::u16string_view BstrView(BSTR text);
std::string BstrToUtf8(BSTR text);

// Owns one BSTR and frees it on destruction.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text) : value_(AllocBstr(text)) {}
    static Bstr FromUtf8(std::string_view text) { return Attach(AllocBstrUtf8(text)); }
    static Bstr Attach(BSTR owned) {
        Bstr b;
        b.value_ = owned;
        return b;
    }
    Bstr(const Bstr& other) : value_(AllocBstr(other.View())) {}
    Bstr(Bstr&& other) noexcept : value_(other.Detach()) {}
    Bstr& operator=(Bstr other) noexcept {
        std::swap(value_, other.value_);
        return *this;
    }
    ~Bstr() { SysFreeString(value_); }

    BSTR Get() const { return value_; }
    BSTR* Put() {
        Reset();
        return &value_;
    }
    BSTR Detach() {
        BSTR v = value_;
        value_ = nullptr;
        return v;
    }
    void Reset() {
        SysFreeString(value_);
        value_ = nullptr;
    }
    std::u16string_view View() const { return BstrView(value_); }
    std::string Utf8() const { return BstrToUtf8(value_); }
    uint32_t Length() const { return SysStringLen(value_); }

private:
    BSTR value_ = nullptr;
};

} // namespace ole
