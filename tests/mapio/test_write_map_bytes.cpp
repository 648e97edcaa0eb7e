// Writing a file whole or not at all: the temporary file of our own naming, the in-place write
// where the folder takes no new files, the BackUpOldFile hook, devices and pipes, leftovers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <thread>

#include "MapIoTestSupport.h"
#include "mapio/WriteMapBytes.h"

namespace lodeforge {
namespace {

using tests::Entries;
using tests::FileBytes;
using tests::TFilesAsUser;
using tests::TFolderTakingNoNewFiles;
using tests::TTemporaryFolder;
using tests::WriteFile;
using Names = std::vector<std::string>;

// The message WriteMapBytes fails with, or "written".
std::string Outcome(const std::string& path, const std::string& bytes,
                    const TBackUpOldFile& keep = {}) {
    try {
        WriteMapBytes(path, bytes, keep);
        return "written";
    } catch (const TCannotWriteFile& error) {
        return error.what();
    }
}

// While alive, no file may grow past `bytes` (a write past it fails with EFBIG).
class TFileSizeLimit {
  public:
    explicit TFileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &FOld); }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  private:
    rlimit FOld{};
};

TEST(WriteMapBytes, ANewFileAndAReplacedOneHoldTheBytesAndNothingIsLeftBeside) {
    const TTemporaryFolder folder;
    EXPECT_EQ(Outcome(folder / "new.txt", "new"), "written");
    WriteFile(folder / "old.txt", "old bytes, longer", 0640);
    EXPECT_EQ(Outcome(folder / "old.txt", "new"), "written");
    EXPECT_EQ(FileBytes(folder / "new.txt"), "new");
    EXPECT_EQ(FileBytes(folder / "old.txt"), "new");
    struct stat status {};
    ASSERT_EQ(::stat((folder / "old.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640U);  // the old file's permissions
    EXPECT_EQ(Entries(folder.Path()), (Names{"new.txt", "old.txt"}));
}

TEST(WriteMapBytes, ASymbolicLinkIsFollowedAndStays) {
    const TTemporaryFolder folder;
    ASSERT_EQ(::mkdir((folder / "real").c_str(), 0700), 0);
    WriteFile(folder / "real/map.txt", "old");
    ASSERT_EQ(::symlink("real/map.txt", (folder / "link.txt").c_str()), 0);
    EXPECT_EQ(Outcome(folder / "link.txt", "new"), "written");
    struct stat status {};
    ASSERT_EQ(::lstat((folder / "link.txt").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(FileBytes(folder / "real/map.txt"), "new");
    EXPECT_EQ(Entries(folder / "real"), Names{"map.txt"});
}

// A failed write (the file system refuses bytes past a size limit, which binds root too)
// leaves the old file and no temporary file.
TEST(WriteMapBytes, AFailedWriteKeepsTheOldFileAndLeavesNothing) {
    const TTemporaryFolder folder;
    WriteFile(folder / "map.txt", "old bytes");
    const TFileSizeLimit limit(100);
    EXPECT_EQ(Outcome(folder / "map.txt", std::string(5000, 'b')),
              "Cannot create file \"" + folder / "map.txt" + "\". File too large");
    EXPECT_EQ(FileBytes(folder / "map.txt"), "old bytes");
    EXPECT_EQ(Entries(folder.Path()), Names{"map.txt"});
}

// Devices and named pipes are written into, as "cat > NAME" does, and never replaced: as root
// (as CI runs), replacing /dev/null would turn it into a text file for every program.
TEST(WriteMapBytes, DevicesAreWrittenIntoNeverReplaced) {
    EXPECT_EQ(Outcome("/dev/null", "map bytes"), "written");
    EXPECT_EQ(Outcome("/dev/full", "map bytes"),
              "Cannot create file \"/dev/full\". No space left on device");
    for (const char* device : {"/dev/null", "/dev/full"}) {
        struct stat status {};
        ASSERT_EQ(::stat(device, &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode)) << device;
    }
    const Names devices = Entries("/dev");
    EXPECT_TRUE(std::none_of(devices.begin(), devices.end(), [](const std::string& name) {
        return name.find(".lodeforge-") != std::string::npos;
    }));
}

TEST(WriteMapBytes, APipeIsWrittenIntoAndOneWithoutAReaderFailsAtOnce) {
    const TTemporaryFolder folder;
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(Outcome(pipe, "map bytes"),
              "Cannot create file \"" + pipe + "\". It is a pipe that no program is reading from");
    // A reader waiting on it gets every byte.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string bytes(200000, 'b');  // more than a pipe holds: the writer waits for it
    std::string got;
    std::jthread read([&] {
        char buffer[65536];
        for (;;) {
            const ssize_t part = ::read(reader, buffer, sizeof buffer);
            if (part > 0) {
                got.append(buffer, static_cast<std::size_t>(part));
            } else if (part == 0 && got.size() == bytes.size()) {
                return;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    EXPECT_EQ(Outcome(pipe, bytes), "written");
    read.join();
    ::close(reader);
    EXPECT_EQ(got, bytes);
    struct stat status {};
    ASSERT_EQ(::stat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(Entries(folder.Path()), Names{"pipe"});
}

TEST(WriteMapBytes, AFolderIsRefusedWithWhatItIs) {
    const TTemporaryFolder folder;
    ASSERT_EQ(::mkdir((folder / "levels").c_str(), 0700), 0);
    WriteFile(folder / "file", "");
    EXPECT_EQ(Outcome(folder / "levels", "x"),
              "Cannot create file \"" + folder / "levels" + "\". It is a folder");
    EXPECT_EQ(Outcome(folder / "file/map.txt", "x"),
              "Cannot create file \"" + folder / "file/map.txt" +
                  "\". A part of its path is a file, not a folder");
    EXPECT_EQ(
        Outcome(folder / "no/such/map.txt", "x"),
        "Cannot create file \"" + folder / "no/such/map.txt" + "\". No such file or directory");
}

// The temporary file is named ".NAME.lodeforge-PID-XXXXXX", which cannot be taken for a user's
// file; a write removes those of a writer that no longer runs (killed midway), and nothing
// else: not a running writer's, not another file's, not a look-alike of another naming.
TEST(WriteMapBytes, LeftoversOfEndedWritersAreRemovedAndNothingElse) {
    const TTemporaryFolder folder;
    const std::string ended = std::to_string(tests::EndedProcess());
    const std::string running = std::to_string(::getppid());
    const Names kept{".map.txt.lodeforge-" + running + "-Ab12Cd",
                     ".other.txt.lodeforge-" + ended + "-Ab12Cd", "map.txt.Ab12Cd",
                     ".map.txt.lodeforge-" + ended + "-toolong", "map.txt"};
    for (const std::string& name : kept) {
        WriteFile(folder / name, "kept");
    }
    WriteFile(folder / (".map.txt.lodeforge-" + ended + "-Ab12Cd"), "left behind");
    EXPECT_EQ(Outcome(folder / "map.txt", "new"), "written");
    Names expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(folder.Path()), expected);
}

// The old file's bytes reach the hook before it is replaced, and a hook that cannot keep them
// stops the write with the old file as it was.
TEST(WriteMapBytes, KeepOldBytesIsGivenTheOldFileBeforeItIsReplaced) {
    const TTemporaryFolder folder;
    WriteFile(folder / "map.txt", "old bytes");
    ASSERT_EQ(::symlink("map.txt", (folder / "link.txt").c_str()), 0);
    std::vector<std::string> calls;
    const TBackUpOldFile keep = [&](const TOldFile& old) {
        calls.push_back(old.Path + "|" + std::string(old.Bytes) + "|" +
                        (old.InPlace ? "in place" : "replaced") + "|" + FileBytes(old.Path));
    };
    EXPECT_EQ(Outcome(folder / "link.txt", "new bytes", keep), "written");
    EXPECT_EQ(Outcome(folder / "fresh.txt", "new bytes", keep), "written");  // nothing old
    EXPECT_EQ(Outcome("/dev/null", "new bytes", keep), "written");           // no map file
    EXPECT_EQ(calls, Names{folder / "map.txt" + "|old bytes|replaced|old bytes"});

    const TBackUpOldFile refuse = [](const TOldFile&) {
        throw std::runtime_error("No space left on device");
    };
    EXPECT_EQ(Outcome(folder / "map.txt", "newer", refuse),
              "Cannot create file \"" + folder / "map.txt" +
                  "\". The old map could not be kept: No space left on device");
    EXPECT_EQ(FileBytes(folder / "map.txt"), "new bytes");
    EXPECT_EQ(Entries(folder.Path()), (Names{"fresh.txt", "link.txt", "map.txt"}));
}

// Where the folder takes no new files the file is written in place (bound as root too: checked
// as "nobody"). The hook has the old bytes, with the file still holding them, before a byte is
// written over; a failed write puts them back; a hook that fails stops it untouched.
TEST(WriteMapBytes, WhereTheFolderTakesNoNewFilesTheFileIsWrittenInPlace) {
    const TTemporaryFolder folder;
    const TFolderTakingNoNewFiles synced(folder.Path());
    const TFilesAsUser user;
    ASSERT_LT(::open((synced.Path + "/probe").c_str(), O_WRONLY | O_CREAT, 0600), 0)
        << "the folder takes new files";
    std::vector<std::string> calls;
    const TBackUpOldFile keep = [&](const TOldFile& old) {
        calls.push_back(std::string(old.Bytes) + "|" + (old.InPlace ? "in place" : "replaced") +
                        "|" + FileBytes(old.Path));
    };
    EXPECT_EQ(Outcome(synced.Map, "new", keep), "written");
    EXPECT_EQ(FileBytes(synced.Map), "new");
    EXPECT_EQ(calls, Names{"old bytes|in place|old bytes"});

    {
        const TFileSizeLimit limit(100);
        EXPECT_EQ(Outcome(synced.Map, std::string(5000, 'b'), keep),
                  "Cannot create file \"" + synced.Map + "\". File too large");
    }
    EXPECT_EQ(FileBytes(synced.Map), "new");

    const TBackUpOldFile refuse = [](const TOldFile&) { throw std::runtime_error("store full"); };
    EXPECT_EQ(
        Outcome(synced.Map, "newer", refuse),
        "Cannot create file \"" + synced.Map + "\". The old map could not be kept: store full");
    EXPECT_EQ(FileBytes(synced.Map), "new");
    EXPECT_EQ(Entries(synced.Path), Names{"map.txt"});

    // A new file there cannot be made at all.
    EXPECT_EQ(Outcome(synced.Path + "/new.txt", "x"),
              "Cannot create file \"" + synced.Path + "/new.txt\". Permission denied");
}

// Written in pieces (as render's PNG), a failure midway keeps the old file.
TEST(TMapFileWriter, APieceThatCannotBeWrittenKeepsTheOldFile) {
    const TTemporaryFolder folder;
    WriteFile(folder / "out.png", "old");
    {
        const TFileSizeLimit limit(1000);
        TMapFileWriter out(folder / "out.png");
        bool written = true;
        for (int piece = 0; piece < 100 && written; ++piece) {
            written = out.Write(std::string(100000, 'p'));
        }
        EXPECT_FALSE(written);
        try {
            out.Fail();
        } catch (const TCannotWriteFile& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot create file \"" + folder / "out.png" + "\". File too large");
        }
    }
    EXPECT_EQ(FileBytes(folder / "out.png"), "old");
    EXPECT_EQ(Entries(folder.Path()), Names{"out.png"});
}

// The calls that make a save durable, in the order they are made: what a power cut after Save
// leaves depends on it (a rename of a file not yet on the disk can leave a part of the map).
std::vector<std::string> SyncCallsMade;

int RecordedFsync(int descriptor) {
    struct stat status {};
    ::fstat(descriptor, &status);
    SyncCallsMade.push_back(S_ISDIR(status.st_mode) ? "fsync of the folder" : "fsync of the file");
    return ::fsync(descriptor);
}

int RecordedRename(const char* from, const char* to) {
    SyncCallsMade.push_back("rename");
    return ::rename(from, to);
}

TEST(WriteMapBytes, TheFileIsSyncedBeforeItsRenameAndTheFolderAfterIt) {
    const TTemporaryFolder folder;
    WriteFile(folder / "old.txt", "old bytes");
    // The calls recorded while alive, the real ones back after.
    struct TRecording {
        TSyncCalls Real = SyncCalls();
        TRecording() { SyncCalls() = {RecordedFsync, RecordedRename}; }
        ~TRecording() { SyncCalls() = Real; }
    } recording;
    for (const char* name : {"old.txt", "new.txt"}) {
        SCOPED_TRACE(name);
        SyncCallsMade.clear();
        WriteMapBytes(folder / name, "new bytes", {}, name);
        EXPECT_EQ(SyncCallsMade, (Names{"fsync of the file", "rename", "fsync of the folder"}));
        EXPECT_EQ(FileBytes(folder / name), "new bytes");
    }
    // Written in place (the folder takes no new files), the file is synced: there is no rename.
    {
        const TFolderTakingNoNewFiles synced(folder.Path());
        const TFilesAsUser user;
        SyncCallsMade.clear();
        WriteMapBytes(synced.Map, "new bytes", {}, "map.txt");
        EXPECT_EQ(SyncCallsMade, Names{"fsync of the file"});
    }
}

}  // namespace
}  // namespace lodeforge
