/*
 * Builds benchmark input in memory: a grid of cells, or the bytes of a map file under a fixed
 * header. The two random builders each seed a local generator with a constant plus the side, so
 * repeated calls with one side give identical data and a benchmark and its baseline can each build
 * their own copy. The tiles-only builder uses no randomness.
 */
#include "bench/BenchLevels.h"

#include <cstdint>

#include "mapformat/TileCodes.h"

namespace lodeforge::bench {

namespace {

// SplitMix64: the same numbers on every machine and library, unlike the standard
// distributions.
class TRandom {
  public:
    explicit TRandom(std::uint64_t seed) : FState(seed) {}
    std::uint64_t Next() {
        // Unsigned overflow wraps, so the state may run past 64 bits.
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // `bound` must be positive: zero would divide by zero. Results run from 0 to bound - 1.
    int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint64_t>(bound)); }

  private:
    std::uint64_t FState;
};

constexpr std::uint64_t LevelSeed = 20261222;
constexpr std::uint64_t MapSeed = 41;

const std::string& MapCharacters() {
    static const std::string characters = [] {
        std::string all;
        for (const TTileCode& code : TileCodes) {
            all += code.MapChar;
        }
        return all + "aQ?X";  // characters outside the table read as empty cells
    }();
    return characters;
}

std::string Header() {
    return "Bench level\r\nterrain 2\r\nbackground 1\r\nwater murky\r\n";
}

}  // namespace

TLevelGrid BenchLevel(int side) {
    TRandom random(LevelSeed + static_cast<std::uint64_t>(side));
    TLevelGrid level(side, side);
    for (auto& column : level.Columns()) {
        for (TCell& cell : column) {
            const int draw = random.Below(5 * PaletteSize);
            // The lowest fifth of the draws means empty; the other four fifths hit each palette
            // position exactly four times, so one draw decides both.
            cell = draw < PaletteSize ? EmptyCell : static_cast<TCell>(draw % PaletteSize);
        }
    }
    return level;
}

std::string BenchMapFile(int side) {
    TRandom random(MapSeed + static_cast<std::uint64_t>(side));
    const std::string& characters = MapCharacters();
    const int count = static_cast<int>(characters.size());
    std::string bytes = Header();
    for (int row = 0; row < side; ++row) {
        const int ragged = side / 10;
        // For side 100, later rows get 90 + (0 to 20) characters, so 90 to 110. Below side 10,
        // `ragged` is 0 and every row is full length.
        const int length = row == 0 ? side : side - ragged + random.Below(2 * ragged + 1);
        for (int column = 0; column < length; ++column) {
            // One cell in five empty, the rest spread over every character.
            bytes += random.Below(5) == 0 ? ' ' : characters[random.Below(count)];
        }
        bytes += "\r\n";
    }
    return bytes;
}

std::string TilesOnlyMapFile(int side) {
    std::string bytes = Header();
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            // Each row starts one palette position after the row above.
            bytes += MapCharOfPosition(static_cast<TCell>((row + column) % PaletteSize));
        }
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace lodeforge::bench
