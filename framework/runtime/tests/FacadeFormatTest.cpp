/*
 * Runs Format and FormatTo over a table of format texts and arguments, then checks the messages of
 * the EConvertError raised for texts that cannot be filled. Both tables share one row type, whose
 * vector owns the arguments until the loop wraps them in FormatArgs for the call. Expected is the
 * filled text in the first table and the exception message in the second.
 */
#include <ombrel/runtime/Format.h>

#include <gtest/gtest.h>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/NilValues.h>

namespace ombrel {
namespace {

struct FormatCase {
    const char* Fmt;
    std::vector<FormatArg> Args;
    const char* Expected;
};

TEST(Format, FillsSpecifiers) {
    // Five characters but six bytes in UTF-8. Width and precision count characters: %8s adds three
    // spaces, not two, and %.5s keeps the whole last letter instead of cutting it in half.
    const std::string Text = "10 k\u03A9";
    const std::string B = "b";
    // An explicit index also moves the position for the specifiers after it: in "%1:s %0:s %s" the
    // last one follows argument 0 and so takes argument 1, giving "b a b". A star takes its width
    // or precision from the arguments before the value itself, so {6, 42} means width 6 and value
    // 42.
    const FormatCase Cases[] = {
        {"plain", {}, "plain"},
        {"%d items", {42}, "42 items"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%.5d", {-12}, "-00012"},
        {"%d", {std::int64_t(-9223372036854775807LL - 1)}, "-9223372036854775808"},
        {"%d", {std::uint64_t(18446744073709551615ULL)}, "18446744073709551615"},
        {"%u", {-1}, "4294967295"},
        {"%x %X %.4x", {255, -1, 10}, "FF FFFFFFFF 000A"},
        {"%x", {std::int64_t(-1)}, "FFFFFFFFFFFFFFFF"},
        {"%s and %s", {"a", B}, "a and b"},
        {"%s", {u"\u00E9t\u00E9"}, "\xC3\xA9t\xC3\xA9"},
        {"%s", {'x'}, "x"},
        {"[%8s]", {Text}, "[   10 k\u03A9]"},
        {"[%-8s]", {Text}, "[10 k\u03A9   ]"},
        {"[%.4s]", {Text}, "[10 k]"},
        {"[%.5s]", {Text}, "[10 k\u03A9]"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%*d", {6, 42}, "    42"},
        {"%-*d|", {4, 7}, "7   |"},
        {"%.*f", {3, 1.0}, "1.000"},
        {"%f", {1.005}, "1.00"},
        {"%.2f", {0.125}, "0.13"},
        {"%.2f", {-0.125}, "-0.13"},
        {"%.0f", {0.5}, "1"},
        {"%.2f", {-0.001}, "0.00"},
        {"%f", {Currency{123456}}, "12.35"},
        {"%e", {1000.0}, "1.00000000000000E+003"},
        {"%.3e", {-0.00012345}, "-1.23E-004"},
        {"%g", {0.5}, "0.5"},
        {"%g", {1e20}, "1E020"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {999.5}, "1,000"},
        {"%m", {1234.5}, "$1,235"},
        {"%m", {-1234.4}, "($1,234)"},
        {"%.2m", {Currency{-12345}}, "($1.23)"},
        {"100%%", {}, "100%"},
        {"%D %S", {1, "a"}, "1 a"},
        {"%p", {static_cast<const void*>(nullptr)}, "0000000000000000"},
    };
    // FormatTo into a string holding a longer text leaves the same text and nothing of the old.
    std::string Kept;
    for (const auto& C : Cases) {
        EXPECT_EQ(Format(C.Fmt, FormatArgs(C.Args)), C.Expected) << C.Fmt;
        // The filler is longer than any expected text, so a call that failed to shorten the string
        // would leave visible signs behind.
        Kept.assign(200, '#');
        FormatTo(Kept, C.Fmt, FormatArgs(C.Args));
        EXPECT_EQ(Kept, C.Expected) << C.Fmt;
    }
}

TEST(Format, FloatTextsMatchFloatToStrForms) {
    // The exponent has at least three digits here, where FloatToStr gives -1.17E38 for the same
    // value.
    EXPECT_EQ(Format("%g", {NilReal}), "-1.17E038");
    EXPECT_EQ(Format("%s=%d", {"a", 1}), "a=1");
}

// Two kinds of failure have their own message: a malformed specifier or an argument of the wrong
// type, and a specifier whose argument does not exist. Both quote the whole format text, not just
// the specifier at fault. Types are not converted, so %f refuses the integer 1 and %s does too.
TEST(Format, RejectsBadSpecsAndArguments) {
    const FormatCase Cases[] = {
        {"%d", {"text"}, "Format '%d' invalid or incompatible with argument"},
        {"%s", {1}, "Format '%s' invalid or incompatible with argument"},
        {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
        {"%x", {1.5}, "Format '%x' invalid or incompatible with argument"},
        {"%p", {1}, "Format '%p' invalid or incompatible with argument"},
        {"%k", {1}, "Format '%k' invalid or incompatible with argument"},
        {"50%", {}, "Format '50%' invalid or incompatible with argument"},
        {"%5", {1}, "Format '%5' invalid or incompatible with argument"},
        {"%*d", {"w", 1}, "Format '%*d' invalid or incompatible with argument"},
        {"%99999999999d", {1}, "Format '%99999999999d' invalid or incompatible with argument"},
        {"%d %d", {1}, "No argument for format '%d %d'"},
        {"%3:d", {1, 2}, "No argument for format '%3:d'"},
        {"%*d", {}, "No argument for format '%*d'"},
    };
    for (const auto& C : Cases) {
        try {
            Format(C.Fmt, FormatArgs(C.Args));
            // A non-fatal failure lets the remaining rows run.
            ADD_FAILURE() << C.Fmt << " did not raise";
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), C.Expected);
        }
    }
}

} // namespace
} // namespace ombrel
