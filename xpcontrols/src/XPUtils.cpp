// Clip pushing, caption accelerators, number-aware comparison and HSL colours.

#include <xpcontrols/XPUtils.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace xpcontrols {
namespace {

// Folds ASCII letters only; other characters compare by code unit.
char16_t Fold(char16_t C) { return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C + 32) : C; }

int CompareText(std::u16string_view A, std::u16string_view B) {
    const std::size_t N = std::min(A.size(), B.size());
    for (std::size_t I = 0; I < N; ++I) {
        const char16_t X = Fold(A[I]), Y = Fold(B[I]);
        if (X != Y)
            return X < Y ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

int CompareValues(double A, double B) { return A < B ? -1 : (A > B ? 1 : 0); }

bool IsDigitClass(char16_t C) { return (C >= u'0' && C <= u'9') || C == u'.'; }

// The next token of S from Pos: a run of digit-class characters or of others, decided by its
// first character; the first token of a text may begin with one sign.
std::u16string_view NextToken(std::u16string_view S, std::size_t& Pos) {
    const std::size_t Start = Pos;
    if (Pos >= S.size())
        return {};
    // Only at position 0 is a sign taken with what follows: "-12ab3" gives "-12", "ab" and "3",
    // while "a-5" gives "a-" and "5".
    if (Pos == 0 && (S[0] == u'+' || S[0] == u'-'))
        ++Pos;
    if (Pos < S.size()) {
        const bool Digits = IsDigitClass(S[Pos]);
        while (Pos < S.size() && IsDigitClass(S[Pos]) == Digits)
            ++Pos;
    }
    return S.substr(Start, Pos - Start);
}

std::u16string WithoutBlanks(std::u16string_view S) {
    std::u16string Out;
    for (char16_t C : S)
        if (C != u' ')
            Out += C;
    return Out;
}

// One colour channel as a function of hue. X wraps once into 0 to 1, then the value climbs from M1
// to M2 over the first sixth, holds M2 up to one half, falls back until two thirds and stays at
// M1.
double HueChannel(double M1, double M2, double X) {
    if (X < 0)
        X += 1;
    if (X > 1)
        X -= 1;
    if (6 * X < 1)
        return M1 + (M2 - M1) * 6 * X;
    if (2 * X < 1)
        return M2;
    if (3 * X < 2)
        return M1 + (M2 - M1) * (2.0 / 3 - X) * 6;
    return M1;
}

std::uint8_t Byte(double V) { return static_cast<std::uint8_t>(std::clamp(std::lround(V), 0L, 255L)); }

} // namespace

void PushClipRect(canvas::TDC& DC, const canvas::TRect& Rect, std::optional<canvas::TRegion>& Saved, bool Exclude) {
    canvas::TRegion Region;
    // A result of 1 means a clip region was set. Without one Saved is emptied, and PopClipRect
    // then passes null, which removes clipping altogether. Nested pushes each need their own
    // Saved.
    if (DC.GetClipRgn(Region) == 1)
        Saved = std::move(Region);
    else
        Saved.reset();
    if (Exclude)
        DC.ExcludeClipRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
    else
        DC.IntersectClipRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

void PopClipRect(canvas::TDC& DC, std::optional<canvas::TRegion>& Saved) {
    DC.SelectClipRgn(Saved ? &*Saved : nullptr);
    Saved.reset();
}

// Removes accelerator marks, keeps a doubled & as one, and returns the 1-based place in the new
// text of the last marked character, or 0 for none. "&Save && E&xit" becomes "Save & Exit" with 9.
int StripAccelerators(std::u16string& Text) {
    std::u16string Out;
    int Position = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != u'&') {
            Out += Text[I];
        } else if (I + 1 < Text.size() && Text[I + 1] == u'&') {
            Out += u'&';
            ++I;
        } else {
            Position = static_cast<int>(Out.size()) + 1;
        }
    }
    Text = std::move(Out);
    return Position;
}

