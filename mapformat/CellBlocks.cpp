#include "mapformat/CellBlocks.h"

#include <array>
#include <cstdint>

#include "common/SpeedPaths.h"
#include "mapformat/TileCodes.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define LODEFORGE_CELL_BLOCKS_X86 1
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace lodeforge {

namespace {

constexpr int Side = CellBlockSide;

void ReadPlainBlock(const char* const* lines, TCell* const* columns) {
    for (int j = 0; j < Side; ++j) {
        for (int i = 0; i < Side; ++i) {
            columns[j][i] = PositionOfMapChar(lines[i][j]);
        }
    }
}

void ReadPlainPart(const char* const* lines, const std::uint8_t* counts, TCell* const* columns) {
    for (int i = 0; i < Side; ++i) {
        for (int j = 0; j < counts[i]; ++j) {
            columns[j][i] = PositionOfMapChar(lines[i][j]);
        }
    }
}

#ifdef LODEFORGE_CELL_BLOCKS_X86

// A square's 16 rows (or columns) of 16 bytes in vector registers.
struct TVectors {
    __m128i Row[CellBlockSide];
    __m128i& operator[](int i) { return Row[i]; }
};

// Turns the square around: byte j of vector i becomes byte i of vector j. Each round
// interleaves vector i with vector i + 8; four rounds of that are the whole turn.
__attribute__((always_inline)) inline void Transpose(TVectors& rows) {
    for (int round = 0; round < 4; ++round) {
        TVectors next;
        for (int i = 0; i < Side / 2; ++i) {
            next[2 * i] = _mm_unpacklo_epi8(rows[i], rows[i + Side / 2]);
            next[2 * i + 1] = _mm_unpackhi_epi8(rows[i], rows[i + Side / 2]);
        }
        rows = next;
    }
}

void WriteSse2Block(const TCell* const* columns, char* text, std::size_t pitch) {
    alignas(16) std::array<std::array<char, Side>, Side> chars;
    for (int j = 0; j < Side; ++j) {
        for (int i = 0; i < Side; ++i) {
            chars[j][i] = MapCharOfPosition(columns[j][i]);
        }
    }
    TVectors vectors;
    for (int j = 0; j < Side; ++j) {
        vectors[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(chars[j].data()));
    }
    Transpose(vectors);
    for (int i = 0; i < Side; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + static_cast<std::size_t>(i) * pitch),
                         vectors[i]);
    }
}

void ReadSse2Block(const char* const* lines, TCell* const* columns) {
    alignas(16) std::array<std::array<TCell, Side>, Side> cells;
    for (int i = 0; i < Side; ++i) {
        for (int j = 0; j < Side; ++j) {
            cells[i][j] = PositionOfMapChar(lines[i][j]);
        }
    }
    TVectors vectors;
    for (int i = 0; i < Side; ++i) {
        vectors[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(cells[i].data()));
    }
    Transpose(vectors);
    for (int j = 0; j < Side; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns[j]), vectors[j]);
    }
}

// The vector look-ups take a table of 16 bytes at a time. Byte values past the few stretches
// of 16 that hold anything other than the default give the default: a space for a cell, an
// empty cell for a character.
constexpr int WrittenStretches = 3;  // cells 0 to 47
constexpr int FirstReadStretch = 2;  // characters 32 to 127
constexpr int ReadStretches = 6;

constexpr bool WriteTableFits() {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = detail::MapCharTable[byte];
        if (byte < 16 * WrittenStretches ? c == '\0' : c != ' ') {
            return false;
        }
    }
    return true;
}
static_assert(WriteTableFits(), "the cells past the looked-up stretches must write spaces");

// A character's cell plus one, so that an empty cell (-1) is the 0 a look-up outside the
// table gives.
constexpr std::size_t ReadTableSize = std::size_t{16} * ReadStretches;
constexpr std::array<std::uint8_t, ReadTableSize> BuildReadTable() {
    std::array<std::uint8_t, ReadTableSize> table{};
    for (std::size_t i = 0; i < ReadTableSize; ++i) {
        table[i] = static_cast<std::uint8_t>(
            detail::PositionTable[std::size_t{16} * FirstReadStretch + i] + 1);
    }
    return table;
}
constexpr std::array<std::uint8_t, ReadTableSize> ReadTable = BuildReadTable();

