#include "mapio/WriteMapBytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "mapio/FileNames.h"

namespace lodeforge {

namespace {

// Bytes gathered before a write to the file; in-place writes are not gathered.
constexpr std::size_t BufferBytes = std::size_t{256} * 1024;

// The longest part of the file's name a temporary file's name repeats, so that it stays within
// the file system's 255 bytes a name.
constexpr std::size_t NameInTemporary = 200;

// The marker between the file's name and the writer's process id: ".NAME.lodeforge-PID-XXXXXX".
constexpr std::string_view TemporaryMarker = ".lodeforge-";

// Writes every byte, going on after a signal and a short write. False, errno set, on failure.
bool WriteAll(int file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool WriteAllAt(int file, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(file, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

// Bytes read from a file, in memory that is not cleared first: it is read over at once.
class TFileBytes {
  public:
    explicit TFileBytes(std::size_t capacity) : FData(new char[capacity]), FCapacity(capacity) {}
    char* Data() { return FData.get(); }
    std::size_t Capacity() const { return FCapacity; }
    void SetSize(std::size_t size) { FSize = size; }
    std::string_view View() const { return {FData.get(), FSize}; }

  private:
    std::unique_ptr<char[]> FData;
    std::size_t FCapacity;
    std::size_t FSize = 0;
};

// The whole of an open regular file from its start, at most MaxMapFileBytes; no value when it
// cannot be read or is larger.
std::optional<TFileBytes> ReadWhole(int file) {
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > MaxMapFileBytes) {
        return std::nullopt;
    }
    // Room for one byte more than the file had: a file at the limit that grew is refused.
    TFileBytes bytes(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t filled = 0;
    while (filled < bytes.Capacity()) {
        const ssize_t got = ::pread(file, bytes.Data() + filled, bytes.Capacity() - filled,
                                    static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled > static_cast<std::size_t>(MaxMapFileBytes)) {
        return std::nullopt;
    }
    bytes.SetSize(filled);
    return bytes;
}

// The file a name stands for: symbolic links followed to their target, which may not exist
// yet. A loop of links is left to the system to report.
std::string FollowedLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::vector<char> link(static_cast<std::size_t>(std::max<off_t>(status.st_size, 255)) + 1);
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
            return path;
        }
        std::string target(link.data(), static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : PathIn(FolderOf(path), target);
    }
    return path;
}

std::string TemporaryPrefix(const std::string& target) {
    return "." + LastPartOf(target).substr(0, NameInTemporary) + std::string(TemporaryMarker);
}

// The process id in a name ".NAME.lodeforge-PID-XXXXXX" of `prefix`, or 0.
pid_t WriterOf(const std::string& entry, const std::string& prefix);

}  // namespace

bool IsTemporaryFileOf(const std::string& entry, const std::string& target) {
    return WriterOf(entry, TemporaryPrefix(target)) > 0;
}

namespace {

pid_t WriterOf(const std::string& entry, const std::string& prefix) {
    if (entry.compare(0, prefix.size(), prefix) != 0) {
        return 0;
    }
    const std::string rest = entry.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.size() != dash + 7 ||
        !std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(dash),
                     [](char c) { return c >= '0' && c <= '9'; }) ||
        dash > 9) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
}

// Removes the temporary files that writes to `target` left behind in processes that no
// longer run (killed, or their machine stopped). A process that runs, or whose existence
// cannot be told (another user's), keeps its file.
void RemoveLeftovers(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string prefix = TemporaryPrefix(target);
    DIR* const entries = ::opendir(folder.c_str());
    if (entries == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        const pid_t writer = WriterOf(name, prefix);
        if (writer <= 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) {
            continue;
        }
        const std::string path = PathIn(folder, name);
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            ::unlink(path.c_str());
        }
    }
    ::closedir(entries);
}

// The permissions a new file gets: 0666 less the process's umask, read without changing it.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(0666 & ~std::strtol(line.c_str() + 6, nullptr, 8));
        }
    }
    return 0644;
}

void SyncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        SyncCalls().Fsync(descriptor);
        ::close(descriptor);
    }
}

}  // namespace

