/*
 * Copies, clears and converts VARIANT values. A conversion starts in VariantChangeType, which uses
 * Dereference to follow at most one level of reference and get a shallow value still owned by the
 * source. It settles equal types, empty, null and the two interface types itself and passes the
 * rest to ConvertScalar. That function reads the value into a Scalar and hands it to ToInteger,
 * ToReal, ToText or ToBool, depending on the target. Results are built in a local variant and the
 * destination is cleared only after success, so source and destination may be the same object and
 * a failure leaves the destination as it was.
 */
#include "ole/variant.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "ole/unknown.h"

namespace {

// A scalar value taken out of a variant for conversion.
struct Scalar {
    // Tells which field below holds the value. kOther is the default, so a type that Read does not
    // handle ends as a type mismatch in ConvertScalar.
    enum Kind { kEmpty, kSigned, kUnsigned, kReal, kCurrency, kBool, kText, kOther } kind = kOther;
    // Holds signed integers, and for kCurrency the unscaled count of ten-thousandths.
    int64_t i = 0;
    uint64_t u = 0;
    double r = 0;
    bool b = false;
    // Does not own its characters, so a Scalar must not outlive the string of the variant it was
    // read from.
    std::u16string_view text;
};

// Folds the many type tags into a few kinds so that the converters need no case for each width.
// Only the union member that matches the tag is read. Null, error and interface variants fall to
// the default and stay kOther.
Scalar Read(const VARIANT& v) {
    Scalar s;
    switch (v.vt) {
    case VT_EMPTY:
        s.kind = Scalar::kEmpty;
        break;
    case VT_I1:
        s.kind = Scalar::kSigned;
        s.i = v.cVal;
        break;
    case VT_I2:
        s.kind = Scalar::kSigned;
        s.i = v.iVal;
        break;
    case VT_I4:
    case VT_INT:
        s.kind = Scalar::kSigned;
        s.i = v.lVal;
        break;
    case VT_I8:
        s.kind = Scalar::kSigned;
        s.i = v.llVal;
        break;
    case VT_UI1:
        s.kind = Scalar::kUnsigned;
        s.u = v.bVal;
        break;
    case VT_UI2:
        s.kind = Scalar::kUnsigned;
        s.u = v.uiVal;
        break;
    case VT_UI4:
    case VT_UINT:
        s.kind = Scalar::kUnsigned;
        s.u = v.ulVal;
        break;
    case VT_UI8:
        s.kind = Scalar::kUnsigned;
        s.u = v.ullVal;
        break;
    case VT_R4:
        s.kind = Scalar::kReal;
        s.r = v.fltVal;
        break;
    case VT_R8:
    case VT_DATE:
        s.kind = Scalar::kReal;
        s.r = v.dblVal;
        break;
    case VT_CY:
        s.kind = Scalar::kCurrency;
        // The raw integer is kept and each consumer divides by 10000 itself: 12345 stands for
        // 1.2345.
        s.i = v.cyVal.int64;
        break;
    case VT_BOOL:
        s.kind = Scalar::kBool;
        // Any nonzero value counts as true, not just VARIANT_TRUE.
        s.b = v.boolVal != 0;
        break;
    case VT_BSTR:
        s.kind = Scalar::kText;
        s.text = ole::BstrView(v.bstrVal);
        break;
    default:
        break;
    }
    return s;
}

// Copies the value a by-reference variant points at into a shallow by-value variant.
bool Dereference(const VARIANT& src, VARIANT& out) {
    // A plain bitwise copy: a string or interface pointer in out still belongs to src, so callers
    // must not clear out.
    if (!(src.vt & VT_BYREF)) {
        out = src;
        return true;
    }
    VARTYPE base = src.vt & VT_TYPEMASK;
    // A null reference is refused before any case below reads through it; the callers report it as
    // DISP_E_BADVARTYPE.
    if (!src.byref)
        return false;
    out = VARIANT{};
    out.vt = base;
    switch (base) {
    case VT_VARIANT:
        // One level only. Refusing a nested reference guarantees that out carries no VT_BYREF,
        // which the type comparisons in VariantChangeType depend on.
        if (src.pvarVal->vt & VT_BYREF)
            return false;
        // Replaces the VT_VARIANT tag set above with the type of the inner value.
        out = *src.pvarVal;
        return true;
    case VT_I1:
        out.cVal = *src.pcVal;
        return true;
    case VT_UI1:
        out.bVal = *src.pbVal;
        return true;
    case VT_I2:
        out.iVal = *src.piVal;
        return true;
    case VT_UI2:
        out.uiVal = *src.puiVal;
        return true;
    case VT_BOOL:
        out.boolVal = *src.pboolVal;
        return true;
    case VT_I4:
    case VT_INT:
        out.lVal = *src.plVal;
        return true;
    case VT_UI4:
    case VT_UINT:
        out.ulVal = *src.pulVal;
        return true;
    case VT_ERROR:
        out.scode = *src.pscode;
        return true;
    case VT_I8:
        out.llVal = *src.pllVal;
        return true;
    case VT_UI8:
        out.ullVal = *src.pullVal;
        return true;
    case VT_R4:
        out.fltVal = *src.pfltVal;
        return true;
    case VT_R8:
        out.dblVal = *src.pdblVal;
        return true;
    case VT_DATE:
        out.date = *src.pdate;
        return true;
    case VT_CY:
        out.cyVal = *src.pcyVal;
        return true;
    case VT_BSTR:
        // Only the pointer is copied; the string stays with the referenced variable.
        out.bstrVal = *src.pbstrVal;
        return true;
    case VT_DISPATCH:
        out.pdispVal = *src.ppdispVal;
        return true;
    case VT_UNKNOWN:
        out.punkVal = *src.ppunkVal;
        return true;
    default:
        return false;
    }
}

// Gives an empty string both for blank text and for text with a character above 0x7F, so callers
// see either one as "no number, no keyword". Only spaces and tabs at the two ends are trimmed: "
// 123 " gives "123", while "1 2" keeps its inner space.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c > 0x7F)
            return {};
        out += static_cast<char>(c);
    }
    size_t b = out.find_first_not_of(" \t");
    size_t e = out.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

