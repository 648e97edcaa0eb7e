// Whole programs timed from their start, each beside a baseline or a peer run in turn with it
// (ours, theirs, ours, theirs, ...) so that both see the same machine; the medians and peak
// memory go out as counters. The start-up benchmark needs an X server (./dev bench runs it
// under xvfb-run); the peers need Debian's tiled (./dev bench --peers installs it).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/BenchLevels.h"
#include "document/CellPicture.h"
#include "mapformat/MapFile.h"
#include "mapformat/TileCodes.h"

extern char** environ;

namespace lodeforge::bench {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Runs of each program per benchmark, after one run of each that is not counted.
constexpr int Runs = 9;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A folder of its own for one benchmark's files, removed afterwards.
class TScratchFolder {
  public:
    TScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "lodeforge-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no temporary folder");
        }
        FPath = pattern;
    }
    ~TScratchFolder() {
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string File(const std::string& name) const { return (FPath / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
        return File(name);
    }

  private:
    fs::path FPath;
};

// The environment of this process with `changes` ("NAME=value") put in.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const bool changed = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
            return text.compare(0, change.find('=') + 1, change, 0, change.find('=') + 1) == 0;
        });
        if (!changed) {
            result.push_back(text);
        }
    }
    result.insert(result.end(), changes.begin(), changes.end());
    return result;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Starts `arguments` with its output thrown away; -1 when it cannot be started.
pid_t Start(std::vector<std::string> arguments, std::vector<std::string> environment) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, arguments[0].c_str(), &actions, nullptr,
                                   Pointers(arguments).data(), Pointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    return failed != 0 ? -1 : pid;
}

struct TFinished {
    bool Succeeded = false;
    double PeakMiB = 0;  // the process's largest resident set
};

// `succeeded`: the exit status that counts as success (diff reports a difference with 1).
TFinished Finish(pid_t pid, int succeeded = 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return {};
    }
    return {WIFEXITED(status) && WEXITSTATUS(status) == succeeded,
            static_cast<double>(usage.ru_maxrss) / 1024};
}

struct TRun {
    bool Succeeded = false;
    double Seconds = 0;
    double PeakMiB = 0;
};

// Runs a program to its end.
TRun Run(const std::vector<std::string>& arguments, int succeeded = 0) {
    const std::vector<std::string> environment = Environment({});
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start(arguments, environment);
    if (pid < 0) {
        return {};
    }
    const TFinished finished = Finish(pid, succeeded);
    return {finished.Succeeded, SecondsSince(start), finished.PeakMiB};
}

// Runs programs one after the other, as one run: their times and peaks added up.
TRun RunInTurn(const std::vector<std::vector<std::string>>& programs) {
    TRun all{true, 0, 0};
    for (const std::vector<std::string>& arguments : programs) {
        const TRun run = Run(arguments);
        all.Succeeded = all.Succeeded && run.Succeeded;
        all.Seconds += run.Seconds;
        all.PeakMiB = std::max(all.PeakMiB, run.PeakMiB);
    }
    return all;
}

struct TSeries {
    std::vector<double> Seconds;
    double PeakMiB = 0;
};

// Runs ours and theirs in turn, Runs times each after one uncounted run of each, and reports
// the median times and the peak memory of each; a failed run stops the benchmark.
template <typename RunOurs, typename RunTheirs>
void Interleaved(benchmark::State& state, RunOurs runOurs, RunTheirs runTheirs) {
    TSeries ours;
    TSeries theirs;
    const auto record = [](TSeries& series, const TRun& result, bool counted) {
        if (counted) {
            series.Seconds.push_back(result.Seconds);
            series.PeakMiB = std::max(series.PeakMiB, result.PeakMiB);
        }
        return result.Succeeded;
    };
    for (auto _ : state) {
        for (int run = 0; run <= Runs; ++run) {
            if (!record(ours, runOurs(), run > 0) || !record(theirs, runTheirs(), run > 0)) {
                state.SkipWithError("a program failed or could not be started");
                return;
            }
        }
    }
    state.counters["ours_ms"] = Median(ours.Seconds) * 1000;
    state.counters["theirs_ms"] = Median(theirs.Seconds) * 1000;
    // Each run of ours against the run of theirs beside it: their median is what is judged, the
    // lowest and highest show the spread.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.Seconds.size() && i < theirs.Seconds.size(); ++i) {
        ratios.push_back(ours.Seconds[i] / theirs.Seconds[i]);
    }
    if (!ratios.empty()) {
        state.counters["ratio_median"] = Median(ratios);
        state.counters["ratio_low"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["ratio_high"] = *std::max_element(ratios.begin(), ratios.end());
    }
    state.counters["ours_peak_mib"] = ours.PeakMiB;
    state.counters["theirs_peak_mib"] = theirs.PeakMiB;
    state.counters["runs"] = Runs;
}