TSyncCalls& SyncCalls() {
    static TSyncCalls calls;
    return calls;
}

class TMapFileWriter::TImpl {
  public:
    enum class TMode {
        Temporary,  // into a temporary file renamed over the target
        InPlace,    // over the target's own bytes
        Stream,     // into a device, a pipe or the standard output
    };

    TImpl(const std::string& path, const TBackUpOldFile& backUpOldFile, const std::string& shown)
        : FShown(shown), FKeep(backUpOldFile) {
        if (path == StandardStreamName) {
            std::fflush(stdout);
            FFile = STDOUT_FILENO;
            FOwned = false;
            FMode = TMode::Stream;
            return;
        }
        FTarget = FollowedLinks(path);
        struct stat status {};
        const bool exists = ::stat(FTarget.c_str(), &status) == 0;
        if (!exists && errno != ENOENT) {
            Fail(ReasonOfError(errno));
        }
        if (exists && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
            OpenStream();
            return;
        }
        if (exists && !S_ISREG(status.st_mode)) {
            Fail(KindReason(status.st_mode));
        }
        FExisted = exists;
        RemoveLeftovers(FTarget);
        std::string name = FolderOf(FTarget) + "/" + TemporaryPrefix(FTarget) +
                           std::to_string(::getpid()) + "-XXXXXX";
        FFile = ::mkostemp(name.data(), O_CLOEXEC);
        if (FFile >= 0) {
            FTemporary = name;
            FMode = TMode::Temporary;
            if (::fchmod(FFile, exists ? status.st_mode & 07777 : NewFileMode()) != 0) {
                Fail(ReasonOfError(errno));
            }
            return;
        }
        const int error = errno;
        if (!exists || (error != EACCES && error != EPERM)) {
            Fail(ReasonOfError(error));
        }
        OpenInPlace();
    }

    ~TImpl() { Undo(); }

    bool Write(std::string_view bytes) {
        if (FMode == TMode::InPlace) {
            FTouched = true;
            if (!WriteAllAt(FFile, bytes, FWritten)) {
                FReason = ReasonOfError(errno);
                return false;
            }
            FWritten += static_cast<off_t>(bytes.size());
            return true;
        }
        if (FBuffer.size() + bytes.size() <= BufferBytes) {
            FBuffer += bytes;
            return true;
        }
        if (!Flush() || !WriteAll(FFile, bytes)) {
            FReason = ReasonOfError(errno);
            return false;
        }
        return true;
    }

    void Commit() {
        if (!Flush()) {
            Fail(ReasonOfError(errno));
        }
        switch (FMode) {
            case TMode::Stream:
                if (FOwned && ::close(std::exchange(FFile, -1)) != 0) {
                    Fail(ReasonOfError(errno));
                }
                break;
            case TMode::InPlace:
                if (::ftruncate(FFile, FWritten) != 0 || SyncCalls().Fsync(FFile) != 0) {
                    Fail(ReasonOfError(errno));
                }
                ::close(std::exchange(FFile, -1));
                break;
            case TMode::Temporary:
                // The bytes reach the disk before the name does, and the folder's new entry
                // after it: a power cut leaves the old map or the new one, never a part.
                if (SyncCalls().Fsync(FFile) != 0 || ::close(std::exchange(FFile, -1)) != 0) {
                    Fail(ReasonOfError(errno));
                }
                KeepOldFile();
                if (SyncCalls().Rename(FTemporary.c_str(), FTarget.c_str()) != 0) {
                    Fail(ReasonOfError(errno));
                }
                FTemporary.clear();
                SyncFolder(FolderOf(FTarget));
                break;
        }
        FDone = true;
    }

    [[noreturn]] void Fail() { Fail(FReason); }

    [[noreturn]] void Fail(const std::string& reason) {
        Undo();
        throw TCannotWriteFile(FOwned ? CannotCreateMessage(FShown, reason)
                                      : CannotWriteStandardOutputMessage(reason));
    }