// Folds ASCII letters only, independent of the locale: 'T' is 84, and adding 32 gives 116, which
// is 't'.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Parses decimal text ("12", "-1.5", "2e3") as a real; false when it is not a number.
bool ParseNumber(std::u16string_view text, double& value) {
    std::string s = Narrow(text);
    if (s.empty())
        return false;
    const char* first = s.data();
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (*first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, s.data() + s.size(), value);
    // Parsing must also reach the end of the text, otherwise "12abc" would pass as 12.
    return ec == std::errc() && end == s.data() + s.size();
}

// Rounds half to even, as the conversions of real values to integers do.
double RoundHalfEven(double v) { return std::nearbyint(v); }

// Truth as a number is -1, not 1, the same value ToInteger and the numeric form in ToText use.
// Only text can fail among the handled kinds.
HRESULT ToReal(const Scalar& s, double& out) {
    switch (s.kind) {
    case Scalar::kEmpty:
        out = 0;
        return S_OK;
    case Scalar::kSigned:
        out = static_cast<double>(s.i);
        return S_OK;
    case Scalar::kUnsigned:
        out = static_cast<double>(s.u);
        return S_OK;
    case Scalar::kReal:
        out = s.r;
        return S_OK;
    case Scalar::kCurrency:
        out = static_cast<double>(s.i) / 10000.0;
        return S_OK;
    case Scalar::kBool:
        out = s.b ? -1 : 0;
        return S_OK;
    case Scalar::kText:
        return ParseNumber(s.text, out) ? S_OK : DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// Integer value of a scalar within [lo, hi]; hi given as unsigned to cover UI8.
HRESULT ToInteger(const Scalar& s, long double lo, long double hi, int64_t& si, uint64_t& ui, bool& negative) {
    // All kinds are brought to one floating type so that a single range check serves them all.
    // Signed and unsigned sources are later copied from the scalar itself, so their result does
    // not depend on this widening.
    long double v;
    switch (s.kind) {
    case Scalar::kSigned:
        v = static_cast<long double>(s.i);
        break;
    case Scalar::kUnsigned:
        v = static_cast<long double>(s.u);
        break;
    case Scalar::kBool:
        v = s.b ? -1 : 0;
        break;
    case Scalar::kEmpty:
        v = 0;
        break;
    case Scalar::kCurrency:
        // Half goes to even under the default rounding mode: a raw 25000 is 2.5 and becomes 2, and
        // 35000 becomes 4.
        v = std::nearbyint(static_cast<long double>(s.i) / 10000.0L);
        break;
    case Scalar::kText: {
        // Whole numbers are taken exactly; others through the real value.
        std::string t = Narrow(s.text);
        int64_t whole = 0;
        const char* first = t.data();
        if (!t.empty() && *first == '+')
            ++first;
        auto [end, ec] = std::from_chars(first, t.data() + t.size(), whole);
        if (!t.empty() && ec == std::errc() && end == t.data() + t.size()) {
            v = static_cast<long double>(whole);
            break;
        }
        // Reached by fractions, exponents and numbers too large for int64_t, for example "2.5" or
        // "2e3".
        double r;
        if (!ParseNumber(s.text, r))
            return DISP_E_TYPEMISMATCH;
        v = RoundHalfEven(r);
        break;
    }
    case Scalar::kReal:
        // NaN compares false with both bounds and would slip through the range check below, so it
        // is refused first.
        if (std::isnan(s.r))
            return DISP_E_OVERFLOW;
        v = RoundHalfEven(s.r);
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    // The check follows rounding, so for a limit of 255 the real 255.4 fits as 255 while 255.5
    // becomes 256 and overflows. The outputs are not written on this path.
    if (v < lo || v > hi)
        return DISP_E_OVERFLOW;
    negative = v < 0;
    // Both si and ui are filled because the caller takes si for signed targets and ui for unsigned
    // ones.
    if (s.kind == Scalar::kUnsigned) {
        ui = s.u;
        si = static_cast<int64_t>(s.u);
    } else if (s.kind == Scalar::kSigned) {
        si = s.i;
        ui = static_cast<uint64_t>(s.i);
    } else {
        // Other kinds convert back from v. Non-negative values go through uint64_t, so that those
        // above the int64_t maximum can still reach a VT_UI8 target; true gives si = -1 and ui =
        // 0.
        si = negative ? static_cast<int64_t>(v) : 0;
        ui = negative ? 0 : static_cast<uint64_t>(v);
        if (!negative)
            si = static_cast<int64_t>(ui);
    }
    return S_OK;
}

// Maps each char to one char16_t, which is correct for ASCII only; it is used here on to_chars
// output, which is ASCII.
std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

HRESULT ToText(const Scalar& s, uint16_t flags, std::u16string& out) {
    // Larger than the longest result below: 20 characters for a 64-bit integer and 24 for the
    // shortest form of a double. That is why the error code of to_chars is not examined.
    char buf[64];
    switch (s.kind) {
    case Scalar::kEmpty:
        out.clear();
        return S_OK;
    case Scalar::kText:
        out = s.text;
        return S_OK;
    case Scalar::kSigned: {
        auto r = std::to_chars(buf, buf + sizeof buf, s.i);
        out = Widen({buf, static_cast<size_t>(r.ptr - buf)});
        return S_OK;
    }
    case Scalar::kUnsigned: {
        auto r = std::to_chars(buf, buf + sizeof buf, s.u);
        out = Widen({buf, static_cast<size_t>(r.ptr - buf)});
        return S_OK;
    }
    case Scalar::kReal: {
        // Writes the shortest text that reads back as the same double, whatever the locale: 1.5
        // gives "1.5" and 2.0 gives "2".
        auto r = std::to_chars(buf, buf + sizeof buf, s.r);
        out = Widen({buf, static_cast<size_t>(r.ptr - buf)});
        return S_OK;
    }
    case Scalar::kCurrency: {
        double v = static_cast<double>(s.i) / 10000.0;
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        out = Widen({buf, static_cast<size_t>(r.ptr - buf)});
        return S_OK;
    }
    case Scalar::kBool:
        if (flags & VARIANT_ALPHABOOL) {
            out = s.b ? u"True" : u"False";
        } else {
            out = s.b ? u"-1" : u"0";
        }
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// Text is first compared with the words true and false, then parsed as a number, so "TRUE", "0"
// and "2.5" are accepted while "yes" is a type mismatch. An empty variant counts as 0 and gives
// false.
HRESULT ToBool(const Scalar& s, bool& out) {
    if (s.kind == Scalar::kBool) {
        out = s.b;
        return S_OK;
    }
    if (s.kind == Scalar::kText) {
        std::string t = Narrow(s.text);
        if (EqualsIgnoreCase(t, "true")) {
            out = true;
            return S_OK;
        }
        if (EqualsIgnoreCase(t, "false")) {
            out = false;
            return S_OK;
        }
    }
    double r;
    HRESULT hr = ToReal(s, r);
    if (FAILED(hr))
        return hr;
    out = r != 0;
    return S_OK;
}

// On failure out may already carry the target tag, so the caller must discard it and not treat it
// as a value.
HRESULT ConvertScalar(const VARIANT& src, uint16_t flags, VARTYPE vt, VARIANT& out) {
    Scalar s = Read(src);
    if (s.kind == Scalar::kOther)
        return DISP_E_TYPEMISMATCH;
    // Zeroing first leaves bstrVal null until an allocation succeeds, so the caller can pass it to
    // SysFreeString after any failure.
    out = VARIANT{};
    out.vt = vt;
    int64_t si = 0;
    uint64_t ui = 0;
    bool neg = false;
    auto integer = [&](long double lo, long double hi) { return ToInteger(s, lo, hi, si, ui, neg); };
    HRESULT hr = S_OK;
    switch (vt) {
    case VT_I1:
        hr = integer(-128, 127);
        // If the range check failed, si is still 0 and the stored value is dropped along with out.
        // The other integer cases work the same way.
        out.cVal = static_cast<int8_t>(si);
        break;
    case VT_I2:
        hr = integer(-32768, 32767);
        out.iVal = static_cast<int16_t>(si);
        break;
    case VT_I4:
    case VT_INT:
        hr = integer(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        out.lVal = static_cast<int32_t>(si);
        break;
    case VT_I8:
        hr = integer(static_cast<long double>(std::numeric_limits<int64_t>::min()),
                     static_cast<long double>(std::numeric_limits<int64_t>::max()));
        out.llVal = si;
        break;
    case VT_UI1:
        hr = integer(0, 255);
        out.bVal = static_cast<uint8_t>(ui);
        break;
    case VT_UI2:
        hr = integer(0, 65535);
        out.uiVal = static_cast<uint16_t>(ui);
        break;
    case VT_UI4:
    case VT_UINT:
        hr = integer(0, std::numeric_limits<uint32_t>::max());
        out.ulVal = static_cast<uint32_t>(ui);
        break;
    case VT_UI8:
        hr = integer(0, static_cast<long double>(std::numeric_limits<uint64_t>::max()));
        out.ullVal = ui;
        break;
    case VT_R4: {
        double r;
        hr = ToReal(s, r);
        // Finite values beyond the float range are an overflow, while infinities and NaN pass
        // through, as float can represent them.
        if (SUCCEEDED(hr) && std::isfinite(r) && std::fabs(r) > std::numeric_limits<float>::max())
            hr = DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(r);
        break;
    }
    case VT_R8:
    case VT_DATE:
        // Date text is not parsed here; without this check "1.5" would be accepted as a day
        // number.
        if (s.kind == Scalar::kText && vt == VT_DATE)
            return DISP_E_TYPEMISMATCH;
        hr = ToReal(s, out.dblVal);
        break;
    case VT_CY: {
        double r;
        hr = ToReal(s, r);
        if (SUCCEEDED(hr)) {
            // Scales to ten-thousandths before rounding: 0.00005 becomes 0.5, which rounds to the
            // even 0.
            double scaled = RoundHalfEven(r * 10000.0);
            // Written as a negated range test so that NaN, which fails both comparisons, is
            // refused too. The upper bound is exclusive because 2^63 itself does not fit in
            // int64_t.
            if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18))
                return DISP_E_OVERFLOW;
            out.cyVal.int64 = static_cast<int64_t>(scaled);
        }
        break;
    }
    case VT_BOOL: {
        bool b = false;
        hr = ToBool(s, b);
        out.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case VT_BSTR: {
        std::u16string text;
        hr = ToText(s, flags, text);
        if (SUCCEEDED(hr)) {
            // The length is passed explicitly, so embedded NUL characters are kept.
            out.bstrVal = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
            if (!out.bstrVal)
                return E_OUTOFMEMORY;
        }
        break;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
    return hr;
}

} // namespace

extern "C" {

// Overwrites without releasing anything, so a variant that owns a string or interface must go
// through VariantClear instead.
void VariantInit(VARIANT* v) {
    if (v)
        std::memset(v, 0, sizeof *v);
}

// Only strings and interface pointers held by value are released; data behind VT_BYREF belongs to
// someone else. The variant is then zeroed, so clearing it again does nothing.
HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_POINTER;
    if (!(v->vt & VT_BYREF)) {
        switch (v->vt) {
        case VT_BSTR:
            SysFreeString(v->bstrVal);
            break;
        case VT_DISPATCH:
            if (v->pdispVal)
                v->pdispVal->Release();
            break;
        case VT_UNKNOWN:
            if (v->punkVal)
                v->punkVal->Release();
            break;
        default:
            break;
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src)
        return E_POINTER;
    if (dest == src)
        return S_OK;
    // The copy is completed before dest is touched: a failed allocation leaves dest intact, and a
    // new reference is taken before dest gives up its old one, which may be to the same object.
    VARIANT copy = *src;
    // A by-reference source is copied as a bare pointer, so both variants then refer to the same
    // storage.
    if (!(src->vt & VT_BYREF)) {
        switch (src->vt) {
        case VT_BSTR:
            if (src->bstrVal) {
                // Copying by byte count keeps embedded NULs and strings with an odd number of
                // bytes.
                copy.bstrVal =
                    SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal), SysStringByteLen(src->bstrVal));
                if (!copy.bstrVal)
                    return E_OUTOFMEMORY;
            }
            break;
        case VT_DISPATCH:
            if (copy.pdispVal)
                copy.pdispVal->AddRef();
            break;
        case VT_UNKNOWN:
            if (copy.punkVal)
                copy.punkVal->AddRef();
            break;
        default:
            break;
        }
    }
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

// Gives dest its own copy of the referenced value. The local value only borrows, so it is not
// cleared; dest may equal src because VariantCopy duplicates before it clears.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src)
        return E_POINTER;
    VARIANT value;
    if (!Dereference(*src, value))
        return DISP_E_BADVARTYPE;
    return VariantCopy(dest, &value);
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt) {
    if (!dest || !src)
        return E_POINTER;
    VARIANT value;
    if (!Dereference(*src, value))
        return DISP_E_BADVARTYPE;
    VARIANT out{};
    HRESULT hr;
    // Comes first so that null to null succeeds; the checks below refuse every other conversion
    // that involves null, apart from null to empty.
    if (vt == value.vt) {
        hr = VariantCopy(&out, &value);
    } else if (vt == VT_EMPTY) {
        hr = S_OK;
    } else if (value.vt == VT_NULL || vt == VT_NULL) {
        hr = DISP_E_TYPEMISMATCH;
    } else if (vt == VT_UNKNOWN && value.vt == VT_DISPATCH) {
        out.vt = VT_UNKNOWN;
        // IDispatch derives from IUnknown, so a pointer conversion and one added reference are
        // enough, with no query.
        out.punkVal = value.pdispVal;
        if (out.punkVal)
            out.punkVal->AddRef();
        hr = S_OK;
    } else if (vt == VT_DISPATCH && value.vt == VT_UNKNOWN) {
        out.vt = VT_DISPATCH;
        // QueryInterface returns a pointer that is already counted, so no AddRef follows. A null
        // source gives a null VT_DISPATCH and success.
        hr = value.punkVal ? value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&out.pdispVal))
                           : S_OK;
        if (FAILED(hr))
            hr = DISP_E_TYPEMISMATCH;
    } else {
        hr = ConvertScalar(value, flags, vt, out);
    }
    if (FAILED(hr)) {
        if (out.vt == VT_BSTR)
            SysFreeString(out.bstrVal);
        return hr;
    }
    // Must come after the conversion, since value may borrow a string that dest owns: converting
    // "31" to VT_I4 in place reads the text first and frees it here. The plain assignment then
    // hands ownership of out to dest.
    VariantClear(dest);
    *dest = out;
    return S_OK;
}

} // extern "C"
