#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace lodeforge::tests {

constexpr uid_t NobodyId = 65534;

// A folder of its own under the system's temporary folder (TMPDIR, else /tmp), removed with
// what it holds.
class TTemporaryFolder {
  public:
    TTemporaryFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "mapio-test-XXXXXX").string();
        FPath = ::mkdtemp(name.data()) != nullptr ? name : std::string();
    }
    ~TTemporaryFolder() {
        if (FPath.empty()) {
            return;
        }
        ::chmod(FPath.c_str(), 0700);
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;
    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }

  private:
    std::string FPath;
};

// While alive, the process works in `folder`; the working folder it had comes back after.
class TWorkingFolder {
  public:
    explicit TWorkingFolder(const std::string& folder) : FOld(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~TWorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(FOld, ignored);
    }
    TWorkingFolder(const TWorkingFolder&) = delete;
    TWorkingFolder& operator=(const TWorkingFolder&) = delete;

  private:
    std::filesystem::path FOld;
};

inline void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(file, 0) << path;
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);
}

inline std::string FileBytes(const std::string& path) {
    std::string bytes;
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (file < 0) {
        return "<unreadable>";
    }
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(file, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(file);
    return bytes;
}

// The names in a folder, "." and ".." left out, as the system's bytes.
inline std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* entries = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(entries)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(entries);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The id of a process that has ended: one forked and waited for.
inline pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

// While alive, this thread's file accesses are checked with an ordinary user's permissions:
// root is checked as "nobody" (a file system user id other than 0 drops root's override of
// permissions), any other user as itself.
class TFilesAsUser {
  public:
    TFilesAsUser() {
        if (::geteuid() == 0) {
            ::setfsgid(NobodyId);
            ::setfsuid(NobodyId);
        }
    }
    ~TFilesAsUser() {
        ::setfsuid(::geteuid());
        ::setfsgid(::getegid());
    }
    TFilesAsUser(const TFilesAsUser&) = delete;
    TFilesAsUser& operator=(const TFilesAsUser&) = delete;
};

// A folder holding map.txt ("old bytes"), owned by the user of TFilesAsUser, that takes no new
// files while alive.
class TFolderTakingNoNewFiles {
  public:
    explicit TFolderTakingNoNewFiles(const std::string& parent)
        : Path(parent + "/synced"), Map(Path + "/map.txt") {
        ::mkdir(Path.c_str(), 0700);
        WriteFile(Map, "old bytes");
        if (::geteuid() == 0) {
            ::chown(parent.c_str(), NobodyId, NobodyId);
            ::chown(Path.c_str(), NobodyId, NobodyId);
            ::chown(Map.c_str(), NobodyId, NobodyId);
        }
        ::chmod(Path.c_str(), 0500);
    }
    ~TFolderTakingNoNewFiles() { ::chmod(Path.c_str(), 0700); }
    const std::string Path;
    const std::string Map;
};

}  // namespace lodeforge::tests
