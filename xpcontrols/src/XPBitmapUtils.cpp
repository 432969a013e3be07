// Blur and background-to-alpha on 32-bit bitmaps.

#include <xpcontrols/XPBitmapUtils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace xpcontrols {
namespace {

// The furthest offset a weight is computed for, which bounds the work per pixel for large radii.
constexpr int KernelReach = 100;

// Weights for offsets -K..K (index K is offset 0), summing to 1.
std::vector<double> Kernel(double Radius) {
    std::vector<double> W(2 * KernelReach + 1);
    double Sum = 0;
    for (int I = -KernelReach; I <= KernelReach; ++I) {
        // A Gaussian with Radius as its standard deviation, so Radius must not be 0. With Radius 2
        // the weight at offset 2 is exp(-0.5), about 0.61 before scaling.
        W[I + KernelReach] = std::exp(-(I / Radius) * (I / Radius) / 2);
        Sum += W[I + KernelReach];
    }
    for (double& V : W)
        V /= Sum;
    int K = KernelReach;
    double Tail = 0;
    // Outer weights are dropped in pairs until their sum reaches 1/510, half a step of an 8-bit
    // channel. The pair that crosses the limit is dropped too, and at least offsets -1 to 1
    // remain.
    while (Tail < 1.0 / (2 * 255) && K > 1) {
        Tail += 2 * W[K + KernelReach];
        --K;
    }
    std::vector<double> Cut(W.begin() + (KernelReach - K), W.begin() + (KernelReach + K + 1));
    // Scaled to a sum of 1 again, otherwise the dropped tail would darken the result.
    Sum = 0;
    for (double V : Cut)
        Sum += V;
    for (double& V : Cut)
        V /= Sum;
    return Cut;
}

// Blurs one line of Count pixels read and written through Pixel(i).
template <typename Access>
void BlurLine(std::vector<canvas::TPixel>& Line, const std::vector<double>& W, Access Store) {
    const int K = static_cast<int>(W.size() / 2), Count = static_cast<int>(Line.size());
    for (int I = 0; I < Count; ++I) {
        double Sum[4] = {};
        for (int J = -K; J <= K; ++J) {
            // Offsets beyond the line repeat its edge pixel, so the weights used still sum to 1
            // there.
            const int At = std::clamp(I + J, 0, Count - 1);
            for (int C = 0; C < 4; ++C)
                Sum[C] += W[J + K] * ((Line[At] >> (8 * C)) & 0xFF);
        }
        canvas::TPixel P = 0;
        // The sum is held within 0 to 255 so that a channel can't spill into the next one when
        // shifted.
        for (int C = 0; C < 4; ++C)
            P |= static_cast<canvas::TPixel>(Sum[C] >= 255 ? 255 : (Sum[C] < 0 ? 0 : static_cast<int>(Sum[C])))
                 << (8 * C);
        Store(I, P);
    }
}

} // namespace

void BlurBitmap(canvas::TBitmap32& Bitmap, double Radius) {
    if (Radius <= 0 || Bitmap.Empty())
        return;
    const std::vector<double> W = Kernel(Radius);
    std::vector<canvas::TPixel> Line;
    for (std::int32_t Y = 0; Y < Bitmap.Height(); ++Y) {
        // BlurLine works from this copy, because its results go back into the same row while
        // neighbours still need the unblurred values.
        Line.assign(Bitmap.ScanLine(Y), Bitmap.ScanLine(Y) + Bitmap.Width());
        BlurLine(Line, W, [&](int I, canvas::TPixel P) { Bitmap.SetPixel(I, Y, P); });
    }
    // The columns are blurred from the result of the rows; a Gaussian splits this way, which costs
    // two short passes instead of a full square of weights per pixel.
    for (std::int32_t X = 0; X < Bitmap.Width(); ++X) {
        Line.resize(Bitmap.Height());
        for (std::int32_t Y = 0; Y < Bitmap.Height(); ++Y)
            Line[Y] = Bitmap.Pixel(X, Y);
        BlurLine(Line, W, [&](int I, canvas::TPixel P) { Bitmap.SetPixel(X, I, P); });
    }
}

void MakeBackgroundTransparent(canvas::TBitmap32& Bitmap, canvas::TColor Color) {
    const canvas::TColor Rgb = canvas::ColorToRGB(Color);
    const int Rc = canvas::GetRValue(Rgb), Gc = canvas::GetGValue(Rgb), Bc = canvas::GetBValue(Rgb);
    for (std::int32_t Y = 0; Y < Bitmap.Height(); ++Y) {
        canvas::TPixel* Row = Bitmap.ScanLine(Y);
        for (std::int32_t X = 0; X < Bitmap.Width(); ++X) {
            const canvas::TPixel P = Row[X];
            const unsigned B = P & 0xFF, G = (P >> 8) & 0xFF, R = (P >> 16) & 0xFF;
            // Alpha is the summed distance of the three channels from the background, capped at
            // 255. On white, a pixel with 240 in each channel gets 3 * 15 = 45, and each channel
            // becomes 240 * 45 / 255 = 42.
            const unsigned A = std::min(255, std::abs(static_cast<int>(R) - Rc) + std::abs(static_cast<int>(G) - Gc) +
                                                 std::abs(static_cast<int>(B) - Bc));
            // Colours are stored multiplied by alpha, the form that blending with AC_SRC_ALPHA
            // expects.
            if (A < 255)
                Row[X] = (A << 24) | (R * A / 255 << 16) | (G * A / 255 << 8) | (B * A / 255);
            else
                Row[X] = 0xFF000000u | (P & 0xFFFFFF);
        }
    }
}

} // namespace xpcontrols
