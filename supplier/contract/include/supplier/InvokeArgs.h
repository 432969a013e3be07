// Reading the arguments of an Invoke call and writing its result, with the value conventions of
// the supplier contract. Arguments are counted in call order (0 is the first argument); a count
// or kind that does not fit raises EOleSysError with DISP_E_BADPARAMCOUNT or DISP_E_TYPEMISMATCH.
// Threads: both are used on the thread that runs the Invoke call, for its length.
// Ownership: TInvokeArgs borrows the caller's arguments, and what it reads out is the reader's
// own; TInvokeResult writes into the caller's result VARIANT, which the caller then owns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <ole/ole.h>

namespace supplier {

class TInvokeArgs {
public:
    explicit TInvokeArgs(const DISPPARAMS* params);

    uint32_t Count() const { return count_; }
    // Raises unless exactly `count` arguments came.
    void Expect(uint32_t count) const;

    std::u16string Text(uint32_t index) const;
    int32_t Integer(uint32_t index) const;
    // Any non-zero value is true.
    bool Boolean(uint32_t index) const;
    // A window handle: read as a 64-bit integer, its low 32 bits used.
    uint32_t Handle(uint32_t index) const;
    // An interface argument, nil for an empty one.
    ole::ComPtr<IDispatch> Object(uint32_t index) const;
    ole::ComPtr<IUnknown> Unknown(uint32_t index) const;
    // A one-byte set carried by a transport set.
    uint8_t ByteSet(uint32_t index) const;

private:
    const VARIANTARG& Arg(uint32_t index) const;
    VARIANT Converted(uint32_t index, VARTYPE vt) const;

    const VARIANTARG* args_;
    uint32_t count_;
};

// The result VARIANT of a call; a call without one drops the value.
class TInvokeResult {
public:
    explicit TInvokeResult(VARIANT* result) : result_(result) {}

    void Text(std::u16string_view value);
    void Integer(int32_t value);
    void Boolean(bool value);
    void Object(ole::ComPtr<IDispatch> value);
    void Unknown(ole::ComPtr<IUnknown> value);

private:
    VARIANT* Reset();
    VARIANT* result_;
};

} // namespace supplier