constexpr bool ReadTableFits() {
    for (int byte = 0; byte < 256; ++byte) {
        const bool inTable =
            byte >= 16 * FirstReadStretch && byte < 16 * (FirstReadStretch + ReadStretches);
        if (!inTable && detail::PositionTable[byte] != EmptyCell) {
            return false;
        }
    }
    return true;
}
static_assert(ReadTableFits(), "the characters past the looked-up stretches must read as empty");

// Byte v of `values` looked up in the stretch of 16 table bytes for v = 16 * stretch to
// 16 * stretch + 15, and 0 for every other v: v - 16 * stretch (wrapping) is below 16 just
// for those, and adding 0x70 without wrapping sets the top bit, which the look-up answers with
// 0, for all the rest.
__attribute__((target("ssse3"), always_inline)) inline __m128i LookUpStretch(__m128i values,
                                                                             const void* table,
                                                                             int stretch) {
    const __m128i shifted = _mm_sub_epi8(values, _mm_set1_epi8(static_cast<char>(16 * stretch)));
    const __m128i index = _mm_adds_epu8(shifted, _mm_set1_epi8(0x70));
    return _mm_shuffle_epi8(_mm_loadu_si128(static_cast<const __m128i*>(table)), index);
}

__attribute__((target("ssse3"))) void WriteSsse3Block(const TCell* const* columns, char* text,
                                                      std::size_t pitch) {
    TVectors vectors;
    const __m128i zero = _mm_setzero_si128();
    const __m128i spaces = _mm_set1_epi8(' ');
    for (int j = 0; j < Side; ++j) {
        const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns[j]));
        __m128i chars = zero;
        for (int stretch = 0; stretch < WrittenStretches; ++stretch) {
            chars = _mm_or_si128(
                chars,
                LookUpStretch(cells, detail::MapCharTable.data() + std::ptrdiff_t{16} * stretch,
                              stretch));
        }
        // No map character is a NUL: a 0 is a cell past the table, written as a space.
        vectors[j] = _mm_or_si128(chars, _mm_and_si128(_mm_cmpeq_epi8(chars, zero), spaces));
    }
    Transpose(vectors);
    for (int i = 0; i < Side; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + static_cast<std::size_t>(i) * pitch),
                         vectors[i]);
    }
}

__attribute__((target("ssse3"))) void ReadSsse3Block(const char* const* lines,
                                                     TCell* const* columns) {
    TVectors vectors;
    const __m128i one = _mm_set1_epi8(1);
    for (int i = 0; i < Side; ++i) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lines[i]));
        __m128i cells = _mm_setzero_si128();
        for (int stretch = 0; stretch < ReadStretches; ++stretch) {
            cells = _mm_or_si128(
                cells, LookUpStretch(chars, ReadTable.data() + std::ptrdiff_t{16} * stretch,
                                     FirstReadStretch + stretch));
        }
        vectors[i] = _mm_sub_epi8(cells, one);  // 0, no cell, becomes -1
    }
    Transpose(vectors);
    for (int j = 0; j < Side; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns[j]), vectors[j]);
    }
}

// With byte permutes a look-up takes one instruction for 64 bytes: four of the square's rows
// go through the table together.
#define LODEFORGE_VBMI target("avx512f,avx512bw,avx512vl,avx512vbmi")

__attribute__((LODEFORGE_VBMI, always_inline)) inline __m512i FourRows(const void* a, const void* b,
                                                                       const void* c,
                                                                       const void* d) {
    __m512i rows = _mm512_castsi128_si512(_mm_loadu_si128(static_cast<const __m128i*>(a)));
    rows = _mm512_inserti32x4(rows, _mm_loadu_si128(static_cast<const __m128i*>(b)), 1);
    rows = _mm512_inserti32x4(rows, _mm_loadu_si128(static_cast<const __m128i*>(c)), 2);
    return _mm512_inserti32x4(rows, _mm_loadu_si128(static_cast<const __m128i*>(d)), 3);
}

