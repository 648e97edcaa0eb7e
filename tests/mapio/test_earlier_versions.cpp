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

std::string Version(int n) {
    return "Cave " + std::to_string(n) + "\r\nterrain 1\r\nbackground 1\r\nwater clear\r\nx\r\n";
}

QByteArray Bytes(const std::string& path) {
    return Bytes(QFile::decodeName(QByteArray::fromStdString(path)));
}

void Keep(const TEarlierVersions& versions, const std::string& path, const std::string& bytes) {
    versions.Keep({path, bytes, false});
}

void Hook(const TEarlierVersions& versions, const std::string& path, const std::string& bytes,
          bool inPlace) {
    versions.Hook()({path, bytes, inPlace});
}

TEST(EarlierVersions, KeepsTheLastTenOfAMapByteForByteAsPlainMapFiles) {
    QTemporaryDir state;
    const TEarlierVersions versions(state.path().toStdString());
    const std::string map = "/maps/cave.txt";
    for (int n = 1; n <= 12; ++n) {
        Keep(versions, map, Version(n));
    }
    const std::vector<std::string> kept = versions.VersionsOf(map);
    ASSERT_EQ(kept.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Bytes(kept[i]), QByteArray::fromStdString(Version(i + 3)));
    }
    EXPECT_TRUE(QString::fromStdString(kept.back()).endsWith(".txt"));
    // Another map of the same name elsewhere keeps its own.
    EXPECT_TRUE(versions.VersionsOf("/other/cave.txt").empty());
}

TEST(EarlierVersions, TheSameBytesTwiceAreKeptOnce) {
    QTemporaryDir state;
    const TEarlierVersions versions(state.path().toStdString());
    Keep(versions, "/maps/a.txt", Version(1));
    Keep(versions, "/maps/a.txt", Version(1));
    EXPECT_EQ(versions.VersionsOf("/maps/a.txt").size(), 1u);
}

TEST(EarlierVersions, TheOldestGoFirstPastTheTotal) {
    QTemporaryDir state;
    const auto size = static_cast<std::int64_t>(Version(1).size());
    const TEarlierVersions versions(state.path().toStdString(), 10, 3 * size);
    Keep(versions, "/maps/a.txt", Version(1));
    Keep(versions, "/maps/b.txt", Version(2));
    Keep(versions, "/maps/a.txt", Version(3));
    Keep(versions, "/maps/b.txt", Version(4));
    const auto a = versions.VersionsOf("/maps/a.txt");
    const auto b = versions.VersionsOf("/maps/b.txt");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(Bytes(a[0]), QByteArray::fromStdString(Version(3)));
    ASSERT_EQ(b.size(), 2u);
}

TEST(EarlierVersions, AVersionThatCannotBeKeptSaysWhy) {
    QTemporaryDir state;
    QFile blocker(state.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TEarlierVersions versions(state.filePath("file/earlier").toStdString());
    // The hook lets a save that replaces the map in one step go on, and stops a write in place.
    EXPECT_NO_THROW(Hook(versions, "/maps/a.txt", Version(1), false));
    EXPECT_THROW(Hook(versions, "/maps/a.txt", Version(1), true), std::runtime_error);
    try {
        Keep(versions, "/maps/a.txt", Version(1));
        FAIL() << "kept";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/maps/a.txt"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("Not a directory"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace lodeforge
