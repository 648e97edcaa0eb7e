// File names as the system's bytes: names that are not UTF-8 are read and written as they are,
// and a name given as text is refused where its bytes would name another file.
#include <gtest/gtest.h>
#include <unistd.h>

#include "MapIoTestSupport.h"
#include "mapio/FileNames.h"
#include "mapio/ReadMapBytes.h"
#include "mapio/WriteMapBytes.h"

namespace lodeforge {
namespace {

using tests::Entries;
using tests::TTemporaryFolder;
using tests::TWorkingFolder;
using tests::WriteFile;

TEST(FileNames, NamesThatAreNotUtf8AreReadAndWrittenAsTheirBytes) {
    const TTemporaryFolder folder;
    for (const std::string name : {"bad\xff.txt", "caf\xe9.txt"}) {
        SCOPED_TRACE(name);
        WriteMapBytes(folder / name, "bytes of " + name);
        EXPECT_EQ(ReadMapBytes(folder / name, TReadSource::RegularFiles), "bytes of " + name);
    }
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"bad\xff.txt", "caf\xe9.txt"}));
}

// A dialog or a drop hands on text: U+FFFD where the name had a byte that is not UTF-8.
TEST(FileNames, TextThatDoesNotSurviveUtf8IsRefusedUnlessItNamesAFile) {
    const TTemporaryFolder folder;
    WriteFile(folder / "bad\xff.txt", "x");
    WriteFile(folder / "real\xef\xbf\xbd.txt", "x");  // a name that holds U+FFFD itself
    const QString base = QString::fromUtf8(folder.Path().c_str());
    EXPECT_EQ(FileNameOfText(base + QStringLiteral("/bad\uFFFD.txt")), std::nullopt);
    EXPECT_EQ(FileNameOfText(base + QStringLiteral("/new\uFFFD.txt")), std::nullopt);
    EXPECT_EQ(FileNameOfText(base + QStringLiteral("/real\uFFFD.txt")),
              folder / "real\xef\xbf\xbd.txt");
    EXPECT_EQ(FileNameOfText(base + QStringLiteral("/caf\u00e9.txt")), folder / "caf\xc3\xa9.txt");
    EXPECT_EQ(FileNameOfText(base + QString(QChar(0xD800)) + QStringLiteral(".txt")),
              std::nullopt);  // a lone surrogate
}

TEST(FileNames, AbsolutePathsAreMadeByTheTextAlone) {
    const TWorkingFolder working("/tmp");
    const struct {
        std::string Given;
        std::string Absolute;
    } cases[] = {
        {"a.txt", "/tmp/a.txt"},       {"./a.txt", "/tmp/a.txt"},
        {"x/../a.txt", "/tmp/a.txt"},  {"/maps//a.txt", "/maps/a.txt"},
        {"-odd.txt", "/tmp/-odd.txt"}, {"bad\xff.txt", "/tmp/bad\xff.txt"},
        {"/../a.txt", "/a.txt"},       {"/", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AbsolutePath(c.Given), c.Absolute) << c.Given;
    }
    EXPECT_EQ(FolderOf("/maps/a.txt"), "/maps");
    EXPECT_EQ(FolderOf("a.txt"), ".");
    EXPECT_EQ(FolderOf("/a.txt"), "/");
    EXPECT_EQ(LastPartOf("/maps/a.txt"), "a.txt");
}

}  // namespace
}  // namespace lodeforge