// ---- Start-up to the window shown on an X server ----

// Watches the X server's root window for top-level windows being shown.
class TWindowWatch {
  public:
    TWindowWatch() : FConnection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(FConnection) != 0) {
            return;
        }
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(FConnection);
    }
    ~TWindowWatch() { xcb_disconnect(FConnection); }
    TWindowWatch(const TWindowWatch&) = delete;
    TWindowWatch& operator=(const TWindowWatch&) = delete;

    bool Connected() const { return FRoot != 0; }

    // Forgets what happened before.
    void Drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) {
            std::free(event);
        }
    }

    // Waits up to `timeout` seconds for a top-level window (not a pop-up) to be mapped.
    std::optional<xcb_window_t> WaitForShown(double timeout) {
        const Clock::time_point start = Clock::now();
        pollfd watched{xcb_get_file_descriptor(FConnection), POLLIN, 0};
        while (SecondsSince(start) < timeout) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) {
                std::optional<xcb_window_t> shown;
                if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                    const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    if (mapped->override_redirect == 0) {
                        shown = mapped->window;
                    }
                }
                std::free(event);
                if (shown) {
                    return shown;
                }
            }
            poll(&watched, 1, 100);
        }
        return std::nullopt;
    }

    // The window's width and height, as "W" and "H".
    std::pair<std::string, std::string> Size(xcb_window_t window) {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, window), nullptr);
        if (geometry == nullptr) {
            return {"800", "600"};
        }
        std::pair<std::string, std::string> size{std::to_string(geometry->width),
                                                 std::to_string(geometry->height)};
        std::free(geometry);
        return size;
    }

  private:
    xcb_connection_t* FConnection;
    xcb_window_t FRoot = 0;
};

// Starts the program and times it to its window shown, then ends it.
TRun RunToWindowShown(TWindowWatch& watch, const std::vector<std::string>& arguments,
                      xcb_window_t* shownWindow = nullptr) {
    watch.Drain();
    const std::vector<std::string> environment = Environment({"QT_QPA_PLATFORM=xcb"});
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start(arguments, environment);
    if (pid < 0) {
        return {};
    }
    const std::optional<xcb_window_t> shown = watch.WaitForShown(30);
    const double seconds = SecondsSince(start);
    kill(pid, SIGKILL);
    const TFinished finished = Finish(pid);
    if (shown && shownWindow != nullptr) {
        *shownWindow = *shown;
    }
    return {shown.has_value(), seconds, finished.PeakMiB};
}

// Against the empty window as it is, or (`text`) after it measured one caption.
void StartupWholeProcess(benchmark::State& state, bool text) {
    // One connection for both start-up rows: the X server may refuse a second one made while
    // the first one's clients are still being cleaned up.
    static TWindowWatch watch;
    if (!watch.Connected()) {
        state.SkipWithError("no X server: run it under xvfb-run, as ./dev bench does");
        return;
    }
    // The empty window comes up at the size the editor gives itself.
    xcb_window_t editorWindow = 0;
    if (!RunToWindowShown(watch, {LODEFORGE_EDITOR}, &editorWindow).Succeeded) {
        state.SkipWithError("the editor showed no window");
        return;
    }
    const auto [width, height] = watch.Size(editorWindow);
    std::vector<std::string> baseline{BENCH_EMPTY_WINDOW, width, height};
    if (text) {
        baseline.push_back("text");
    }
    Interleaved(
        state, [&] { return RunToWindowShown(watch, {LODEFORGE_EDITOR}); },
        [&] { return RunToWindowShown(watch, baseline); });
    state.counters["width"] = std::stod(width);
    state.counters["height"] = std::stod(height);
}

// ---- lodeforge-map render of a large level ----

