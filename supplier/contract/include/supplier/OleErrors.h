// Exceptions of a failed dispatch or interface call inside one module; they become HRESULTs at
// every border and never cross one.
// Threads and ownership: exceptions are values that own their texts; they are thrown and caught
// on one thread, within one module.
#pragma once

#include <stdexcept>
#include <string>

#include <ole/ole.h>

namespace supplier {

// A call that answered a failure HRESULT.
class EOleSysError : public std::runtime_error {
public:
    explicit EOleSysError(HRESULT code);
    HRESULT ErrorCode() const { return code_; }

protected:
    EOleSysError(HRESULT code, const std::string& message) : std::runtime_error(message), code_(code) {}

private:
    HRESULT code_;
};

// A dispatch call that answered DISP_E_EXCEPTION with the callee's description.
class EOleException : public EOleSysError {
public:
    EOleException(const std::string& description, HRESULT code, std::u16string source);
    const std::u16string& Source() const { return source_; }

private:
    std::u16string source_;
};

// An argument kind that a late-bound call cannot carry.
class EVariantDispatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the body of a border procedure that must not raise: S_OK when it returns, E_UNEXPECTED
// when it raises anything.
template <class F>
HRESULT CatchAll(F&& body) noexcept {
    try {
        body();
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Raises EOleSysError for a negative result.
inline void OleCheck(HRESULT hr) {
    if (FAILED(hr))
        throw EOleSysError(hr);
}

} // namespace supplier
