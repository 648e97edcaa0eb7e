// The store of earlier versions: plain map files byte for byte, the newest of each file, a cap
// on them all, and the hook that stops a write in place when the copy cannot be kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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

}  // namespace
}  // namespace lodeforge
