// Reading a map file's bytes: what is refused before it is opened, the size bound, pipes and
// the standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <thread>

#include "MapIoTestSupport.h"
#include "mapio/ReadMapBytes.h"

namespace lodeforge {
namespace {

using tests::TTemporaryFolder;
using tests::TWorkingFolder;
using tests::WriteFile;

// The message ReadMapBytes refuses with, or "read N bytes".
std::string Outcome(const std::string& path, TReadSource source) {
    try {
        return "read " + std::to_string(ReadMapBytes(path, source).size()) + " bytes";
    } catch (const TCannotReadFile& error) {
        return error.what();
    }
}

TEST(ReadMapBytes, ReadsARegularFileWholeAndThroughASymbolicLink) {
    const TTemporaryFolder folder;
    const std::string bytes("t\r\nterrain 1\r\n\0\xff", 16);
    WriteFile(folder / "map.txt", bytes);
    ASSERT_EQ(::symlink("map.txt", (folder / "link.txt").c_str()), 0);
    EXPECT_EQ(ReadMapBytes(folder / "map.txt", TReadSource::RegularFiles), bytes);
    EXPECT_EQ(ReadMapBytes(folder / "link.txt", TReadSource::FilesAndPipes), bytes);
}

// The editor takes regular files only, judged before opening: a pipe nobody writes to, a
// device that never ends, a folder are refused at once, each with what it is.
TEST(ReadMapBytes, TheEditorRefusesWhatIsNotARegularFileWithoutOpeningIt) {
    const TTemporaryFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((folder / "levels").c_str(), 0700), 0);
    const struct {
        std::string Path;
        std::string Message;
    } cases[] = {
        {folder / "pipe", "Cannot open file \"" + folder / "pipe" + "\". It is a pipe, not a file"},
        {"/dev/zero", "Cannot open file \"/dev/zero\". It is a device, not a file"},
        {"/dev/urandom", "Cannot open file \"/dev/urandom\". It is a device, not a file"},
        {folder / "levels", "Cannot open file \"" + folder / "levels" + "\". It is a folder"},
        {folder / "missing.txt",
         "Cannot open file \"" + folder / "missing.txt" + "\". No such file or directory"},
        {folder / "levels/x/y",
         "Cannot open file \"" + folder / "levels/x/y" + "\". No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(Outcome(c.Path, TReadSource::RegularFiles), c.Message);
    }
    // The map tool refuses devices and folders too; a pipe it reads (below).
    EXPECT_EQ(Outcome("/dev/zero", TReadSource::FilesAndPipes), cases[1].Message);
    EXPECT_EQ(Outcome(folder / "levels", TReadSource::FilesAndPipes), cases[3].Message);
}

// Past 32 MiB a file is refused before a byte of it is read: a 2 GB file (sparse, so the test
// writes nothing) at once.
TEST(ReadMapBytes, AFileLargerThan32MiBIsRefusedUnread) {
    const TTemporaryFolder folder;
    const struct {
        std::string Name;
        off_t Size;
        bool Taken;
    } cases[] = {
        {"largest.txt", MaxMapFileBytes, true},
        {"one-more.txt", MaxMapFileBytes + 1, false},
        {"2gb.txt", off_t{2} * 1024 * 1024 * 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder / c.Name;
        WriteFile(path, "");
        ASSERT_EQ(::truncate(path.c_str(), c.Size), 0);
        const std::string outcome = Outcome(path, TReadSource::RegularFiles);
        if (c.Taken) {
            EXPECT_EQ(outcome, "read " + std::to_string(c.Size) + " bytes");
        } else {
            EXPECT_EQ(outcome,
                      "Cannot open file \"" + path +
                          "\". It is larger than 32 MiB (33554432 bytes): no map the editor can "
                          "take is that large");
        }
    }
}

// The map tool reads a pipe as it comes, and stops at the bound: an endless writer is cut off
// once 32 MiB and a byte have come.
TEST(ReadMapBytes, ThePipesTheMapToolReadsAreBoundToo) {
    const TTemporaryFolder folder;
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);  // the writer learns of the reader's end by EPIPE
    const auto feed = [&](std::size_t bytes) {
        return std::jthread([pipe, bytes] {
            const int writer = ::open(pipe.c_str(), O_WRONLY);
            const std::string chunk(65536, '\n');
            std::size_t left = bytes;
            while (left > 0) {
                const std::size_t part = std::min(left, chunk.size());
                if (::write(writer, chunk.data(), part) != static_cast<ssize_t>(part)) {
                    break;  // the reader has stopped reading
                }
                left -= part;
            }
            ::close(writer);
        });
    };
    {
        const std::jthread writer = feed(1000);
        EXPECT_EQ(Outcome(pipe, TReadSource::FilesAndPipes), "read 1000 bytes");
    }
    {
        const std::jthread writer = feed(std::size_t{40} * 1024 * 1024);
        EXPECT_EQ(Outcome(pipe, TReadSource::FilesAndPipes),
                  "Cannot open file \"" + pipe +
                      "\". It is larger than 32 MiB (33554432 bytes): no map the editor can take "
                      "is that large");
    }
}

// "-" is the standard input for the map tool, and just a name for the editor.
TEST(ReadMapBytes, DashIsTheStandardInputWherePipesAreTaken) {
    const TTemporaryFolder folder;
    WriteFile(folder / "in.txt", "from the standard input");
    const int saved = ::dup(STDIN_FILENO);
    const int in = ::open((folder / "in.txt").c_str(), O_RDONLY);
    ASSERT_GE(::dup2(in, STDIN_FILENO), 0);
    ::close(in);
    EXPECT_EQ(ReadMapBytes("-", TReadSource::FilesAndPipes), "from the standard input");
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    const TWorkingFolder working(folder.Path());
    EXPECT_EQ(Outcome("-", TReadSource::RegularFiles),
              "Cannot open file \"-\". No such file or directory");
}

}  // namespace
}  // namespace lodeforge
