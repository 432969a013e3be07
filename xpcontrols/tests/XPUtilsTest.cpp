/*
 * Checks the text, number, colour and clipping helpers of XPUtils with GoogleTest. The text and
 * number tests walk tables of inputs and expected results, while the colour and clipping tests
 * call the helpers in sequence and reuse the variables they fill. The tests share no state, so
 * each can run alone.
 */
#include <xpcontrols/XPUtils.h>

#include <gtest/gtest.h>

namespace xpcontrols {
namespace {

TEST(XPUtils, StripAccelerators) {
    const struct {
        std::u16string In, Out;
        // One-based index, in the stripped text, of the character after the last single ampersand,
        // or 0 if there is none. In "a&b&c" the later mark wins, giving 3 for c; a trailing mark
        // points one past the end, so "E&xit&" gives 5 for the four letters of "Exit".
        int Position;
    } Cases[] = {
        {u"&File", u"File", 1},
        {u"Fish && Chips", u"Fish & Chips", 0},
        {u"Save &As", u"Save As", 6},
        {u"E&xit&", u"Exit", 5},
        {u"&&&a", u"&a", 2},
        {u"", u"", 0},
        {u"&", u"", 1},
        {u"a&b&c", u"abc", 3},
    };
    for (const auto& C : Cases) {
        // The call edits its argument in place, so each case needs a mutable copy of the const
        // table entry.
        std::u16string Text = C.In;
        EXPECT_EQ(StripAccelerators(Text), C.Position);
        EXPECT_EQ(Text, C.Out);
    }
}

TEST(XPUtils, AlphaNumericCompare) {
    const struct {
        std::u16string_view A, B;
        int Result;
    } Cases[] = {
        {u"item2", u"item10", -1},
        {u"item10", u"item2", 1},
        {u"1.5", u"1.50", 0},
        {u"-3", u"2", -1},
        {u"abc", u"ABD", -1},
        {u"abc", u"a1", 1},       // no digits on one side: plain text order ignoring case
        {u"Item 2", u"item2", 0}, // blanks removed, case ignored
        {u"-5 apples", u"-10 apples", 1},
        {u"v1.2.3", u"v1.10", 1}, // "1.2.3" is no number: compared as text
        {u"", u"0", 0},
        {u"x", u"x", 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(AlphaNumericCompare(C.A, C.B), C.Result)
            << std::string(C.A.begin(), C.A.end()) << " / " << std::string(C.B.begin(), C.B.end());
    double V = -1;
    const struct {
        std::u16string_view Text;
        bool Ok;
        // Compared only when Ok is true; the 0 in the failing rows is a filler. Empty text counts
        // as a valid zero, which fits "" comparing equal to "0" above.
        double Value;
    } Numbers[] = {{u"", true, 0},     {u"+1.5", true, 1.5}, {u".5", true, 0.5}, {u"1e3", true, 1000},
                   {u"-0", true, 0},   {u"e3", false, 0},    {u"1,5", false, 0}, {u"1.5x", false, 0},
                   {u"+-1", false, 0}, {u"-inf", false, 0},  {u".", false, 0},   {u" 1", false, 0}};
    for (const auto& N : Numbers) {
        EXPECT_EQ(TryParseNumber(N.Text, V), N.Ok) << std::string(N.Text.begin(), N.Text.end());
        if (N.Ok) {
            EXPECT_EQ(V, N.Value);
        }
    }
}

TEST(XPUtils, HslRoundTrips) {
    // Hue starts at 77 because red yields 0, so a hue that was never written would show up.
    std::uint8_t H = 77, S = 0, L = 0;
    RGBToHSL(canvas::RGB(255, 0, 0), H, S, L);
    EXPECT_EQ(H, 0);
    EXPECT_EQ(S, 255);
    EXPECT_EQ(L, 128);
    H = 77;
    RGBToHSL(canvas::RGB(90, 90, 90), H, S, L);
    EXPECT_EQ(H, 77) << "a grey leaves the hue as it was";
    EXPECT_EQ(S, 0);
    EXPECT_EQ(L, 90);
    EXPECT_EQ(HSLToRGB(0, 0, 128), canvas::RGB(128, 128, 128));
    RGBToHSL(canvas::clBtnFace, H, S, L);
    EXPECT_EQ(L, 240) << "system colours are resolved";
    const canvas::TColor Colors[] = {canvas::RGB(255, 0, 0), canvas::RGB(0, 255, 0), canvas::RGB(0, 0, 255),
                                     canvas::RGB(10, 200, 120), canvas::RGB(250, 128, 3)};
    for (canvas::TColor C : Colors) {
        RGBToHSL(C, H, S, L);
        const canvas::TColor Back = HSLToRGB(H, S, L);
        // Visits the three 8-bit channels in turn. Rounding to bytes in both directions loses
        // precision, hence the tolerance of 3 per channel.
        for (int Shift : {0, 8, 16})
            EXPECT_NEAR((Back >> Shift) & 0xFF, (C >> Shift) & 0xFF, 3) << std::hex << C;
    }
}

TEST(XPUtils, PushAndPopClipRect) {
    canvas::TBitmap32 B(10, 10, 0xFFFFFFFF);
    canvas::TDC DC(&B);
    std::optional<canvas::TRegion> Saved;
    PushClipRect(DC, canvas::Rect(2, 2, 5, 5), Saved, false);
    EXPECT_FALSE(Saved) << "no clip region before";
    EXPECT_EQ(DC.GetClipBox(), canvas::Rect(2, 2, 5, 5));
    std::optional<canvas::TRegion> Inner;
    PushClipRect(DC, canvas::Rect(3, 3, 4, 4), Inner, true);
    // Must be fatal: the next line dereferences Inner.
    ASSERT_TRUE(Inner);
    EXPECT_EQ(*Inner, canvas::TRegion(canvas::Rect(2, 2, 5, 5)));
    // Fills the whole bitmap, so only the clip decides what changes: (3, 3) stays white, (2, 2)
    // turns red.
    DC.FillRect(canvas::Rect(0, 0, 10, 10), {canvas::RGB(255, 0, 0), canvas::TBrushStyle::bsSolid, nullptr});
    EXPECT_EQ(B.Pixel(3, 3), 0xFFFFFFFFu) << "excluded";
    EXPECT_EQ(DC.GetPixel(2, 2), canvas::RGB(255, 0, 0));
    // Pops run in reverse order of the pushes, each with the region its own push saved.
    PopClipRect(DC, Inner);
    EXPECT_EQ(DC.GetClipBox(), canvas::Rect(2, 2, 5, 5));
    PopClipRect(DC, Saved);
    canvas::TRegion None;
    EXPECT_EQ(DC.GetClipRgn(None), 0) << "clipping removed again";
}

} // namespace
} // namespace xpcontrols
