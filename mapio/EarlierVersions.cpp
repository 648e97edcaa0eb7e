#include "mapio/EarlierVersions.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <QFile>

#include "mapio/FileNames.h"
#include "mapio/ReadMapBytes.h"
#include "mapio/StateFolder.h"

namespace lodeforge {

namespace {

constexpr const char* PathFileName = "path";
// The store's own files are in a folder of their own, apart from the maps' folders, so that
// writing them never looks through those.
constexpr const char* IndexName = ".order/index";
constexpr const char* LogName = ".order/log";
constexpr const char* LockName = ".order/lock";
constexpr std::string_view IndexFirstLine = "Vantrel Lodeforge earlier versions 1";
// "in-place-PID": a write in place by process PID is under way; the file holds the version kept.
constexpr std::string_view InPlaceMark = "in-place-";
// A version's name begins with its sequence number in this many digits and a '-'.
constexpr std::size_t SequenceDigits = 16;
constexpr std::uint64_t LastSequence = 9'999'999'999'999'999;
// The log is written afresh, without the versions gone, once it holds that many lines more
// than twice the versions still there.
constexpr std::uint64_t SpareLogLines = 256;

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

bool IsVersionName(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 &&
           name.front() >= '0' && name.front() <= '9' && name.find('/') == std::string::npos;
}

// The sequence number a version's name begins with; 0 for a name without one.
std::uint64_t SequenceOf(const std::string& name) {
    if (name.size() <= SequenceDigits || name[SequenceDigits] != '-') {
        return 0;
    }
    std::uint64_t sequence = 0;
    for (std::size_t i = 0; i < SequenceDigits; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return 0;
        }
        sequence = sequence * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    return sequence;
}

// Where a version stands among the others, oldest first: by its number, where the store gave
// it (at most `last`), then by name.
struct TVersionOrder {
    std::uint64_t Last;
    std::uint64_t Of(const std::string& name) const {
        const std::uint64_t sequence = SequenceOf(name);
        return sequence <= Last ? sequence : 0;
    }
    bool operator()(const std::string& a, const std::string& b) const {
        const std::uint64_t first = Of(a);
        const std::uint64_t second = Of(b);
        return first != second ? first < second : a < b;
    }
};

// The versions in a map's folder, oldest first.
std::vector<std::string> VersionNames(const std::string& folder, std::uint64_t last) {
    std::vector<std::string> names = Names(folder);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) { return !IsVersionName(name); }),
                names.end());
    std::sort(names.begin(), names.end(), TVersionOrder{last});
    return names;
}

// "0000000000000042-20261224-101500.123456789.txt": the number, then the time now in UTC, to the
// nanosecond.
std::string VersionName(std::uint64_t sequence) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds);
    const std::time_t time = static_cast<std::time_t>(seconds.count());
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char name[96];
    std::snprintf(name, sizeof name, "%016llu-%04d%02d%02d-%02d%02d%02d.%09lld.txt",
                  static_cast<unsigned long long>(sequence), utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<long long>(nanoseconds.count()));
    return name;
}

// A regular file's size; no value for anything else, or nothing.
std::optional<std::int64_t> RegularFileSize(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return status.st_size;
}

// The store's lock, held while alive: one program at a time changes the index, the log and the
// versions. The system lets go of it when its holder ends, also by a kill.
class TStoreLock {
  public:
    explicit TStoreLock(const std::string& store) {
        const std::string path = store + "/" + LockName;
        FFile = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (FFile < 0) {
            throw std::runtime_error("cannot take the lock \"" + path +
                                     "\": " + ReasonOfError(errno));
        }
        while (::flock(FFile, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int error = errno;
                ::close(FFile);
                throw std::runtime_error("cannot take the lock \"" + path +
                                         "\": " + ReasonOfError(error));
            }
        }
    }
    ~TStoreLock() { ::close(FFile); }
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;

  private:
    int FFile = -1;
};

// A line of the log: "SEQUENCE SIZE FOLDER/NAME". Lines the store did not write are passed over.
struct TLogEntry {
    std::uint64_t Sequence = 0;
    std::int64_t Size = 0;
    std::string Version;  // FOLDER/NAME, inside the store
};

