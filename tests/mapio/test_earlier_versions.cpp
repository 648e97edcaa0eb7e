#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "mapio/EarlierVersions.h"

namespace lodeforge {
namespace {

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QByteArray Version(int n) {
    return "Cave " + QByteArray::number(n) +
           "\r\nterrain 1\r\nbackground 1\r\nwater clear\r\nx\r\n";
}

TEST(EarlierVersions, KeepsTheLastTenOfAMapByteForByteAsPlainMapFiles) {
    QTemporaryDir state;
    const TEarlierVersions versions(state.path());
    const QString map = "/maps/cave.txt";
    for (int n = 1; n <= 12; ++n) {
        versions.Keep(map, Version(n));
    }
    const std::vector<TEarlierVersion> kept = versions.VersionsOf(map);
    ASSERT_EQ(kept.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Bytes(kept[i].Path), Version(12 - i));
        EXPECT_EQ(kept[i].Size, Version(12 - i).size());
    }
    EXPECT_TRUE(kept.front().Path.endsWith(".txt"));
    EXPECT_TRUE(QFileInfo(kept.front().Path).fileName().startsWith("cave "));
    EXPECT_GE(kept.front().Time, kept.back().Time);
    // Another map of the same name elsewhere keeps its own.
    EXPECT_TRUE(versions.VersionsOf("/other/cave.txt").empty());
}

TEST(EarlierVersions, TheSameBytesTwiceAreKeptOnce) {
    QTemporaryDir state;
    const TEarlierVersions versions(state.path());
    versions.Keep("/maps/a.txt", Version(1));
    versions.Keep("/maps/a.txt", Version(1));
    EXPECT_EQ(versions.VersionsOf("/maps/a.txt").size(), 1u);
}

TEST(EarlierVersions, TheOldestGoFirstPastTheTotal) {
    QTemporaryDir state;
    const qint64 size = Version(1).size();
    const TEarlierVersions versions(state.path(), 10, 3 * size);
    versions.Keep("/maps/a.txt", Version(1));
    versions.Keep("/maps/b.txt", Version(2));
    versions.Keep("/maps/a.txt", Version(3));
    versions.Keep("/maps/b.txt", Version(4));
    const auto a = versions.VersionsOf("/maps/a.txt");
    const auto b = versions.VersionsOf("/maps/b.txt");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(Bytes(a[0].Path), Version(3));
    ASSERT_EQ(b.size(), 2u);
}

TEST(EarlierVersions, AVersionThatCannotBeKeptSaysWhy) {
    QTemporaryDir state;
    QFile blocker(state.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TEarlierVersions versions(state.filePath("file/earlier"));
    try {
        versions.Keep("/maps/a.txt", Version(1));
        FAIL() << "kept";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/maps/a.txt"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("Not a directory"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace lodeforge