__attribute__((LODEFORGE_VBMI, always_inline)) inline void SplitRows(__m512i rows,
                                                                     TVectors& vectors, int at) {
    vectors[at] = _mm512_castsi512_si128(rows);
    vectors[at + 1] = _mm512_extracti32x4_epi32(rows, 1);
    vectors[at + 2] = _mm512_extracti32x4_epi32(rows, 2);
    vectors[at + 3] = _mm512_extracti32x4_epi32(rows, 3);
}

__attribute__((LODEFORGE_VBMI)) void WriteVbmiBlock(const TCell* const* columns, char* text,
                                                    std::size_t pitch) {
    static_assert(16 * WrittenStretches <= 64, "the written cells fit one table of 64");
    const __m512i table = _mm512_loadu_si512(detail::MapCharTable.data());
    const __m512i spaces = _mm512_set1_epi8(' ');
    const __m512i tableEnd = _mm512_set1_epi8(64);
    TVectors vectors;
    for (int j = 0; j < Side; j += 4) {
        const __m512i cells = FourRows(columns[j], columns[j + 1], columns[j + 2], columns[j + 3]);
        // Cells past the table (negative ones too, read unsigned) are written as spaces.
        const __mmask64 inTable = _mm512_cmplt_epu8_mask(cells, tableEnd);
        SplitRows(_mm512_mask_permutexvar_epi8(spaces, inTable, cells, table), vectors, j);
    }
    Transpose(vectors);
    for (int i = 0; i < Side; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + static_cast<std::size_t>(i) * pitch),
                         vectors[i]);
    }
}

__attribute__((LODEFORGE_VBMI, always_inline)) inline __m128i LoadLine(const char* const* lines,
                                                                       std::size_t offset,
                                                                       const __mmask16* loaded,
                                                                       int i) {
    return loaded == nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(lines[i] + offset))
                             : _mm_maskz_loadu_epi8(loaded[i], lines[i] + offset);
}

// The square's 16 lines of 16 characters, four to a register (line i at byte 16 * (i % 4)
// of register i / 4), looked up in the table: characters 128 to 255 (the top bit set) read as
// empty cells. With `loaded`, line i reads just the characters its mask loaded[i] names; the
// others read as 0 and are not touched in memory.
__attribute__((LODEFORGE_VBMI, always_inline)) inline void LookUpLines(const char* const* lines,
                                                                       std::size_t offset,
                                                                       const __mmask16* loaded,
                                                                       __m512i* rows) {
    const __m512i low = _mm512_loadu_si512(detail::PositionTable.data());
    const __m512i high = _mm512_loadu_si512(detail::PositionTable.data() + 64);
    const __m512i empty = _mm512_set1_epi8(EmptyCell);
    for (int r = 0; r < 4; ++r) {
        __m512i chars = _mm512_castsi128_si512(LoadLine(lines, offset, loaded, 4 * r));
        chars = _mm512_inserti32x4(chars, LoadLine(lines, offset, loaded, 4 * r + 1), 1);
        chars = _mm512_inserti32x4(chars, LoadLine(lines, offset, loaded, 4 * r + 2), 2);
        chars = _mm512_inserti32x4(chars, LoadLine(lines, offset, loaded, 4 * r + 3), 3);
        const __mmask64 ascii = ~_mm512_movepi8_mask(chars);
        rows[r] = _mm512_mask_blend_epi8(ascii, empty, _mm512_permutex2var_epi8(low, chars, high));
    }
}

// Where byte p of the register for columns 4k to 4k + 3 comes from in two registers of lines:
// column 4k + p / 16 of line p % 16, the first register pair holding lines 0 to 7 and the
// second lines 8 to 15 at the same places.
constexpr std::array<std::array<std::uint8_t, 64>, 4> BuildTurnIndex() {
    std::array<std::array<std::uint8_t, 64>, 4> index{};
    for (int k = 0; k < 4; ++k) {
        for (int p = 0; p < 64; ++p) {
            index[k][p] = static_cast<std::uint8_t>((p % 8) * 16 + 4 * k + p / 16);
        }
    }
    return index;
}
alignas(64) constexpr std::array<std::array<std::uint8_t, 64>, 4> TurnIndex = BuildTurnIndex();