std::string LogLine(const TLogEntry& entry) {
    return std::to_string(entry.Sequence) + ' ' + std::to_string(entry.Size) + ' ' + entry.Version +
           '\n';
}

std::optional<TLogEntry> ParseLogLine(std::string_view line) {
    TLogEntry entry;
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto number = [](std::string_view text, auto& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    };
    if (!number(line.substr(0, first), entry.Sequence) ||
        !number(line.substr(first + 1, second - first - 1), entry.Size) || entry.Size < 0) {
        return std::nullopt;
    }
    entry.Version = std::string(line.substr(second + 1));
    // A map's folder and a version in it, nothing else: never a path out of the store.
    const std::size_t slash = entry.Version.find('/');
    if (slash == 0 || slash == std::string::npos ||
        entry.Version.find_first_not_of("0123456789abcdef-") != slash ||
        !IsVersionName(entry.Version.substr(slash + 1))) {
        return std::nullopt;
    }
    return entry;
}

// The log's lines from `offset` on, read a piece at a time.
class TLogReader {
  public:
    TLogReader(const std::string& path, std::uint64_t offset)
        : FFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)), FOffset(offset) {}
    ~TLogReader() {
        if (FFile >= 0) {
            ::close(FFile);
        }
    }
    TLogReader(const TLogReader&) = delete;
    TLogReader& operator=(const TLogReader&) = delete;

    // The next whole line without its end, and where the line after it begins; no value at the
    // log's end.
    std::optional<std::string> Next() {
        for (;;) {
            const std::size_t end = FBuffer.find('\n', FUsed);
            if (end != std::string::npos) {
                std::string line = FBuffer.substr(FUsed, end - FUsed);
                FOffset += end + 1 - FUsed;
                FUsed = end + 1;
                return line;
            }
            if (FFile < 0 || FBuffer.size() - FUsed > std::size_t{64} * 1024) {
                return std::nullopt;  // no log, or a line no store wrote
            }
            FBuffer.erase(0, FUsed);
            FUsed = 0;
            char piece[16 * 1024];
            const ssize_t got =
                ::pread(FFile, piece, sizeof piece, static_cast<off_t>(FOffset + FBuffer.size()));
            if (got <= 0) {
                return std::nullopt;
            }
            FBuffer.append(piece, static_cast<std::size_t>(got));
        }
    }
    std::uint64_t Offset() const { return FOffset; }

  private:
    int FFile;
    std::uint64_t FOffset;
    std::string FBuffer;
    std::size_t FUsed = 0;
};

std::int64_t SizeOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

bool AppendAll(const std::string& path, std::string_view bytes) {
    const int file =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) {
        return false;
    }
    bool written = true;
    while (!bytes.empty()) {
        const ssize_t got = ::write(file, bytes.data(), bytes.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            written = false;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(got));
    }
    return ::close(file) == 0 && written;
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
        std::string folder = PathIn(FFolder, hash);
        if (suffix != 0) {
            folder += "-" + std::to_string(suffix);
        }
        struct stat status {};
        if (::stat(PathIn(folder, PathFileName).c_str(), &status) != 0) {
            return folder;
        }
        try {
            if (ReadMapBytes(PathIn(folder, PathFileName), TReadSource::RegularFiles) == path) {
                return folder;
            }
        } catch (const TCannotReadFile&) {
        }
    }
}

// What the store keeps of itself beside the versions.
struct TEarlierVersions::TIndex {
    std::uint64_t Sequence = 0;  // the last number given
    std::int64_t Total = 0;      // the bytes of the versions kept
    std::uint64_t Head = 0;      // where the log's oldest line not yet let go begins
    std::uint64_t Lines = 0;     // the log's lines from Head on
    std::uint64_t Live = 0;      // of those, the versions not let go by their map's limit
};

