/*
 * Checks VARIANT conversion, copying and clearing. Most cases sit in a table of source, target
 * type, expected result and expected text; the parameterized test converts each one and compares
 * it through Show, which itself uses VariantChangeType. Separate tests cover by-reference sources,
 * conversion in place, ownership of copied strings and an unsupported target type.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ole/ole.h"

namespace {

VARIANT I4(int32_t v) {
    VARIANT x{};
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
VARIANT R8(double v) {
    VARIANT x{};
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}
VARIANT Bool(bool v) {
    VARIANT x{};
    x.vt = VT_BOOL;
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}
// Allocates a string, so the result must be passed to VariantClear or converted in place.
VARIANT Text(const char16_t* s) {
    VARIANT x{};
    x.vt = VT_BSTR;
    x.bstrVal = SysAllocString(s);
    return x;
}
VARIANT Empty() { return VARIANT{}; }
VARIANT Null() {
    VARIANT x{};
    x.vt = VT_NULL;
    return x;
}
// Takes the raw count of ten-thousandths: Cy(12345) is 1.2345.
VARIANT Cy(int64_t v) {
    VARIANT x{};
    x.vt = VT_CY;
    x.cyVal.int64 = v;
    return x;
}

// Uses the alphabetic flag, so booleans appear as True or False. A value without a text form gives
// a marker instead of an error, which then shows up in the comparison.
std::u16string Show(const VARIANT& v) {
    VARIANT t{};
    if (FAILED(VariantChangeType(&t, &v, VARIANT_ALPHABOOL, VT_BSTR)))
        return u"<no text>";
    // The characters are copied out before VariantClear frees the string they came from.
    std::u16string s(ole::BstrView(t.bstrVal));
    VariantClear(&t);
    return s;
}

struct Conversion {
    const char* name;
    // A function rather than a stored value, so each test creates and frees its own source and the
    // table owns no strings. Lambdas without captures convert to this pointer type.
    VARIANT (*make)();
    VARTYPE to;
    HRESULT result;
    std::u16string text; // the converted value shown as text
};

// Found by GoogleTest through argument lookup, so failures print the case name instead of raw
// bytes.
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

class VariantConversion : public testing::TestWithParam<Conversion> {};

TEST_P(VariantConversion, GivesTheExpectedValueOrError) {
    const Conversion& c = GetParam();
    VARIANT src = c.make();
    VARIANT dest{};
    // Passes no flags, unlike Show, so a conversion to text inside the table would write a boolean
    // as a number.
    HRESULT hr = VariantChangeType(&dest, &src, 0, c.to);
    EXPECT_EQ(hr, c.result);
    if (SUCCEEDED(hr)) {
        EXPECT_EQ(dest.vt, c.to);
        EXPECT_EQ(Show(dest), c.text);
    } else {
        // dest started empty, so an empty type here means it was not written. The text column is
        // not used for failing rows.
        EXPECT_EQ(dest.vt, VT_EMPTY) << "a failed conversion leaves the target untouched";
    }
    VariantClear(&dest);
    VariantClear(&src);
}

// Several rows sit on limits: 255 fits VT_UI1 and 256 does not, 2.5 rounds to 2 but 3.5 to 4, and
// 0.00005 is half of the smallest currency step and rounds to the even 0. Empty converts to 0,
// whereas null and an empty string are type mismatches.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantConversion,
    testing::Values(Conversion{"I4ToText", [] { return I4(-42); }, VT_BSTR, S_OK, u"-42"},
                    Conversion{"RealToText", [] { return R8(1.5); }, VT_BSTR, S_OK, u"1.5"},
                    Conversion{"WholeRealToText", [] { return R8(2.0); }, VT_BSTR, S_OK, u"2"},
                    Conversion{"TextToI4", [] { return Text(u" 123 "); }, VT_I4, S_OK, u"123"},
                    Conversion{"TextToR8", [] { return Text(u"-0.25"); }, VT_R8, S_OK, u"-0.25"},
                    Conversion{"RealToI4RoundsHalfEven", [] { return R8(2.5); }, VT_I4, S_OK, u"2"},
                    Conversion{"RealToI4RoundsHalfEvenUp", [] { return R8(3.5); }, VT_I4, S_OK, u"4"},
                    Conversion{"EmptyToI4", Empty, VT_I4, S_OK, u"0"},
                    Conversion{"EmptyToText", Empty, VT_BSTR, S_OK, u""},
                    Conversion{"TrueToI4", [] { return Bool(true); }, VT_I4, S_OK, u"-1"},
                    Conversion{"TextTrueToBool", [] { return Text(u"true"); }, VT_BOOL, S_OK, u"True"},
                    Conversion{"TextZeroToBool", [] { return Text(u"0"); }, VT_BOOL, S_OK, u"False"},
                    Conversion{"CurrencyToR8", [] { return Cy(12345); }, VT_R8, S_OK, u"1.2345"},
                    Conversion{"R8ToCurrency", [] { return R8(0.00005); }, VT_CY, S_OK, u"0"},
                    Conversion{"I4ToUI1", [] { return I4(255); }, VT_UI1, S_OK, u"255"},
                    Conversion{"TextNotNumber", [] { return Text(u"abc"); }, VT_I4, DISP_E_TYPEMISMATCH, u""},
                    Conversion{"TextEmptyToI4", [] { return Text(u""); }, VT_I4, DISP_E_TYPEMISMATCH, u""},
                    Conversion{"TextNotBool", [] { return Text(u"yes"); }, VT_BOOL, DISP_E_TYPEMISMATCH, u""},
                    Conversion{"NullToI4", Null, VT_I4, DISP_E_TYPEMISMATCH, u""},
                    Conversion{"I4ToUI1Overflow", [] { return I4(256); }, VT_UI1, DISP_E_OVERFLOW, u""},
                    Conversion{"NegativeToUI4", [] { return I4(-1); }, VT_UI4, DISP_E_OVERFLOW, u""},
                    Conversion{"HugeRealToI4", [] { return R8(1e12); }, VT_I4, DISP_E_OVERFLOW, u""},
                    Conversion{"NanToI4", [] { return R8(std::nan("")); }, VT_I4, DISP_E_OVERFLOW, u""},
                    Conversion{"TextToI2Overflow", [] { return Text(u"40000"); }, VT_I2, DISP_E_OVERFLOW, u""}),
    [](const testing::TestParamInfo<Conversion>& info) { return info.param.name; });

TEST(Variant, BoolTextWithoutAlphaFlagIsNumeric) {
    VARIANT b = Bool(true), t{};
    ASSERT_EQ(VariantChangeType(&t, &b, 0, VT_BSTR), S_OK);
    EXPECT_EQ(ole::BstrView(t.bstrVal), u"-1");
    VariantClear(&t);
}

TEST(Variant, ByReferenceSourcesAreFollowed) {
    int32_t value = 7;
    // The variant holds only the address of value, so it needs no clearing.
    VARIANT ref{};
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &value;
    VARIANT t{};
    ASSERT_EQ(VariantChangeType(&t, &ref, 0, VT_R8), S_OK);
    EXPECT_EQ(t.dblVal, 7.0);

    // The path has two steps: the reference leads to the inner variant, whose text "9" is then
    // parsed. Only inner owns the string, so only inner is cleared.
    VARIANT inner = Text(u"9");
    VARIANT outer{};
    outer.vt = VT_VARIANT | VT_BYREF;
    outer.pvarVal = &inner;
    ASSERT_EQ(VariantChangeType(&t, &outer, 0, VT_I4), S_OK);
    EXPECT_EQ(t.lVal, 9);
    VariantClear(&inner);
}

TEST(Variant, InPlaceConversionFreesTheOldString) {
    VARIANT v = Text(u"31");
    // Source and target are the same object, so the text must be read before the old string is
    // freed. The result is a plain integer and needs no VariantClear.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 31);
}

TEST(Variant, CopyDuplicatesStringsAndClearFreesThem) {
    VARIANT a = Text(u"copied");
    VARIANT b{};
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(ole::BstrView(b.bstrVal), u"copied");
    // Clearing the original must leave b readable, which would fail if the two shared one string.
    VariantClear(&a);
    EXPECT_EQ(a.vt, VT_EMPTY);
    EXPECT_EQ(ole::BstrView(b.bstrVal), u"copied");
    VariantClear(&b);
}

TEST(Variant, UnsupportedTargetKind) {
    VARIANT a = I4(1), b{};
    // The source can be read as a scalar, so the error comes from the target type, which matches
    // no case in ConvertScalar.
    EXPECT_EQ(VariantChangeType(&b, &a, 0, VT_ARRAY | VT_I4), DISP_E_BADVARTYPE);
}

} // namespace