// Turns the square around in its four registers: afterwards register k holds columns 4k to
// 4k + 3, 16 cells each, by two byte permutes across register pairs and a blend.
__attribute__((LODEFORGE_VBMI, always_inline)) inline void TurnSquare(const __m512i* rows,
                                                                      __m512i* columns) {
    constexpr __mmask64 LowerLines = 0x00FF00FF00FF00FFull;
    for (int k = 0; k < 4; ++k) {
        const __m512i index = _mm512_load_si512(TurnIndex[k].data());
        const __m512i lower = _mm512_permutex2var_epi8(rows[0], index, rows[1]);
        const __m512i upper = _mm512_permutex2var_epi8(rows[2], index, rows[3]);
        columns[k] = _mm512_mask_blend_epi8(LowerLines, upper, lower);
    }
}

// Column j's 16 cells; with `reach` (line i's character count at 32-bit element i) just those
// of the lines that reach past column j, and nothing where none does.
__attribute__((LODEFORGE_VBMI, always_inline)) inline void StoreColumn(TCell* const* columns,
                                                                       const __m512i* reach, int j,
                                                                       __m128i cells,
                                                                       int down = 0) {
    if (reach == nullptr) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns[j] + down), cells);
        return;
    }
    const __mmask16 written = _mm512_cmpgt_epi32_mask(*reach, _mm512_set1_epi32(j));
    if (written != 0) {
        _mm_mask_storeu_epi8(columns[j], written, cells);
    }
}

__attribute__((LODEFORGE_VBMI)) void ReadVbmiBlock(const char* const* lines,
                                                   TCell* const* columns) {
    static_assert(FirstReadStretch + ReadStretches <= 8, "the read characters fit 0 to 127");
    __m512i rows[4];
    __m512i turned[4];
    LookUpLines(lines, 0, nullptr, rows);
    TurnSquare(rows, turned);
    for (int k = 0; k < 4; ++k) {
        StoreColumn(columns, nullptr, 4 * k, _mm512_castsi512_si128(turned[k]));
        StoreColumn(columns, nullptr, 4 * k + 1, _mm512_extracti32x4_epi32(turned[k], 1));
        StoreColumn(columns, nullptr, 4 * k + 2, _mm512_extracti32x4_epi32(turned[k], 2));
        StoreColumn(columns, nullptr, 4 * k + 3, _mm512_extracti32x4_epi32(turned[k], 3));
    }
}

__attribute__((LODEFORGE_VBMI)) void ReadVbmiBlocks(const char* const* lines, int squares,
                                                    std::size_t offset, TCell* const* columns) {
    for (int square = 0; square < squares; ++square) {
        __m512i rows[4];
        __m512i turned[4];
        LookUpLines(lines + std::ptrdiff_t{Side} * square, offset, nullptr, rows);
        TurnSquare(rows, turned);
        const int down = Side * square;
        for (int k = 0; k < 4; ++k) {
            StoreColumn(columns, nullptr, 4 * k, _mm512_castsi512_si128(turned[k]), down);
            StoreColumn(columns, nullptr, 4 * k + 1, _mm512_extracti32x4_epi32(turned[k], 1), down);
            StoreColumn(columns, nullptr, 4 * k + 2, _mm512_extracti32x4_epi32(turned[k], 2), down);
            StoreColumn(columns, nullptr, 4 * k + 3, _mm512_extracti32x4_epi32(turned[k], 3), down);
        }
    }
}