TEarlierVersions::TIndex TEarlierVersions::LoadIndex() const {
    TIndex index;
    try {
        const std::string bytes =
            ReadMapBytes(FFolder + "/" + IndexName, TReadSource::RegularFiles);
        std::string_view rest = bytes;
        const auto line = [&rest] {
            const std::size_t end = rest.find('\n');
            const std::string_view text = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            return text;
        };
        const auto number = [&](std::string_view key, auto& value) {
            const std::string_view text = line();
            if (text.substr(0, key.size()) != key) {
                return false;
            }
            const std::string_view digits = text.substr(key.size());
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            return error == std::errc() && end == digits.data() + digits.size();
        };
        const std::optional<std::int64_t> log = RegularFileSize(FFolder + "/" + LogName);
        if (line() == IndexFirstLine && number("sequence ", index.Sequence) &&
            number("total ", index.Total) && number("head ", index.Head) &&
            number("lines ", index.Lines) && number("live ", index.Live) && log &&
            index.Head <= static_cast<std::uint64_t>(*log) && index.Total >= 0 &&
            index.Sequence <= LastSequence) {
            return index;
        }
    } catch (const TCannotReadFile&) {
    }
    return Rebuilt();
}

// The index and the log made afresh from the versions themselves, for a store without them
// (or with one damaged): the one time every map's folder is read.
TEarlierVersions::TIndex TEarlierVersions::Rebuilt() const {
    TIndex index;
    std::vector<TLogEntry> entries;
    for (const std::string& file : Names(FFolder)) {
        if (file.find_first_not_of("0123456789abcdef-") != std::string::npos) {
            continue;
        }
        const std::string folder = PathIn(FFolder, file);
        for (const std::string& name : VersionNames(folder, LastSequence)) {
            if (const std::optional<std::int64_t> size = RegularFileSize(PathIn(folder, name))) {
                entries.push_back({SequenceOf(name), *size, PathIn(file, name)});
                index.Sequence = std::max(index.Sequence, SequenceOf(name));
                index.Total += *size;
            }
        }
    }
    std::sort(entries.begin(), entries.end(), [](const TLogEntry& a, const TLogEntry& b) {
        return a.Sequence != b.Sequence ? a.Sequence < b.Sequence : a.Version < b.Version;
    });
    std::string log;
    for (const TLogEntry& entry : entries) {
        log += LogLine(entry);
    }
    WriteMapBytes(FFolder + "/" + LogName, log);
    index.Lines = index.Live = entries.size();
    return index;
}

void TEarlierVersions::SaveIndex(const TIndex& index) const {
    const std::string bytes =
        std::string(IndexFirstLine) + "\nsequence " + std::to_string(index.Sequence) + "\ntotal " +
        std::to_string(index.Total) + "\nhead " + std::to_string(index.Head) + "\nlines " +
        std::to_string(index.Lines) + "\nlive " + std::to_string(index.Live) + "\n";
    try {
        WriteMapBytes(FFolder + "/" + IndexName, bytes);
    } catch (const TCannotWriteFile&) {
        // Made afresh from the versions by the next keep.
        ::unlink((FFolder + "/" + IndexName).c_str());
    }
}

void TEarlierVersions::Keep(const TOldFile& old) {
    const std::string path = AbsolutePath(old.Path);
    const std::string folder = FileFolder(path);
    MakeFolders(folder);
    MakeFolders(FFolder + "/.order");
    const TStoreLock lock(FFolder);
    TIndex index;
    std::string version;
    try {
        index = LoadIndex();
        index.Sequence = std::min(index.Sequence + 1, LastSequence);
        version = folder + "/" + VersionName(index.Sequence);
        if (SizeOf(folder + "/" + PathFileName) == 0) {
            WriteMapBytes(folder + "/" + PathFileName, path);
        }
        WriteMapBytes(version, old.Bytes);
        if (old.InPlace) {
            // Until the writer says it ended, a kill leaves this mark beside the copy.
            WriteMapBytes(InPlaceMarkOf(folder, ::getpid()), version);
        }
    } catch (const TCannotWriteFile& error) {
        throw std::runtime_error(std::string("the earlier version was not written: ") +
                                 error.what());
    }
    const TLogEntry entry{index.Sequence, static_cast<std::int64_t>(old.Bytes.size()),
                          version.substr(FFolder.size() + 1)};
    if (!AppendAll(FFolder + "/" + LogName, LogLine(entry))) {
        // Without its line the log no longer holds every version: it is made afresh.
        ::unlink((FFolder + "/" + IndexName).c_str());
        try {
            index = Rebuilt();
        } catch (const TCannotWriteFile&) {
            return;  // kept; the next keep makes the log afresh
        }
    } else {
        index.Total += entry.Size;
        ++index.Lines;
        ++index.Live;
    }
    Prune(index, folder, version);
    SaveIndex(index);
}

