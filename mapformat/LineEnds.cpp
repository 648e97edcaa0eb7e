#include "mapformat/LineEnds.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define LODEFORGE_LINE_ENDS_X86 1
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace lodeforge {

namespace {

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

const char* FindPlain(const char* from, const char* end) {
    while (from < end && !IsLineEnd(*from)) {
        ++from;
    }
    return from;
}

#ifdef LODEFORGE_LINE_ENDS_X86

// Each step first asks whether any of its bytes is 13 or below, as CR (13), LF (10) and NUL
// are and the text of a map hardly ever is; only then are the three looked for one by one.
// What is left past the last whole step goes the plain way.
constexpr char HighestLineEnd = '\r';
static_assert('\n' < HighestLineEnd && '\0' < HighestLineEnd);

const char* FindSse2(const char* from, const char* end) {
    const __m128i highest = _mm_set1_epi8(HighestLineEnd);
    const auto low = [&](__m128i bytes) {
        return _mm_cmpeq_epi8(_mm_min_epu8(bytes, highest), bytes);
    };
    const auto ends = [](__m128i bytes) {
        const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                                           _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(found)));
    };
    for (; end - from >= 64; from += 64) {
        __m128i bytes[4];
        for (int i = 0; i < 4; ++i) {
            bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
        }
        const __m128i any = _mm_or_si128(_mm_or_si128(low(bytes[0]), low(bytes[1])),
                                         _mm_or_si128(low(bytes[2]), low(bytes[3])));
        if (_mm_movemask_epi8(any) == 0) {
            continue;
        }
        const std::uint64_t found =
            ends(bytes[0]) | ends(bytes[1]) << 16 | ends(bytes[2]) << 32 | ends(bytes[3]) << 48;
        if (found != 0) {
            return from + std::countr_zero(found);
        }
    }
    return FindPlain(from, end);
}

#define LODEFORGE_AVX2 target("avx2")

__attribute__((LODEFORGE_AVX2, always_inline)) inline __m256i LowBytes(__m256i bytes) {
    return _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, _mm256_set1_epi8(HighestLineEnd)), bytes);
}

__attribute__((LODEFORGE_AVX2, always_inline)) inline std::uint64_t LineEndBits(__m256i bytes) {
    const __m256i found =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')),
                                        _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))),
                        _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
}

__attribute__((LODEFORGE_AVX2)) const char* FindAvx2(const char* from, const char* end) {
    for (; end - from >= 64; from += 64) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
        const __m256i any = _mm256_or_si256(LowBytes(first), LowBytes(second));
        if (_mm256_testz_si256(any, any)) {
            continue;
        }
        const std::uint64_t found = LineEndBits(first) | LineEndBits(second) << 32;
        if (found != 0) {
            return from + std::countr_zero(found);
        }
    }
    return FindPlain(from, end);
}

#undef LODEFORGE_AVX2

#endif

}  // namespace

std::vector<TLineEndWay> LineEndWays() {
    std::vector<TLineEndWay> ways{TLineEndWay::Plain};
#ifdef LODEFORGE_LINE_ENDS_X86
    ways.push_back(TLineEndWay::Sse2);
    if (__builtin_cpu_supports("avx2")) {
        ways.push_back(TLineEndWay::Avx2);
    }
#endif
    return ways;
}

TLineEndWay FastestLineEndWay() {
    static const TLineEndWay Fastest = LineEndWays().back();
    return Fastest;
}

const char* FindLineEnd(TLineEndWay way, const char* from, const char* end) {
    switch (way) {
#ifdef LODEFORGE_LINE_ENDS_X86
        case TLineEndWay::Avx2:
            return FindAvx2(from, end);
        case TLineEndWay::Sse2:
            return FindSse2(from, end);
#endif
        default:
            return FindPlain(from, end);
    }
}

}  // namespace lodeforge
