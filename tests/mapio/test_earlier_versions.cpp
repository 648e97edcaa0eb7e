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
#include "mapio/SaveMap.h"
#include "mapio/WriteMapBytes.h"

namespace lodeforge {
namespace {

using tests::FileBytes;
using tests::TFilesAsUser;
using tests::TFolderTakingNoNewFiles;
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
        SaveMapFile(map, "version " + std::to_string(i), EarlierVersionsBackUp(store));
    }
    SaveMapFile(other, "other 1", EarlierVersionsBackUp(store));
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
    SaveMapFile(map, std::string("version 0\r\n\0\xff", 13), EarlierVersionsBackUp(first));
    SaveMapFile(map, "after", EarlierVersionsBackUp(first));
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
    SaveMapFile(a, std::string(1000, 'A'), EarlierVersionsBackUp(store));  // keeps 1000 a
    SaveMapFile(b, std::string(1000, 'B'), EarlierVersionsBackUp(store));  // keeps 1000 b: 2000
    SaveMapFile(a, "small", EarlierVersionsBackUp(store));  // keeps 1000 A: 3000, a goes
    EXPECT_EQ(Contents(store.VersionsOf(a)), std::vector<std::string>{std::string(1000, 'A')});
    EXPECT_EQ(Contents(store.VersionsOf(b)), std::vector<std::string>{std::string(1000, 'b')});
    TEarlierVersions tiny(folder / "tiny", 10, 10);
    SaveMapFile(a, "again", EarlierVersionsBackUp(tiny));
    EXPECT_EQ(Contents(tiny.VersionsOf(a)), std::vector<std::string>{"small"});
}

// The save of both programs with a store that cannot keep the copy: it stops a write in place
// before the file is touched, and lets a write that replaces the file in one step go on,
// saying why nothing was kept.
TEST(SaveMapFile, AStoreThatCannotKeepTheCopyStopsOnlyAWriteInPlace) {
    const TTemporaryFolder folder;
    WriteFile(folder / "not-a-folder", "");
    const TMapBackUp backUp =
        EarlierVersionsBackUp(TEarlierVersions(folder / "not-a-folder/state"));
    EXPECT_THROW(backUp.BackUp(TOldFile{folder / "map.txt", "old", true}), std::runtime_error);
    const std::string map = folder / "map.txt";
    WriteFile(map, "old");
    std::vector<std::string> told;
    const TNotKept tell = [&told](const std::string& why) { told.push_back(why); };
    SaveMapFile(map, "new", backUp, tell);
    EXPECT_EQ(FileBytes(map), "new");
    ASSERT_EQ(told.size(), 1U);
    EXPECT_NE(told[0].find("A part of its path is a file, not a folder"), std::string::npos)
        << told[0];
    // Nothing to keep when the bytes stay.
    told.clear();
    SaveMapFile(map, "new", backUp, tell);
    EXPECT_TRUE(told.empty());

    const TFolderTakingNoNewFiles synced(folder.Path());
    const TFilesAsUser user;
    try {
        SaveMapFile(synced.Map, "new bytes", backUp, tell, "map.txt");
        ADD_FAILURE() << "written in place without a copy";
    } catch (const TCannotWriteFile& error) {
        EXPECT_NE(std::string(error.what()).find("The old map could not be kept"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(FileBytes(synced.Map), "old bytes");
    EXPECT_TRUE(told.empty());
}

// However a write in place ends, the store is told it ended, once: its mark goes. A write that
// replaces the file in one step leaves no mark to take away.
TEST(SaveMapFile, AWriteInPlaceIsEndedOnceHoweverItEnds) {
    const TTemporaryFolder folder;
    std::vector<std::string> calls;
    TMapBackUp backUp;
    backUp.BackUp = [&calls](const TOldFile& old) {
        calls.push_back(old.InPlace ? "keep in place" : "keep");
    };
    backUp.WriteEnded = [&calls](const std::string&) { calls.push_back("ended"); };
    WriteFile(folder / "map.txt", "old");
    SaveMapFile(folder / "map.txt", "new", backUp);
    EXPECT_EQ(calls, (std::vector<std::string>{"keep"}));
    calls.clear();
    const TFolderTakingNoNewFiles synced(folder.Path());
    const TFilesAsUser user;
    SaveMapFile(synced.Map, "new bytes", backUp);
    EXPECT_EQ(FileBytes(synced.Map), "new bytes");
    EXPECT_EQ(calls, (std::vector<std::string>{"keep in place", "ended"}));
    calls.clear();
    backUp.BackUp = [&calls](const TOldFile&) {
        calls.push_back("refused");
        throw std::runtime_error("full");
    };
    EXPECT_THROW(SaveMapFile(synced.Map, "newer", backUp), TCannotWriteFile);
    EXPECT_EQ(calls, (std::vector<std::string>{"refused", "ended"}));
    EXPECT_EQ(FileBytes(synced.Map), "new bytes");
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
    SaveMapFile(map, "today 1", EarlierVersionsBackUp(store));
    const std::string first = store.VersionsOf(map).back();
    const std::string mapFolder = first.substr(0, first.rfind('/'));
    for (int i = 0; i < 9; ++i) {
        WriteFile(mapFolder + "/2030010" + std::to_string(i) + "-000000.000000000.txt", "future");
    }
    WriteFile(mapFolder + "/9000000000000000-20300101-000000.000000000.txt", "numbered");
    for (int i = 2; i <= 4; ++i) {
        SaveMapFile(map, "today " + std::to_string(i), EarlierVersionsBackUp(store));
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
    SaveMapFile(b, std::string(1000, 'B'), EarlierVersionsBackUp(store));
    for (int i = 1; i <= 3; ++i) {
        SaveMapFile(a, std::string(1000, static_cast<char>('0' + i)), EarlierVersionsBackUp(store));
    }
    ::unlink((folder / "state/.order/index").c_str());
    WriteFile(folder / "state/.order/log", "garbage\n1 2 ../a.txt\n");
    // 1000 b, then 1000 of '1' and '2' (a keeps two): 3000; one more of a, still two of a.
    SaveMapFile(a, "small", EarlierVersionsBackUp(store));
    EXPECT_EQ(FileBytes(a), "small");
    EXPECT_EQ(Contents(store.VersionsOf(a)),
              (std::vector<std::string>{std::string(1000, '2'), std::string(1000, '3')}));
    EXPECT_EQ(Contents(store.VersionsOf(b)), std::vector<std::string>{std::string(1000, 'b')});
    // Over the cap: the oldest kept goes first, whichever map it is of.
    SaveMapFile(b, std::string(1000, 'c'),
                EarlierVersionsBackUp(store));          // keeps 'B': 4000, the b goes
    SaveMapFile(b, "d", EarlierVersionsBackUp(store));  // keeps 'c': 4000, a's '2' goes
    EXPECT_EQ(Contents(store.VersionsOf(b)),
              (std::vector<std::string>{std::string(1000, 'B'), std::string(1000, 'c')}));
    EXPECT_EQ(Contents(store.VersionsOf(a)), std::vector<std::string>{std::string(1000, '3')});
    // Many saves of one map: the log holds about the versions there are, not every one kept.
    for (int i = 0; i < 400; ++i) {
        SaveMapFile(a, "save " + std::to_string(i), EarlierVersionsBackUp(store));
    }
    EXPECT_EQ(Contents(store.VersionsOf(a)), (std::vector<std::string>{"save 397", "save 398"}));
    const std::string log = FileBytes(folder / "state/.order/log");
    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 300);
}

}  // namespace
}  // namespace lodeforge
