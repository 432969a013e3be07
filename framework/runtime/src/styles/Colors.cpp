// Colour conversions: HTML hexadecimal, HSL brightness.

#include <ombrel/runtime/Colors.h>

#include <algorithm>
#include <cmath>

#include "text/Digits.h"

namespace ombrel {
namespace {

using canvas::RGB;

// Turns a hue into one channel, between P (lowest) and Q (highest). H may lie up to a third
// outside 0..1 and is wrapped once.
double HueToChannel(double P, double Q, double H) {
    if (H < 0)
        H += 1;
    if (H > 1)
        H -= 1;
    if (H < 1.0 / 6)
        return P + (Q - P) * 6 * H;
    if (H < 1.0 / 2)
        return Q;
    if (H < 2.0 / 3)
        return P + (Q - P) * (2.0 / 3 - H) * 6;
    return P;
}

} // namespace

// TColor keeps red in its low byte, so shifts 0, 8, 16 give HTML's red, green, blue order: 128
// becomes "#800000". clNone gives empty text.
std::string ColorToHtmlHex(TColor C) {
    if (C == clNone)
        return {};
    std::string Out = "#";
    for (int Shift : {0, 8, 16})
        detail::AppendPadded(Out, (static_cast<std::uint32_t>(C) >> Shift) & 0xFF, 2, 16);
    return Out;
}

// Shifts HSL lightness by Delta on a 0..255 scale, keeping hue and saturation. Red (255,0,0) with
// 40 has its lightness go from 127.5 to 167.5 and becomes (255,80,80).
TColor ChangeColorBrightness(TColor C, int Delta) {
    const TColor Rgb = ColorToRGB(C);
    const double R = (Rgb & 0xFF) / 255.0, G = ((Rgb >> 8) & 0xFF) / 255.0, B = ((Rgb >> 16) & 0xFF) / 255.0;
    const double Max = std::max({R, G, B}), Min = std::min({R, G, B});
    double H = 0, S = 0;
    double L = (Max + Min) / 2;
    if (Max != Min) {
        const double D = Max - Min;
        S = L > 0.5 ? D / (2 - Max - Min) : D / (Max + Min);
        // The added 6 keeps the hue from going negative when blue exceeds green.
        if (Max == R)
            H = (G - B) / D + (G < B ? 6 : 0);
        else if (Max == G)
            H = (B - R) / D + 2;
        else
            H = (R - G) / D + 4;
        H /= 6;
    }
    L = std::clamp(L * 255 + Delta, 0.0, 255.0) / 255;
    double NR = L, NG = L, NB = L;
    if (S != 0) {
        const double Q = L < 0.5 ? L * (1 + S) : L + S - L * S;
        const double P = 2 * L - Q;
        NR = HueToChannel(P, Q, H + 1.0 / 3);
        NG = HueToChannel(P, Q, H);
        NB = HueToChannel(P, Q, H - 1.0 / 3);
    }
    auto Channel = [](double V) { return static_cast<int>(std::lround(V * 255)); };
    return RGB(Channel(NR), Channel(NG), Channel(NB));
}

} // namespace ombrel
