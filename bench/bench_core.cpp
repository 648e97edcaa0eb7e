// The level document and map format paths on large levels, each beside a baseline that moves
// the same bytes in the plainest way, measured in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchLevels.h"
#include "document/UndoSnapshot.h"
#include "editing/LevelDocument.h"
#include "mapformat/MapFile.h"
#include "mapio/EarlierVersions.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lodeforge::bench {
namespace {

void SideArguments(benchmark::internal::Benchmark* b) {
    b->Arg(SmallSide)->Arg(MediumSide)->Arg(LargeSide)->Unit(benchmark::kMicrosecond);
}

TLevelProperties PropertiesFor(int side) {
    TLevelProperties properties;
    properties.Title = "Bench level";
    properties.Width = side;
    properties.Height = side;
    return properties;
}

void DecodeOurs(benchmark::State& state) {
    const std::string bytes = BenchMapFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TLevelGrid level = LoadedLevel(ReadMapFile(bytes, "bench.txt"));
        benchmark::DoNotOptimize(level.Columns().data());
    }
}

// The least a reader must do: take its own copy of the bytes and find where each line ends.
void DecodeBaseline(benchmark::State& state) {
    const std::string bytes = BenchMapFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string copy(bytes);
        const char* at = copy.data();
        const char* const end = at + copy.size();
        while (const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
            at = static_cast<const char*>(found) + 1;
            benchmark::DoNotOptimize(at);
        }
        benchmark::DoNotOptimize(copy.data());
    }
}

void EncodeOurs(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const TLevelGrid level = BenchLevel(side);
    const TLevelProperties properties = PropertiesFor(side);
    for (auto _ : state) {
        std::string bytes = WriteMapFile(level, properties);
        benchmark::DoNotOptimize(bytes.data());
    }
}

// A fresh string holding as many bytes as the map file has.
void EncodeBaseline(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::string source(WriteMapFile(BenchLevel(side), PropertiesFor(side)).size(), 'b');
    for (auto _ : state) {
        std::string bytes(source);
        benchmark::DoNotOptimize(bytes.data());
    }
}

// The editor takes a snapshot of a level whose snapshot already has its shape.
void SnapshotOurs(benchmark::State& state) {
    const TLevelGrid level = BenchLevel(static_cast<int>(state.range(0)));
    TLevelGrid snapshot = level;
    TUndoAvailability availability;
    for (auto _ : state) {
        TakeUndoSnapshot(level, snapshot, availability);
        benchmark::DoNotOptimize(snapshot.Columns().data());
    }
}

std::vector<TCell> FlatCells(int side) {
    const TLevelGrid level = BenchLevel(side);
    std::vector<TCell> cells;
    for (const auto& column : level.Columns()) {
        cells.insert(cells.end(), column.begin(), column.end());
    }
    return cells;
}

void SnapshotBaseline(benchmark::State& state) {
    const std::vector<TCell> level = FlatCells(static_cast<int>(state.range(0)));
    std::vector<TCell> snapshot(level.size());
    for (auto _ : state) {
        std::copy(level.begin(), level.end(), snapshot.begin());
        benchmark::DoNotOptimize(snapshot.data());
        benchmark::ClobberMemory();
    }
}

void UndoOurs(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    TLevelGrid level = BenchLevel(side);
    TLevelGrid snapshot(side, side);
    TUndoAvailability availability;
    for (auto _ : state) {
        UndoLevel(level, snapshot, availability);
        benchmark::DoNotOptimize(level.Columns().data());
        benchmark::ClobberMemory();
    }
}

void UndoBaseline(benchmark::State& state) {
    std::vector<TCell> level = FlatCells(static_cast<int>(state.range(0)));
    std::vector<TCell> snapshot(level.size(), EmptyCell);
    for (auto _ : state) {
        std::swap_ranges(level.begin(), level.end(), snapshot.begin());
        benchmark::DoNotOptimize(level.data());
        benchmark::ClobberMemory();
    }
}

// Whether the level differs from its saved state, at its slowest: the level is the saved one
// again, in storage of its own, after a change of every cell was taken back through the
// history, too large a change to count its cells, so every column is compared and no
// difference ends the look early.
void DiffersOurs(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    TLevelDocument document;
    const TWholeLevelChange loaded = document.LoadMap(ReadMapFile(BenchMapFile(side), "bench.txt"),
                                                      PropertiesFor(side), {0, 0, 0, 0}, {0, 0});
    const TLevelProperties properties = loaded.Properties;
    document.MarkSaved(properties);
    const TGridRect whole{0, 0, side - 1, side - 1};
    for (auto _ : state) {
        state.PauseTiming();
        document.PlaceTile(whole, tile::WoodenCrate);
        document.ReturnTo(1);  // the state before the placement
        state.ResumeTiming();
        benchmark::DoNotOptimize(document.Differs(properties));
    }
}

// Keeping an earlier version of one map (as a Save or normalize --in-place does) in a store that
// already holds the versions of `maps` other maps: it should cost the same however many there
// are. The store is made on disk in a temporary folder, its maps' folders written directly; its
// first keep (untimed) makes the index.
void KeepVersion(benchmark::State& state) {
    const int maps = static_cast<int>(state.range(0));
    const char* temporary = std::getenv("TMPDIR");
    std::string root = std::string(temporary != nullptr && *temporary != 0 ? temporary : "/tmp") +
                       "/bench-versions-XXXXXX";
    if (::mkdtemp(root.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string store = root + "/earlier-versions";
    const std::string bytes = BenchMapFile(SmallSide);
    for (int map = 0; map < maps; ++map) {
        char name[32];
        std::snprintf(name, sizeof name, "%016x", map + 1);
        const std::string folder = store + "/" + name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/path") << root + "/map" + std::to_string(map) + ".txt";
        std::ofstream(folder + "/0000000000000001-20270101-000000.000000000.txt") << bytes;
    }
    TEarlierVersions versions(store);
    const std::string map = root + "/saved.txt";
    versions.Keep(TOldFile{map, bytes, false});
    for (auto _ : state) {
        versions.Keep(TOldFile{map, bytes, false});
    }
    state.counters["maps"] = maps;
    std::filesystem::remove_all(root);
}

BENCHMARK(KeepVersion)
    ->Name("versions/keep")
    ->Arg(5)
    ->Arg(500)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK(DiffersOurs)->Name("recovery/differs")->Apply(SideArguments)->Iterations(200);
BENCHMARK(DecodeOurs)->Name("decode/ours")->Apply(SideArguments);
BENCHMARK(DecodeBaseline)->Name("decode/baseline")->Apply(SideArguments);
BENCHMARK(EncodeOurs)->Name("encode/ours")->Apply(SideArguments);
BENCHMARK(EncodeBaseline)->Name("encode/baseline")->Apply(SideArguments);
BENCHMARK(SnapshotOurs)->Name("snapshot/ours")->Apply(SideArguments);
BENCHMARK(SnapshotBaseline)->Name("snapshot/baseline")->Apply(SideArguments);
BENCHMARK(UndoOurs)->Name("undo/ours")->Apply(SideArguments);
BENCHMARK(UndoBaseline)->Name("undo/baseline")->Apply(SideArguments);

}  // namespace
}  // namespace lodeforge::bench

BENCHMARK_MAIN();