// Lets go of the oldest versions of the map in `folder` past VersionsPerFile, then of the
// oldest in the store past MaxTotalBytes, which the log names first; `kept` stays.
void TEarlierVersions::Prune(TIndex& index, const std::string& folder,
                             const std::string& kept) const {
    const auto remove = [&index](const std::string& path) {
        if (const std::optional<std::int64_t> size = RegularFileSize(path)) {
            if (::unlink(path.c_str()) == 0) {
                index.Total = std::max<std::int64_t>(index.Total - *size, 0);
                return true;
            }
        }
        return false;
    };
    const std::vector<std::string> names = VersionNames(folder, index.Sequence);
    const std::size_t most = static_cast<std::size_t>(std::max(FVersionsPerFile, 1));
    for (std::size_t i = 0; i + most < names.size(); ++i) {
        const std::string path = folder + "/" + names[i];
        if (path != kept && remove(path) && index.Live > 0) {
            --index.Live;
        }
    }
    const std::string log = FFolder + "/" + LogName;
    if (index.Total > FMaxTotalBytes) {
        TLogReader reader(log, index.Head);
        while (index.Total > FMaxTotalBytes) {
            const std::uint64_t at = reader.Offset();
            const std::optional<std::string> line = reader.Next();
            if (!line) {
                break;
            }
            const std::optional<TLogEntry> entry = ParseLogLine(*line);
            if (entry && FFolder + "/" + entry->Version == kept) {
                index.Head = at;  // the newest, the one just kept: nothing older is left
                break;
            }
            index.Head = reader.Offset();
            index.Lines -= std::min<std::uint64_t>(index.Lines, 1);
            if (entry && remove(FFolder + "/" + entry->Version) && index.Live > 0) {
                --index.Live;
            }
        }
    }
    // Once most of its lines name versions gone, the log is written afresh without them, and
    // what it says is kept counted again.
    if (index.Lines > 2 * index.Live + SpareLogLines) {
        TLogReader reader(log, index.Head);
        std::string lines;
        TIndex fresh = index;
        fresh.Total = 0;
        fresh.Head = fresh.Lines = fresh.Live = 0;
        while (const std::optional<std::string> line = reader.Next()) {
            const std::optional<TLogEntry> entry = ParseLogLine(*line);
            if (!entry) {
                continue;
            }
            if (const std::optional<std::int64_t> size =
                    RegularFileSize(FFolder + "/" + entry->Version)) {
                lines += LogLine(*entry);
                fresh.Total += *size;
                ++fresh.Lines;
                ++fresh.Live;
            }
        }
        try {
            WriteMapBytes(log, lines);
            index = fresh;
        } catch (const TCannotWriteFile&) {
        }
    }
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
            if (pid <= 0 || Runs(pid)) {
                continue;
            }
            const std::string mark = PathIn(folder, name);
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
    // The numbers the store gave; without its index, every number counts.
    std::uint64_t last = LastSequence;
    try {
        const std::string index =
            ReadMapBytes(FFolder + "/" + IndexName, TReadSource::RegularFiles);
        const std::size_t at = index.find("\nsequence ");
        if (at != std::string::npos) {
            std::uint64_t sequence = 0;
            const char* begin = index.data() + at + 10;
            const auto [end, error] = std::from_chars(begin, index.data() + index.size(), sequence);
            if (error == std::errc() && end != begin) {
                last = sequence;
            }
        }
    } catch (const TCannotReadFile&) {
    }
    std::vector<std::string> versions;
    for (const std::string& name : VersionNames(folder, last)) {
        versions.push_back(PathIn(folder, name));
    }
    return versions;
}

}  // namespace lodeforge