__attribute__((LODEFORGE_VBMI)) void ReadVbmiPart(const char* const* lines,
                                                  const std::uint8_t* counts,
                                                  TCell* const* columns) {
    // Masked loads and stores touch only the bytes their masks name, so lines that end early
    // are not read past their end and columns past the lines are not written at all.
    std::array<__mmask16, Side> loaded{};
    for (int i = 0; i < Side; ++i) {
        loaded[i] = static_cast<__mmask16>((1u << counts[i]) - 1);
    }
    __m512i rows[4];
    __m512i turned[4];
    LookUpLines(lines, 0, loaded.data(), rows);
    TurnSquare(rows, turned);
    const __m512i reach =
        _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts)));
    for (int k = 0; k < 4; ++k) {
        StoreColumn(columns, &reach, 4 * k, _mm512_castsi512_si128(turned[k]));
        StoreColumn(columns, &reach, 4 * k + 1, _mm512_extracti32x4_epi32(turned[k], 1));
        StoreColumn(columns, &reach, 4 * k + 2, _mm512_extracti32x4_epi32(turned[k], 2));
        StoreColumn(columns, &reach, 4 * k + 3, _mm512_extracti32x4_epi32(turned[k], 3));
    }
}

#undef LODEFORGE_VBMI

#endif

}  // namespace

std::vector<TCellBlockPath> CellBlockPaths() {
#ifdef LODEFORGE_CELL_BLOCKS_X86
    return PathsThatRun(TCellBlockPath::Plain,
                        {{TCellBlockPath::Sse2, TProcessorFeature::Sse2},
                         {TCellBlockPath::Ssse3, TProcessorFeature::Ssse3},
                         {TCellBlockPath::Vbmi, TProcessorFeature::Avx512Vbmi}});
#else
    return {TCellBlockPath::Plain};
#endif
}

TCellBlockPath FastestCellBlockPath() {
    static const TCellBlockPath Fastest = CellBlockPaths().back();
    return Fastest;
}

void WriteCellBlock(TCellBlockPath speedPath, const TCell* const* columns, char* text,
                    std::size_t pitch) {
#ifdef LODEFORGE_CELL_BLOCKS_X86
    switch (speedPath) {
        case TCellBlockPath::Vbmi:
            WriteVbmiBlock(columns, text, pitch);
            return;
        case TCellBlockPath::Ssse3:
            WriteSsse3Block(columns, text, pitch);
            return;
        default:
            WriteSse2Block(columns, text, pitch);
            return;
    }
#else
    // Only the plain way runs here, and it writes cell by cell (WriteMapRows).
    (void)speedPath;
    (void)columns;
    (void)text;
    (void)pitch;
#endif
}

void ReadCellBlock(TCellBlockPath speedPath, const char* const* lines, TCell* const* columns) {
    switch (speedPath) {
#ifdef LODEFORGE_CELL_BLOCKS_X86
        case TCellBlockPath::Vbmi:
            ReadVbmiBlock(lines, columns);
            return;
        case TCellBlockPath::Ssse3:
            ReadSsse3Block(lines, columns);
            return;
        case TCellBlockPath::Sse2:
            ReadSse2Block(lines, columns);
            return;
#endif
        default:
            ReadPlainBlock(lines, columns);
            return;
    }
}

void ReadCellBlocks(TCellBlockPath speedPath, const char* const* lines, int squares,
                    std::size_t offset, TCell* const* columns) {
#ifdef LODEFORGE_CELL_BLOCKS_X86
    if (speedPath == TCellBlockPath::Vbmi) {
        ReadVbmiBlocks(lines, squares, offset, columns);
        return;
    }
#endif
    for (int square = 0; square < squares; ++square) {
        std::array<const char*, Side> squareLines{};
        std::array<TCell*, Side> squareColumns{};
        for (int i = 0; i < Side; ++i) {
            squareLines[i] = lines[Side * square + i] + offset;
            squareColumns[i] = columns[i] + std::ptrdiff_t{Side} * square;
        }
        ReadCellBlock(speedPath, squareLines.data(), squareColumns.data());
    }
}

void ReadCellBlockPart(TCellBlockPath speedPath, const char* const* lines,
                       const std::uint8_t* counts, TCell* const* columns) {
#ifdef LODEFORGE_CELL_BLOCKS_X86
    if (speedPath == TCellBlockPath::Vbmi) {
        ReadVbmiPart(lines, counts, columns);
        return;
    }
#endif
    // The other ways would look up and turn whole squares for a few cells here and there.
    (void)speedPath;
    ReadPlainPart(lines, counts, columns);
}

}  // namespace lodeforge
