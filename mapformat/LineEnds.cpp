#include "mapformat/LineEnds.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/SpeedPaths.h"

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

// Each step looks at 64 bytes (the AVX2 way asks of two steps at once). It first asks whether any
// of them is 13 or below, as CR (13), LF (10) and NUL are and the text of a map hardly ever is;
// only then are the three looked for one by one. After the first step the steps go from 64-byte
// boundaries on, so that no load takes bytes from two cache lines; what is left past the last whole
// step goes the plain way.
constexpr char HighestLineEnd = '\r';
static_assert('\n' < HighestLineEnd && '\0' < HighestLineEnd);
constexpr std::ptrdiff_t Step = 64;

// The first 64-byte boundary past `from`.
const char* NextBoundary(const char* from) {
    return from +
           (Step - static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(from) % Step));
}

// Bit i set where byte i of the 64 from `at` on ends a line.
std::uint64_t Sse2Step(const char* at) {
    const __m128i highest = _mm_set1_epi8(HighestLineEnd);
    __m128i bytes[4];
    __m128i any = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + std::ptrdiff_t{16} * i));
        any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_min_epu8(bytes[i], highest), bytes[i]));
    }
    if (_mm_movemask_epi8(any) == 0) {
        return 0;
    }
    std::uint64_t found = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i ends =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes[i], _mm_set1_epi8('\r')),
                                      _mm_cmpeq_epi8(bytes[i], _mm_set1_epi8('\n'))),
                         _mm_cmpeq_epi8(bytes[i], _mm_setzero_si128()));
        found |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(ends))} << (16 * i);
    }
    return found;
}

const char* FindSse2(const char* from, const char* end) {
    if (end - from >= Step) {
        if (const std::uint64_t found = Sse2Step(from)) {
            return from + std::countr_zero(found);
        }
        for (from = NextBoundary(from); end - from >= Step; from += Step) {
            if (const std::uint64_t found = Sse2Step(from)) {
                return from + std::countr_zero(found);
            }
        }
    }
    return FindPlain(from, end);
}

#define LODEFORGE_AVX2 target("avx2")

__attribute__((LODEFORGE_AVX2, always_inline)) inline std::uint64_t LineEndBits(__m256i bytes) {
    const __m256i found =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')),
                                        _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))),
                        _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
}

// Bit i set where byte i of the 64 from `at` on ends a line.
__attribute__((LODEFORGE_AVX2, always_inline)) inline std::uint64_t Avx2Ends(const char* at) {
    return LineEndBits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))) |
           LineEndBits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32))) << 32;
}

// Whether any of the 128 bytes from `at` on is 13 or below: the lowest of them is.
__attribute__((LODEFORGE_AVX2, always_inline)) inline bool Avx2AnyLow(const char* at) {
    const __m256i* const bytes = reinterpret_cast<const __m256i*>(at);
    const __m256i lowest = _mm256_min_epu8(
        _mm256_min_epu8(_mm256_loadu_si256(bytes), _mm256_loadu_si256(bytes + 1)),
        _mm256_min_epu8(_mm256_loadu_si256(bytes + 2), _mm256_loadu_si256(bytes + 3)));
    const __m256i highest = _mm256_set1_epi8(HighestLineEnd);
    const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(lowest, highest), lowest);
    return !_mm256_testz_si256(low, low);
}

__attribute__((LODEFORGE_AVX2)) const char* FindAvx2(const char* from, const char* end) {
    if (end - from >= Step) {
        if (const std::uint64_t found = Avx2Ends(from)) {
            return from + std::countr_zero(found);
        }
        for (from = NextBoundary(from); end - from >= 2 * Step; from += 2 * Step) {
            if (!Avx2AnyLow(from)) {
                continue;
            }
            for (int half = 0; half < 2 * Step; half += Step) {
                if (const std::uint64_t found = Avx2Ends(from + half)) {
                    return from + half + std::countr_zero(found);
                }
            }
        }
    }
    return FindPlain(from, end);
}

#undef LODEFORGE_AVX2

#endif

}  // namespace

std::vector<TLineEndPath> LineEndPaths() {
#ifdef LODEFORGE_LINE_ENDS_X86
    return PathsThatRun(TLineEndPath::Plain, {{TLineEndPath::Sse2, TProcessorFeature::Sse2},
                                              {TLineEndPath::Avx2, TProcessorFeature::Avx2}});
#else
    return {TLineEndPath::Plain};
#endif
}

TLineEndPath FastestLineEndPath() {
    static const TLineEndPath Fastest = LineEndPaths().back();
    return Fastest;
}

const char* FindLineEnd(TLineEndPath speedPath, const char* from, const char* end) {
    switch (speedPath) {
#ifdef LODEFORGE_LINE_ENDS_X86
        case TLineEndPath::Avx2:
            return FindAvx2(from, end);
        case TLineEndPath::Sse2:
            return FindSse2(from, end);
#endif
        default:
            return FindPlain(from, end);
    }
}

}  // namespace lodeforge