void RenderLargeLevel(benchmark::State& state) {
    const TScratchFolder folder;
    const std::string map = folder.Write("large.txt", BenchMapFile(LargeSide));
    std::vector<double> seconds;
    double peak = 0;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            const TRun result = Run({LODEFORGE_MAP, "render", map, "-o", folder.File("large.png")});
            if (!result.Succeeded) {
                state.SkipWithError("lodeforge-map render failed");
                return;
            }
            seconds.push_back(result.Seconds);
            peak = std::max(peak, result.PeakMiB);
        }
    }
    state.counters["seconds"] = Median(seconds);
    state.counters["peak_mib"] = peak;
    state.counters["png_mib"] =
        static_cast<double>(fs::file_size(folder.File("large.png"))) / (1024 * 1024);
}

// ---- lodeforge-map diff, merge and a batch render, beside what they cannot do without ----

// The map with the characters of rows [top, top + rows) and columns [left, left + columns)
// replaced by `c`; the map's lines are as Save writes them.
std::string ChangedMap(std::string bytes, int top, int rows, int left, int columns, char c) {
    const std::vector<std::string_view> lines = SplitMapLines(bytes);
    for (int row = top; row < top + rows; ++row) {
        const std::size_t start = static_cast<std::size_t>(
            lines[static_cast<std::size_t>(4 + row)].data() - bytes.data());
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(start) + left, columns, c);
    }
    return bytes;
}

