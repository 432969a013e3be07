// Row loops of the alpha blend and the 2:1 area average, with SSE2 for four pixels at a time.

#include "RowKernels.h"

#include <algorithm>

#include "PixelMath.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace canvas::detail {
namespace {

// The minimum matters when a source colour is greater than its alpha: the sum could then pass 255
// and carry into the next channel.
TPixel BlendPixel(TPixel S, TPixel D) {
    const std::uint32_t Inverse = 255 - (S >> 24);
    TPixel Out = 0;
    for (int C = 0; C < 32; C += 8)
        Out |= std::min<std::uint32_t>(Channel(S, C) + Div255(Channel(D, C) * Inverse), 255) << C;
    return Out;
}

TPixel HalvePixel(TPixel A, TPixel B, TPixel C, TPixel D) {
    TPixel Out = 0;
    for (int K = 0; K < 32; K += 8)
        Out |= ((Channel(A, K) + Channel(B, K) + Channel(C, K) + Channel(D, K) + 2) >> 2) << K;
    return Out;
}

} // namespace

void BlendPremultipliedRow(const TPixel* Src, TPixel* Dst, std::int32_t Count) {
    std::int32_t I = 0;
#if defined(__SSE2__)
    const __m128i Zero = _mm_setzero_si128(), Half = _mm_set1_epi16(128), Ones = _mm_set1_epi32(-1);
    // Takes whole groups of four; the loop after it finishes the row. A Count of 11 gives two
    // groups and three single pixels, and without SSE2 the single loop does the whole row.
    for (; I + 4 <= Count; I += 4) {
        const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + I));
        const __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dst + I));
        // 255 - alpha in every byte of its pixel.
        __m128i A = _mm_srli_epi32(S, 24);
        // Two shifts copy the alpha byte over its pixel: 0x00000080 becomes 0x00008080, then
        // 0x80808080. Flipping all bits gives 0x7F7F7F7F, and 0x7F is 255 - 128.
        A = _mm_or_si128(A, _mm_slli_epi32(A, 8));
        A = _mm_or_si128(A, _mm_slli_epi32(A, 16));
        const __m128i Inverse = _mm_xor_si128(A, Ones);
        auto Scaled = [&](__m128i D16, __m128i I16) {
            // The same steps as Div255, in unsigned 16-bit lanes. The largest value is 255 * 255 +
            // 128 = 65153, and adding its upper byte 254 gives 65407, so no lane overflows.
            __m128i X = _mm_add_epi16(_mm_mullo_epi16(D16, I16), Half);
            return _mm_srli_epi16(_mm_add_epi16(X, _mm_srli_epi16(X, 8)), 8);
        };
        const __m128i Lo = Scaled(_mm_unpacklo_epi8(D, Zero), _mm_unpacklo_epi8(Inverse, Zero));
        const __m128i Hi = Scaled(_mm_unpackhi_epi8(D, Zero), _mm_unpackhi_epi8(Inverse, Zero));
        // The saturating add does the work of the minimum in BlendPixel, so both paths give equal
        // bytes even for colours above their alpha.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + I), _mm_adds_epu8(S, _mm_packus_epi16(Lo, Hi)));
    }
#endif
    for (; I < Count; ++I)
        Dst[I] = BlendPixel(Src[I], Dst[I]);
}

void HalveRows(const TPixel* Row0, const TPixel* Row1, TPixel* Out, std::int32_t Count) {
    std::int32_t I = 0;
#if defined(__SSE2__)
    const __m128i Zero = _mm_setzero_si128(), Two = _mm_set1_epi16(2);
    // Two output pixels from four source pixels of each row.
    auto Two16 = [&](const TPixel* A, const TPixel* B) {
        const __m128i R0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A));
        const __m128i R1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B));
        const __m128i Lo = _mm_add_epi16(_mm_unpacklo_epi8(R0, Zero), _mm_unpacklo_epi8(R1, Zero));
        const __m128i Hi = _mm_add_epi16(_mm_unpackhi_epi8(R0, Zero), _mm_unpackhi_epi8(R1, Zero));
        // Lo holds the column sums of source pixels 0 and 1, Hi those of 2 and 3. Regrouping puts
        // 0 and 2 against 1 and 3, so one addition completes both blocks. A sum is at most 4 * 255
        // + 2 = 1022.
        const __m128i Pairs = _mm_add_epi16(_mm_unpacklo_epi64(Lo, Hi), _mm_unpackhi_epi64(Lo, Hi));
        return _mm_srli_epi16(_mm_add_epi16(Pairs, Two), 2);
    };
    for (; I + 4 <= Count; I += 4) {
        const __m128i First = Two16(Row0 + 2 * I, Row1 + 2 * I);
        const __m128i Second = Two16(Row0 + 2 * I + 4, Row1 + 2 * I + 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + I), _mm_packus_epi16(First, Second));
    }
#endif
    for (; I < Count; ++I)
        Out[I] = HalvePixel(Row0[2 * I], Row0[2 * I + 1], Row1[2 * I], Row1[2 * I + 1]);
}

} // namespace canvas::detail