bool TryParseNumber(std::u16string_view Text, double& Value) {
    if (Text.empty()) {
        Value = 0;
        return true;
    }
    const char16_t First = Text[0];
    if (!(First == u'+' || First == u'-' || First == u'.' || (First >= u'0' && First <= u'9')))
        return false;
    std::string Ascii;
    for (char16_t C : Text) {
        if (!((C >= u'0' && C <= u'9') || C == u'.' || C == u'e' || C == u'E' || C == u'+' || C == u'-'))
            return false;
        Ascii += static_cast<char>(C);
    }
    // from_chars accepts no leading plus, so it is stepped over; "+-5" is then refused, since it
    // would otherwise parse as -5.
    const char* Begin = Ascii.data() + (Ascii[0] == '+' ? 1 : 0);
    if (Ascii[0] == '+' && Ascii.size() > 1 && Ascii[1] == '-')
        return false;
    double V = 0;
    const auto [End, Error] = std::from_chars(Begin, Ascii.data() + Ascii.size(), V);
    // The whole text must be used up, so "1.2.3" fails, and Value is left alone on failure.
    if (Error != std::errc() || End != Ascii.data() + Ascii.size())
        return false;
    Value = V;
    return true;
}

// Two numbers compare by value, and if either text has no digit both compare as plain text. The
// rest are walked token by token to the first difference: "img9" and "img10" share "img", then 9 <
// 10 gives -1.
int AlphaNumericCompare(std::u16string_view S1, std::u16string_view S2) {
    if (S1 == S2)
        return 0;
    double A = 0, B = 0;
    if (TryParseNumber(S1, A) && TryParseNumber(S2, B))
        return CompareValues(A, B);
    const bool Digits1 = std::any_of(S1.begin(), S1.end(), IsDigitClass);
    const bool Digits2 = std::any_of(S2.begin(), S2.end(), IsDigitClass);
    if (!Digits1 || !Digits2)
        return CompareText(S1, S2);
    const std::u16string T1 = WithoutBlanks(S1), T2 = WithoutBlanks(S2);
    std::size_t P1 = 0, P2 = 0;
    while (true) {
        const std::u16string_view K1 = NextToken(T1, P1), K2 = NextToken(T2, P2);
        if (K1.empty() && K2.empty())
            return 0;
        if (K1 == K2)
            continue;
        // An empty token parses as 0, so without the checks "1a" and "1a0" would be equal; as text
        // the shorter comes first.
        if (TryParseNumber(K1, A) && TryParseNumber(K2, B) && !K1.empty() && !K2.empty())
            return CompareValues(A, B);
        return CompareText(K1, K2);
    }
}

void RGBToHSL(TColor Color, std::uint8_t& H, std::uint8_t& S, std::uint8_t& L) {
    const TColor Rgb = canvas::ColorToRGB(Color);
    const double R = canvas::GetRValue(Rgb) / 255.0, G = canvas::GetGValue(Rgb) / 255.0,
                 B = canvas::GetBValue(Rgb) / 255.0;
    const double Max = std::max({R, G, B}), Min = std::min({R, G, B});
    const double Light = (Max + Min) / 2;
    // Grey has no hue: H is left untouched, and D would be a zero divisor below.
    if (Max == Min) {
        S = 0;
        L = Byte(Min * 255);
        return;
    }
    const double D = Max - Min;
    const double Sat = Light >= 0.5 ? D / (2 - Max - Min) : D / (Max + Min);
    // Counted in sixths of the circle from red at 0: pure green gives 2 / 6 and H 85, pure blue 4
    // / 6 and H 170. Reds that lean to blue come out negative and wrap by one.
    double Hue = R == Max ? (G - B) / D : (G == Max ? (B - R) / D + 2 : (R - G) / D + 4);
    Hue /= 6;
    if (Hue < 0)
        Hue += 1;
    H = Byte(Hue * 255);
    S = Byte(Sat * 255);
    L = Byte(Light * 255);
}

TColor HSLToRGB(std::uint8_t H, std::uint8_t S, std::uint8_t L) {
    if (S == 0)
        return canvas::RGB(L, L, L);
    const double Sat = S / 255.0, Light = L / 255.0, Hue = H / 255.0;
    const double M2 = Light >= 0.5 ? Light + Sat - Light * Sat : Light * (1 + Sat);
    const double M1 = 2 * Light - M2;
    // The channels read the same curve a third of a turn apart. Bytes round, so a round trip can
    // drift: 255, 0, 0 becomes H 0, S 255, L 128 and returns as 255, 1, 1.
    return canvas::RGB(Byte(255 * HueChannel(M1, M2, Hue + 1.0 / 3)), Byte(255 * HueChannel(M1, M2, Hue)),
                       Byte(255 * HueChannel(M1, M2, Hue - 1.0 / 3)));
}

} // namespace xpcontrols