// A 1000x1000 level as Save writes it, and `name` in `folder`.
std::string SavedLevel(const TScratchFolder& folder) {
    folder.Write("drawn.txt", BenchMapFile(LargeSide));
    Run({LODEFORGE_MAP, "normalize", folder.File("drawn.txt"), "-o", folder.File("saved.txt")});
    std::ifstream in(folder.File("saved.txt"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// diff of two levels, a tenth of whose cells differ, against reading both as the editor does.
void MapToolDiff(benchmark::State& state) {
    const TScratchFolder folder;
    const std::string saved = SavedLevel(folder);
    const std::string a = folder.Write("a.txt", saved);
    const std::string b = folder.Write("b.txt", ChangedMap(saved, 100, 200, 0, 500, 'b'));
    Interleaved(
        state,
        [&] {
            return Run({LODEFORGE_MAP, "diff", a, b}, 1);
        },
        [&] {
            return Run({LODEFORGE_MAP, "normalize", "--check", "--jobs", "1", a, b});
        });
}

// merge of two sides that changed different tenths of the level, against reading the three and
// writing one.
void MapToolMerge(benchmark::State& state) {
    const TScratchFolder folder;
    const std::string saved = SavedLevel(folder);
    const std::string base = folder.Write("base.txt", saved);
    const std::string ours = folder.Write("ours.txt", ChangedMap(saved, 100, 200, 0, 500, 'b'));
    const std::string theirs =
        folder.Write("theirs.txt", ChangedMap(saved, 600, 200, 500, 500, 'K'));
    Interleaved(
        state,
        [&] {
            return Run({LODEFORGE_MAP, "merge", base, ours, theirs, "-o", folder.File("m.txt")});
        },
        [&] {
            return RunInTurn({{LODEFORGE_MAP, "normalize", "--check", "--jobs", "1", base, ours},
                              {LODEFORGE_MAP, "normalize", theirs, "-o", folder.File("w.txt")}});
        });
}

// check of a 4096x4096 map of Heart Crates, 16,777,215 findings, against normalize of it.
void MapToolCheckFindings(benchmark::State& state) {
    const TScratchFolder folder;
    std::string bytes = "Hearts\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n";
    constexpr int Side = 4096;
    const std::string row = std::string(Side, MapCharOfPosition(tile::HeartCrate)) + "\r\n";
    for (int i = 0; i < Side; ++i) {
        bytes += row;
    }
    const std::string map = folder.Write("hearts.txt", bytes);
    Interleaved(
        state,
        [&] {
            return Run({LODEFORGE_MAP, "check", map}, 1);
        },
        [&] {
            return Run({LODEFORGE_MAP, "normalize", map, "-o", folder.File("n.txt")});
        });
}

constexpr int BatchLevels = 300;

// 300 levels of 100x100 drawn at 8 pixels a cell: one render of them all, its --jobs the
// machine's processors, against one render a level started by xargs -P as many at once.
void MapToolBatchRender(benchmark::State& state) {
    const TScratchFolder folder;
    std::vector<std::string> ours{LODEFORGE_MAP, "render",       "--cell-size",
                                  "8",           "--output-dir", folder.File("ours")};
    for (int level = 0; level < BatchLevels; ++level) {
        const std::string name = "level" + std::to_string(1000 + level) + ".txt";
        ours.push_back(folder.Write(name, BenchMapFile(SmallSide)));
    }
    fs::create_directory(folder.File("xargs"));
    const std::string processors =
        std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<std::string> xargs{
        "/bin/sh",
        "-c",
        "cd \"$1\" && printf '%s\\n' level*.txt | xargs -P \"$2\" -I{} \"$3\" render --cell-size 8 "
        "{} -o xargs/{}.png",
        "sh",
        folder.File(""),
        processors,
        LODEFORGE_MAP};
    Interleaved(
        state, [&] { return Run(ours); }, [&] { return Run(xargs); });
    state.counters["levels"] = BatchLevels;
}

// A studio's CI job over 300 levels, 74 of them too large for 256 pixels at a pixel a cell: check
// in every report format, a thumbnail of every level within 256 pixels, and a normalize check,
// each at the default jobs; against reading the same files once (cat > /dev/null).
void MapToolCiJob(benchmark::State& state) {
    const TScratchFolder folder;
    constexpr int LargeLevels = 74;
    std::vector<std::string> levels;
    for (int level = 0; level < BatchLevels; ++level) {
        const int side = level < LargeLevels ? 300 + level * 5 : SmallSide;
        const std::string name = "level" + std::to_string(1000 + level) + ".txt";
        levels.push_back(folder.Write(name, BenchMapFile(side)));
    }
    const auto over = [&](std::vector<std::string> command) {
        command.insert(command.begin(), LODEFORGE_MAP);
        command.insert(command.end(), levels.begin(), levels.end());
        return command;
    };
    // The levels as a repository that passes the job holds them: as the editor saves them.
    if (!Run(over({"normalize", "--in-place"})).Succeeded) {
        state.SkipWithError("lodeforge-map normalize --in-place failed");
        return;
    }
    std::vector<std::vector<std::string>> job;
    for (const char* format : {"text", "json", "sarif", "junit", "github"}) {
        job.push_back(over({"check", "--fail-on", "error", "--format", format}));
    }
    job.push_back(over({"render", "--output-dir", folder.File("thumbs"), "--max-size", "256"}));
    job.push_back(over({"normalize", "--check"}));
    std::vector<std::string> cat{"/bin/sh", "-c", "cat \"$@\" > /dev/null", "sh"};
    cat.insert(cat.end(), levels.begin(), levels.end());
    Interleaved(
        state, [&] { return RunInTurn(job); }, [&] { return Run(cat); });
    state.counters["levels"] = BatchLevels;
}

// ---- The peers: Debian's tiled on the same cells ----

// The level as the editor shows it after opening `bytes`, and its width and height.
struct TShownLevel {
    TLevelGrid Level;
    int Columns = 0;
    int Rows = 0;
};

TShownLevel ShownLevel(const std::string& bytes) {
    const TMapFile map = ReadMapFile(bytes, "bench.txt");
    return {LoadedLevel(map), FieldValue(map.Width), FieldValue(map.Height)};
}

// A map with the level's header and one row holding every palette entry in turn: rendered, the
// tileset whose tile N is what a cell of palette position N shows in the level, the terrain
// tile showing the level's terrain.
std::string TilesetMapFile(const std::string& level) {
    const std::vector<std::string_view> lines = SplitMapLines(level);
    std::string bytes;
    for (int line = 0; line < 4; ++line) {
        bytes += lines[static_cast<std::size_t>(line)];
        bytes += "\r\n";
    }
    for (int position = 0; position < PaletteSize; ++position) {
        bytes += MapCharOfPosition(static_cast<TCell>(position));
    }
    bytes += "\r\n";
    for (int row = 1; row < MinLevelSide; ++row) {
        bytes += std::string(PaletteSize, ' ') + "\r\n";
    }
    return bytes;
}

// The same cells as a Tiled map: one CSV tile layer over the rendered tileset, 32 px tiles, an
// empty cell as no tile on the black the editor shows.
std::string TmxMap(const TShownLevel& shown, const std::string& tilesetPicture) {
    const std::string columns = std::to_string(shown.Columns);
    const std::string rows = std::to_string(shown.Rows);
    std::string tmx =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width=")" +
        columns + R"(" height=")" + rows +
        R"(" tilewidth="32" tileheight="32" infinite="0" backgroundcolor="#000000" nextlayerid="2" nextobjectid="1">
 <tileset firstgid="1" name="tiles" tilewidth="32" tileheight="32" tilecount=")" +
        std::to_string(PaletteSize * MinLevelSide) + R"(" columns=")" +
        std::to_string(PaletteSize) + R"(">
  <image source=")" +
        tilesetPicture + R"(" width=")" + std::to_string(PaletteSize * 32) + R"(" height=")" +
        std::to_string(MinLevelSide * 32) + R"("/>
 </tileset>
 <layer id="1" name="level" width=")" +
        columns + R"(" height=")" + rows + R"(">
  <data encoding="csv">
)";
    for (int row = 0; row < shown.Rows; ++row) {
        for (int column = 0; column < shown.Columns; ++column) {
            const bool tile = CellPictureIndex(shown.Level, column, row) >= 0;
            tmx += std::to_string(tile ? shown.Level[column][row] + 1 : 0);
            tmx += row + 1 == shown.Rows && column + 1 == shown.Columns ? "\n" : ",";
        }
        tmx += row + 1 == shown.Rows ? "" : "\n";
    }
    return tmx + "</data>\n </layer>\n</map>\n";
}

bool Installed(const char* program) {
    return access(program, X_OK) == 0;
}

// The map file, its Tiled twin and the tileset they share, in `folder`; false when the
// tileset could not be drawn.
bool WritePeerMaps(const TScratchFolder& folder, int side) {
    const std::string bytes = BenchMapFile(side);
    folder.Write("level.txt", bytes);
    folder.Write("tileset.txt", TilesetMapFile(bytes));
    folder.Write("level.tmx", TmxMap(ShownLevel(bytes), "tileset.png"));
    return Run({LODEFORGE_MAP, "render", folder.File("tileset.txt"), "-o",
                folder.File("tileset.png")})
        .Succeeded;
}

// The peers' files for a benchmark, or false with the benchmark stopped.
bool PreparePeers(benchmark::State& state, const TScratchFolder& folder, int side) {
    if (!Installed("/usr/bin/tiled") || !Installed("/usr/bin/tmxrasterizer")) {
        state.SkipWithError("Debian's tiled is not installed: ./dev bench --peers installs it");
        return false;
    }
    if (!WritePeerMaps(folder, side)) {
        state.SkipWithError("lodeforge-map render could not draw the tileset");
        return false;
    }
    return true;
}

void PeerRewrite(benchmark::State& state) {
    const TScratchFolder folder;
    if (!PreparePeers(state, folder, LargeSide)) {
        return;
    }
    Interleaved(
        state,
        [&] {
            return Run({LODEFORGE_MAP, "normalize", folder.File("level.txt"), "-o",
                        folder.File("ours.txt")});
        },
        [&] {
            return Run({"/usr/bin/tiled", "--export-map", "csv", folder.File("level.tmx"),
                        folder.File("theirs.csv")});
        });
}

void PeerDraw(benchmark::State& state) {
    const TScratchFolder folder;
    if (!PreparePeers(state, folder, MediumSide)) {
        return;
    }
    Interleaved(
        state,
        [&] {
            return Run(
                {LODEFORGE_MAP, "render", folder.File("level.txt"), "-o", folder.File("ours.png")});
        },
        [&] {
            return Run(
                {"/usr/bin/tmxrasterizer", folder.File("level.tmx"), folder.File("theirs.png")});
        });
}

BENCHMARK_CAPTURE(StartupWholeProcess, empty, false)
    ->Name("startup/whole_process")
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(StartupWholeProcess, text, true)
    ->Name("startup/with_text")
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(RenderLargeLevel)->Name("render/large_level")->Iterations(1)->UseRealTime();
BENCHMARK(MapToolDiff)->Name("maptool/diff")->Iterations(1)->UseRealTime();
BENCHMARK(MapToolMerge)->Name("maptool/merge")->Iterations(1)->UseRealTime();
BENCHMARK(MapToolCheckFindings)->Name("maptool/check_findings")->Iterations(1)->UseRealTime();
BENCHMARK(MapToolBatchRender)->Name("maptool/batch_render")->Iterations(1)->UseRealTime();
BENCHMARK(MapToolCiJob)->Name("maptool/ci_job")->Iterations(1)->UseRealTime();
BENCHMARK(PeerRewrite)->Name("peers/rewrite")->Iterations(1)->UseRealTime();
BENCHMARK(PeerDraw)->Name("peers/draw")->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace lodeforge::bench

BENCHMARK_MAIN();
