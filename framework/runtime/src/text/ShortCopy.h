#pragma once
// Copying the short texts of a reply (names, keys, identifiers) without a call to memcpy: the
// JSON and XML writers put many of a few bytes each per record.

#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ombrel::detail {

// Copies the N bytes at From to To, N from sizeof(Word) to twice that: the first and the last
// word, which may overlap.
template <class Word>
[[gnu::always_inline]] inline void CopyEnds(char* To, const char* From, std::size_t N) {
    Word First, Last;
    std::memcpy(&First, From, sizeof(Word));
    std::memcpy(&Last, From + N - sizeof(Word), sizeof(Word));
    std::memcpy(To, &First, sizeof(Word));
    std::memcpy(To + N - sizeof(Word), &Last, sizeof(Word));
}

// Copies the N bytes at From to To and gives their end at To: the short texts of a record
// without a call, in overlapping steps of sixteen, eight, four or one bytes that read and write
// only within both texts.
[[gnu::always_inline]] inline char* CopyShort(char* To, const char* From, std::size_t N) {
    if (N > 32) {
        std::memcpy(To, From, N);
    } else if (N >= 16) {
#ifdef __SSE2__
        const __m128i First = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From));
        const __m128i Last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + N - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(To), First);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(To + N - 16), Last);
#else
        std::memcpy(To, From, N);
#endif
    } else if (N >= 8) {
        CopyEnds<std::uint64_t>(To, From, N);
    } else if (N >= 4) {
        CopyEnds<std::uint32_t>(To, From, N);
    } else {
        for (std::size_t I = 0; I < N; ++I)
            To[I] = From[I];
    }
    return To + N;
}

} // namespace ombrel::detail
