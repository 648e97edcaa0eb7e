// The store of earlier versions: plain map files byte for byte, the newest of each file, a cap
// on them all, and the hook that stops a write in place when the copy cannot be kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>

#include "MapIoTestSupport.h"
#include "mapio/EarlierVersions.h"
#include "mapio/WriteMapBytes.h"

namespace lodeforge {
namespace {

using tests::FileBytes;
using tests::TTemporaryFolder;
using tests::WriteFile;

std::vector<std::string> Contents(const std::vector<std::string>& paths) {
    std::vector<std::string> contents;
    for (const std::string& path : paths) {
        contents.push_back(FileBytes(path));
    }
    return contents;
}

TEST(EarlierVersions, TheStoreIsUnderTheStateFolder) {
    const char* const saved = std::getenv("XDG_STATE_HOME");
    const std::string before = saved != nullptr ? saved : "";
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("XDG_STATE_HOME", "/state/here", 1);
    EXPECT_EQ(TEarlierVersions::DefaultFolder(), "/state/here/vantrel-lodeforge/earlier-versions");
    ::setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as the rules say
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(TEarlierVersions::DefaultFolder(),
              "/home/someone/.local/state/vantrel-lodeforge/earlier-versions");
    ::setenv("HOME", home.c_str(), 1);
    if (saved != nullptr) {
        ::setenv("XDG_STATE_HOME", before.c_str(), 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
}

// Each write that replaces a map keeps its old bytes, byte for byte, in a file of its own; the
// newest ten of each map stay.
TEST(EarlierVersions, EachReplacedMapIsKeptByteForByteTheNewestTen) {
    const TTemporaryFolder folder;
    TEarlierVersions store(folder / "state");
    const std::string map = folder / "map.txt";
    const std::string other = folder / "other.txt";
    WriteFile(map, std::string("version 0\r\n\0\xff", 13));
    WriteFile(other, "other 0");
    for (int i = 1; i <= 12; ++i) {
        WriteMapBytes(map, "version " + std::to_string(i), store.Hook());
    }
    WriteMapBytes(other, "other 1", store.Hook());
    const std::vector<std::string> versions = store.VersionsOf(map);
    ASSERT_EQ(versions.size(), 10U);
    EXPECT_EQ(FileBytes(versions.back()), "version 11");
    EXPECT_EQ(FileBytes(versions.front()), "version 2");
    EXPECT_EQ(Contents(store.VersionsOf(other)), std::vector<std::string>{"other 0"});
    // The folder of a map names it.
    const std::string mapFolder = versions.front().substr(0, versions.front().rfind('/'));
    EXPECT_EQ(FileBytes(mapFolder + "/path"), map);
    struct stat status {};
    ASSERT_EQ(::stat((folder / "state").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700U);

    TEarlierVersions first(folder / "state2");
    WriteMapBytes(map, std::string("version 0\r\n\0\xff", 13), first.Hook());
    WriteMapBytes(map, "after", first.Hook());
    EXPECT_EQ(FileBytes(first.VersionsOf(map).back()), std::string("version 0\r\n\0\xff", 13));
}

// Past the cap on them all, the oldest versions of any map go first; the one just kept stays.
TEST(EarlierVersions, TheOldestGoPastTheCapOnThemAll) {
    const TTemporaryFolder folder;
    TEarlierVersions store(folder / "state", 10, 2500);
    const std::string a = folder / "a.txt";
    const std::string b = folder / "b.txt";
    WriteFile(a, std::string(1000, 'a'));
    WriteFile(b, std::string(1000, 'b'));
    WriteMapBytes(a, std::string(1000, 'A'), store.Hook());  // keeps 1000 a
    WriteMapBytes(b, std::string(1000, 'B'), store.Hook());  // keeps 1000 b: 2000
    WriteMapBytes(a, "small", store.Hook());                 // keeps 1000 A: 3000, a goes
    EXPECT_EQ(Contents(store.VersionsOf(a)), std::vector<std::string>{std::string(1000, 'A')});
    EXPECT_EQ(Contents(store.VersionsOf(b)), std::vector<std::string>{std::string(1000, 'b')});
    TEarlierVersions tiny(folder / "tiny", 10, 10);
    WriteMapBytes(a, "again", tiny.Hook());
    EXPECT_EQ(Contents(tiny.VersionsOf(a)), std::vector<std::string>{"small"});
}

// A store that cannot keep the copy stops a write in place, and lets a write that replaces
// the file in one step go on.
TEST(EarlierVersions, AStoreThatCannotKeepTheCopyStopsOnlyAWriteInPlace) {
    const TTemporaryFolder folder;
    WriteFile(folder / "not-a-folder", "");
    TEarlierVersions store(folder / "not-a-folder/state");
    const TKeepOldBytes hook = store.Hook();
    const std::string map = folder / "map.txt";
    WriteFile(map, "old");
    EXPECT_THROW(hook(TOldFile{map, "old", true}), std::runtime_error);
    EXPECT_NO_THROW(hook(TOldFile{map, "old", false}));
    WriteMapBytes(map, "new", hook);
    EXPECT_EQ(FileBytes(map), "new");
}

// A write in place leaves a mark beside its kept copy until the writer says it ended; once the
// writer no longer runs, a mark left (a kill in the middle) names the map and the copy, once.
TEST(EarlierVersions, AWriteInPlaceThatWasCutOffIsNamedOnce) {
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "the write ended" : "the writer was killed");
        const TTemporaryFolder folder;
        const TEarlierVersions store(folder / "state");
        const std::string map = folder / "map.txt";
        WriteFile(map, "old map");
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            TEarlierVersions(folder / "state").Keep(TOldFile{map, "old map", true});
            if (ended) {
                TEarlierVersions(folder / "state").WriteEnded(map);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        const std::vector<TEarlierVersions::TCutOffWrite> cutOff = store.TakeCutOffWrites();
        if (ended) {
            EXPECT_TRUE(cutOff.empty());
        } else {
            ASSERT_EQ(cutOff.size(), 1U);
            EXPECT_EQ(cutOff[0].Path, map);
            EXPECT_EQ(FileBytes(cutOff[0].Version), "old map");
            EXPECT_EQ(store.VersionsOf(map), std::vector<std::string>{cutOff[0].Version});
        }
        EXPECT_TRUE(store.TakeCutOffWrites().empty());
    }
    // A writer still running is not named: its write may yet end.
    const TTemporaryFolder folder;
    const TEarlierVersions store(folder / "state");
    const std::string map = folder / "map.txt";
    TEarlierVersions(folder / "state").Keep(TOldFile{map, "old map", true});
    EXPECT_TRUE(store.TakeCutOffWrites().empty());
    store.WriteEnded(map);
}

// The order the store kept its versions in decides which go, never the names' dates: ten
// versions named in 2030 (a clock that ran ahead, a backup put back) and one of a number the
// store never gave go before every version a Save keeps now.
TEST(EarlierVersions, VersionsNamedInTheFutureNeverPushOutTheNewest) {
    const TTemporaryFolder folder;
    TEarlierVersions store(folder / "state");
    const std::string map = folder / "map.txt";
    WriteFile(map, "today 0");
    WriteMapBytes(map, "today 1", store.Hook());
    const std::string first = store.VersionsOf(map).back();
    const std::string mapFolder = first.substr(0, first.rfind('/'));
    for (int i = 0; i < 9; ++i) {
        WriteFile(mapFolder + "/2030010" + std::to_string(i) + "-000000.000000000.txt", "future");
    }
    WriteFile(mapFolder + "/9000000000000000-20300101-000000.000000000.txt", "numbered");
    for (int i = 2; i <= 4; ++i) {
        WriteMapBytes(map, "today " + std::to_string(i), store.Hook());
    }
    const std::vector<std::string> contents = Contents(store.VersionsOf(map));
    ASSERT_EQ(contents.size(), 10U);
    // Oldest first: what is left of the strangers, then every Save's version in its order.
    EXPECT_EQ(std::vector<std::string>(contents.end() - 4, contents.end()),
              (std::vector<std::string>{"today 0", "today 1", "today 2", "today 3"}));
    EXPECT_EQ(std::count(contents.begin(), contents.end(), "future") +
                  std::count(contents.begin(), contents.end(), "numbered"),
              6);
}

// The store keeps its order and its count of bytes beside the versions; without them (a store
// of an earlier editor, or one damaged) it makes them afresh from the versions and goes on,
// and the lines of versions gone do not pile up.
TEST(EarlierVersions, TheIndexIsMadeAfreshWhenMissingAndTheLogStaysSmall) {
    const TTemporaryFolder folder;
    TEarlierVersions store(folder / "state", 2, 3500);
    const std::string a = folder / "a.txt";
    const std::string b = folder / "b.txt";
    WriteFile(a, std::string(1000, '0'));
    WriteFile(b, std::string(1000, 'b'));
    WriteMapBytes(b, std::string(1000, 'B'), store.Hook());
    for (int i = 1; i <= 3; ++i) {
        WriteMapBytes(a, std::string(1000, static_cast<char>('0' + i)), store.Hook());
    }
    ::unlink((folder / "state/.order/index").c_str());
    WriteFile(folder / "state/.order/log", "garbage\n1 2 ../a.txt\n");
    // 1000 b, then 1000 of '1' and '2' (a keeps two): 3000; one more of a, still two of a.
    WriteMapBytes(a, "small", store.Hook());
    EXPECT_EQ(FileBytes(a), "small");
    EXPECT_EQ(Contents(store.VersionsOf(a)),
              (std::vector<std::string>{std::string(1000, '2'), std::string(1000, '3')}));
    EXPECT_EQ(Contents(store.VersionsOf(b)), std::vector<std::string>{std::string(1000, 'b')});
    // Over the cap: the oldest kept goes first, whichever map it is of.
    WriteMapBytes(b, std::string(1000, 'c'), store.Hook());  // keeps 'B': 4000, the b goes
    WriteMapBytes(b, "d", store.Hook());                     // keeps 'c': 4000, a's '2' goes
    EXPECT_EQ(Contents(store.VersionsOf(b)),
              (std::vector<std::string>{std::string(1000, 'B'), std::string(1000, 'c')}));
    EXPECT_EQ(Contents(store.VersionsOf(a)), std::vector<std::string>{std::string(1000, '3')});
    // Many saves of one map: the log holds about the versions there are, not every one kept.
    for (int i = 0; i < 400; ++i) {
        WriteMapBytes(a, "save " + std::to_string(i), store.Hook());
    }
    EXPECT_EQ(Contents(store.VersionsOf(a)), (std::vector<std::string>{"save 397", "save 398"}));
    const std::string log = FileBytes(folder / "state/.order/log");
    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 300);
}

}  // namespace
}  // namespace lodeforge
