/*
 * Stores old map bytes on disk, in one folder per map path, before a writer replaces them. A write
 * in place also leaves a mark named by the process, which WriteEnded removes; a mark whose process
 * is gone therefore tells TakeCutOffWrites that the write broke off. The objects hold just the
 * folder and the limits, so copies of a store and later runs of the program all work on the same
 * files. Pruning follows each kept version.
 */
#include "mapio/EarlierVersions.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string_view>

#include <QFile>

#include "mapio/FileNames.h"
#include "mapio/ReadMapBytes.h"
#include "mapio/StateFolder.h"

namespace lodeforge {

namespace {

constexpr const char* PathFileName = "path";
// "in-place-PID": a write in place by process PID is under way; the file holds the version kept.
constexpr std::string_view InPlaceMark = "in-place-";

std::string InPlaceMarkOf(const std::string& folder, long pid) {
    return folder + "/" + std::string(InPlaceMark) + std::to_string(pid);
}

// Signal 0 is not delivered, it only tests whether the process exists. EPERM means that it does
// but may not be signalled by this user.
bool Runs(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The same path must give the same name in every run, or its earlier versions would not be found
// again. The 17 bytes hold 16 hex digits and the ending NUL.
std::string HashName(const std::string& path) {
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (const char c : path) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

// Makes the folder and those above it, each readable by the user alone.
void MakeFolders(const std::string& folder) {
    // The search starts past the leading slash, so "/" itself is not made. For "/a/b" the passes
    // make "/a", then, with no slash left, the whole "/a/b". A folder that exists already is
    // accepted.
    std::size_t at = 1;
    while (at != std::string::npos) {
        at = folder.find('/', at + 1);
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            throw std::runtime_error("cannot make the folder \"" + part +
                                     "\": " + ReasonOfError(errno));
        }
    }
}

// A folder that cannot be opened gives an empty list. The sort is needed because readdir promises
// no order, while the callers rely on oldest first.
std::vector<std::string> Names(const std::string& folder) {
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

// Versions start with a digit, which tells them from the path file and the marks in the same
// folder.
bool IsVersionName(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 &&
           name.front() >= '0' && name.front() <= '9';
}

// "20261224-101500.123456789.txt": the time now in UTC, to the nanosecond.
std::string VersionName() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    // What is left after the whole seconds, padded to nine digits below so that text order stays
    // time order: 5 ns becomes "000000005".
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds);
    const std::time_t time = static_cast<std::time_t>(seconds.count());
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d%02d-%02d%02d%02d.%09lld.txt", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<long long>(nanoseconds.count()));
    return name;
}

std::int64_t SizeOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

}  // namespace

TEarlierVersions::TEarlierVersions(std::string folder, int versionsPerFile,
                                   std::int64_t maxTotalBytes)
    : FFolder(std::move(folder)),
      FVersionsPerFile(versionsPerFile),
      FMaxTotalBytes(maxTotalBytes) {}

std::string TEarlierVersions::DefaultFolder() {
    return QFile::encodeName(StateFolder()).toStdString() + "/earlier-versions";
}

std::string TEarlierVersions::FileFolder(const std::string& path) const {
    // A hash names the folder; should two paths share one, the next free number follows it.
    const std::string hash = HashName(path);
    for (int suffix = 0;; ++suffix) {
        const std::string folder =
            FFolder + "/" + hash + (suffix == 0 ? "" : "-" + std::to_string(suffix));
        struct stat status {};
        // No path file means the name is free: the folder returned may not exist yet. A path file
        // that holds another path, or cannot be read, sends the search on to the next suffix.
        if (::stat((folder + "/" + PathFileName).c_str(), &status) != 0) {
            return folder;
        }
        try {
            if (ReadMapBytes(folder + "/" + PathFileName, TReadSource::RegularFiles) == path) {
                return folder;
            }
        } catch (const TCannotReadFile&) {
        }
    }
}

void TEarlierVersions::Keep(const TOldFile& old) {
    const std::string path = AbsolutePath(old.Path);
    const std::string folder = FileFolder(path);
    MakeFolders(folder);
    const std::string version = folder + "/" + VersionName();
    try {
        if (SizeOf(folder + "/" + PathFileName) == 0) {
            WriteMapBytes(folder + "/" + PathFileName, path);
        }
        WriteMapBytes(version, old.Bytes);
        // The mark comes after the version it names, so a kill between the two writes cannot leave
        // a mark pointing to a copy that was not yet written.
        if (old.InPlace) {
            // Until the writer says it ended, a kill leaves this mark beside the copy.
            WriteMapBytes(InPlaceMarkOf(folder, ::getpid()), version);
        }
    } catch (const TCannotWriteFile& error) {
        throw std::runtime_error(std::string("the earlier version was not written: ") +
                                 error.what());
    }
    Prune(version);
}

TKeepOldBytes TEarlierVersions::Hook() {
    // The hook carries its own copy of the store and so may outlive this object.
    return [store = *this](const TOldFile& old) mutable {
        if (old.InPlace) {
            store.Keep(old);
            return;
        }
        try {
            store.Keep(old);
        } catch (const std::exception&) {
            // The file is replaced in one step: old or new, it stays whole without the copy.
        }
    };
}

// Must be called by the process that called Keep, since its PID is part of the mark's name.
void TEarlierVersions::WriteEnded(const std::string& path) const {
    ::unlink(InPlaceMarkOf(FileFolder(AbsolutePath(path)), ::getpid()).c_str());
}

std::vector<TEarlierVersions::TCutOffWrite> TEarlierVersions::TakeCutOffWrites() const {
    std::vector<TCutOffWrite> cutOff;
    for (const std::string& file : Names(FFolder)) {
        const std::string folder = FFolder + "/" + file;
        for (const std::string& name : Names(folder)) {
            if (name.rfind(InPlaceMark, 0) != 0) {
                continue;
            }
            const long pid = std::strtol(name.c_str() + InPlaceMark.size(), nullptr, 10);
            // Text without a number reads as 0, and kill takes 0 and negative values for process
            // groups, so these are dropped before Runs. Marks of running processes stay.
            if (pid <= 0 || Runs(pid)) {
                continue;
            }
            const std::string mark = folder + "/" + name;
            // Both files are read before the mark is removed. An unreadable one yields no entry,
            // yet its mark goes too.
            try {
                cutOff.push_back(
                    {ReadMapBytes(folder + "/" + PathFileName, TReadSource::RegularFiles),
                     ReadMapBytes(mark, TReadSource::RegularFiles)});
            } catch (const TCannotReadFile&) {
            }
            ::unlink(mark.c_str());
        }
    }
    return cutOff;
}

std::vector<std::string> TEarlierVersions::VersionsOf(const std::string& path) const {
    const std::string folder = FileFolder(AbsolutePath(path));
    std::vector<std::string> versions;
    for (const std::string& name : Names(folder)) {
        if (IsVersionName(name)) {
            versions.push_back(folder + "/" + name);
        }
    }
    return versions;
}

// Applies the limit per file first, then the total over all files. The version just kept is exempt
// from both, so the total may stay above its limit when that version alone exceeds it.
void TEarlierVersions::Prune(const std::string& kept) {
    struct TVersion {
        std::string Name;  // sorts by the time it was kept
        std::string Path;
        std::int64_t Size;
    };
    std::vector<TVersion> all;
    std::int64_t total = 0;
    for (const std::string& file : Names(FFolder)) {
        const std::string folder = FFolder + "/" + file;
        std::vector<std::string> names = Names(folder);
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [](const std::string& name) { return !IsVersionName(name); }),
                    names.end());
        const std::size_t most = static_cast<std::size_t>(std::max(FVersionsPerFile, 1));
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = folder + "/" + names[i];
            // Counts the versions from this one to the newest. With 12 names and a limit of 10, i
            // = 0 and 1 give 12 and 11 and are removed; i = 2 gives 10 and stays.
            if (names.size() - i > most && path != kept) {
                ::unlink(path.c_str());
                continue;
            }
            const std::int64_t size = SizeOf(path);
            all.push_back({names[i], path, size});
            total += size;
        }
    }
    // The list was gathered folder by folder; sorting by name puts the versions of all files into
    // one order of time.
    std::sort(all.begin(), all.end(),
              [](const TVersion& a, const TVersion& b) { return a.Name < b.Name; });
    // With a limit of 100 and sizes 60, 50 and 30, oldest first, the total of 140 falls to 80
    // after the first removal and the loop stops.
    for (const TVersion& version : all) {
        if (total <= FMaxTotalBytes) {
            break;
        }
        if (version.Path != kept) {
            ::unlink(version.Path.c_str());
            total -= version.Size;
        }
    }
}

}  // namespace lodeforge