  private:
    // A device or a named pipe, written into. Opened without waiting: a pipe that no program
    // reads from refuses at once (ENXIO) instead of backUp the program waiting for a reader.
    // Once open, the writes may wait as any program's output waits for its reader.
    void OpenStream() {
        FMode = TMode::Stream;
        FFile = ::open(FTarget.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (FFile < 0) {
            Fail(ReasonOfError(errno));
        }
        struct stat status {};
        if (::fstat(FFile, &status) != 0) {
            Fail(ReasonOfError(errno));
        }
        if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode)) {
            Fail(KindReason(status.st_mode));
        }
        const int flags = ::fcntl(FFile, F_GETFL);
        if (flags < 0 || ::fcntl(FFile, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            Fail(ReasonOfError(errno));
        }
    }

    // The folder takes no new files: the file is written over where it is, once its old bytes
    // are read back and kept.
    void OpenInPlace() {
        FMode = TMode::InPlace;
        FFile = ::open(FTarget.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (FFile < 0) {
            Fail(ReasonOfError(errno));
        }
        std::optional<TFileBytes> old = ReadWhole(FFile);
        if (!old) {
            Fail(
                "The folder takes no new files, and the file cannot be written over in place "
                "safely: its old bytes cannot be read back whole");
        }
        FOld = std::move(old);
        Keep(true);
    }

    // Hands the old file to the BackUpOldFile hook. A file that cannot be read whole (it is
    // write-only, or too large to be a map) is not handed on.
    void KeepOldFile() {
        if (!FKeep || !FExisted) {
            return;
        }
        const int old = ::open(FTarget.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (old < 0) {
            return;
        }
        std::optional<TFileBytes> bytes = ReadWhole(old);
        ::close(old);
        if (bytes) {
            FOld = std::move(bytes);
            Keep(false);
        }
    }

    void Keep(bool inPlace) {
        if (!FKeep) {
            return;
        }
        try {
            FKeep(TOldFile{FTarget, FOld->View(), inPlace});
        } catch (const std::exception& error) {
            Fail(std::string("The old map could not be kept: ") + error.what());
        }
    }

    bool Flush() {
        const bool written = WriteAll(FFile, FBuffer);
        FBuffer.clear();
        return written;
    }

    void Undo() {
        if (FDone) {
            return;
        }
        FDone = true;
        if (FMode == TMode::InPlace && FTouched) {
            WriteAllAt(FFile, FOld->View(), 0);
            ::ftruncate(FFile, static_cast<off_t>(FOld->View().size()));
            ::fsync(FFile);
        }
        if (FFile >= 0 && FOwned) {
            ::close(FFile);
        }
        FFile = -1;
        if (!FTemporary.empty()) {
            ::unlink(FTemporary.c_str());
            FTemporary.clear();
        }
    }

    std::string FShown;
    TBackUpOldFile FKeep;
    std::string FTarget;
    std::string FTemporary;
    std::optional<TFileBytes> FOld;  // read in place before the write, or handed to the hook
    std::string FBuffer;
    std::string FReason;
    TMode FMode = TMode::Temporary;
    int FFile = -1;
    bool FOwned = true;
    bool FExisted = false;
    bool FTouched = false;
    bool FDone = false;
    off_t FWritten = 0;
};

TMapFileWriter::TMapFileWriter(const std::string& path, const TBackUpOldFile& backUpOldFile,
                               const std::string& shownName)
    : FImpl(std::make_unique<TImpl>(path, backUpOldFile, shownName)) {}

TMapFileWriter::~TMapFileWriter() = default;

bool TMapFileWriter::Write(std::string_view bytes) {
    return FImpl->Write(bytes);
}

void TMapFileWriter::Commit() {
    FImpl->Commit();
}

void TMapFileWriter::Fail() {
    FImpl->Fail();
}

void WriteMapBytes(const std::string& path, std::string_view bytes,
                   const TBackUpOldFile& backUpOldFile, const std::string& shownName) {
    TMapFileWriter file(path, backUpOldFile, shownName);
    if (!file.Write(bytes)) {
        file.Fail();
    }
    file.Commit();
}

}  // namespace lodeforge
