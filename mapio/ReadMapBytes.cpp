/*
 * Reads map bytes, whole or only their beginning, and throws TCannotReadFile when a system call
 * fails or a file is refused. Both readers judge a path by stat, open it, judge the open
 * descriptor again by fstat, and then read in a loop, since one read may return less than was
 * asked. A guard object closes what was opened on each way out, a throw included.
 */
#include "mapio/ReadMapBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

namespace lodeforge {

namespace {

// Closes a descriptor it opened when it goes.
class TDescriptor {
  public:
    // `owned` is false for the standard input, which must stay open after the read. The -1 of a
    // failed open may be held too: the destructor passes over it.
    explicit TDescriptor(int descriptor, bool owned) : FDescriptor(descriptor), FOwned(owned) {}
    ~TDescriptor() {
        if (FOwned && FDescriptor >= 0) {
            ::close(FDescriptor);
        }
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return FDescriptor; }

  private:
    int FDescriptor;
    bool FOwned;
};

bool Takes(TReadSource source, mode_t mode) {
    return S_ISREG(mode) || (source == TReadSource::FilesAndPipes && S_ISFIFO(mode));
}

}  // namespace

std::string ReadMapBytes(const std::string& path, TReadSource source,
                         const std::string& shownName) {
    const auto fail = [&](const std::string& reason) {
        return TCannotReadFile(CannotOpenMessage(shownName, reason), reason);
    };
    // With RegularFiles "-" is a name like any other, so the editor looks for a file called that.
    const bool standardInput = source == TReadSource::FilesAndPipes && path == StandardStreamName;
    struct stat status {};
    if (!standardInput) {
        // Judged before opening: opening a pipe for reading waits for a writer, and a device
        // may never end.
        if (::stat(path.c_str(), &status) != 0) {
            throw fail(ReasonOfError(errno));
        }
        if (!Takes(source, status.st_mode)) {
            throw fail(KindReason(status.st_mode));
        }
        if (S_ISREG(status.st_mode) && status.st_size > MaxMapFileBytes) {
            throw fail(TooLargeReason());
        }
    }
    // A regular file is opened without waiting, should a pipe have taken its place meanwhile.
    const int flags = O_RDONLY | O_CLOEXEC | (S_ISREG(status.st_mode) ? O_NONBLOCK : 0);
    const TDescriptor file(standardInput ? STDIN_FILENO : ::open(path.c_str(), flags),
                           !standardInput);
    if (file.Get() < 0) {
        throw fail(ReasonOfError(errno));
    }
    // The path may by now name something other than what stat saw, so kind and size are judged
    // again on what was really opened. For the standard input this is the first look.
    if (::fstat(file.Get(), &status) != 0) {
        throw fail(ReasonOfError(errno));
    }
    // The standard input may be of any kind but a folder, so a terminal is read too; a path must
    // pass Takes.
    if (!(standardInput && !S_ISDIR(status.st_mode)) && !Takes(source, status.st_mode)) {
        throw fail(KindReason(status.st_mode));
    }
    if (S_ISREG(status.st_mode) && status.st_size > MaxMapFileBytes) {
        throw fail(TooLargeReason());
    }
    std::string bytes;
    // A regular file's bytes go into one buffer of its size (and one more, to see its end); a
    // pipe's grow as they come.
    std::size_t size = S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) + 1
                                               : std::size_t{64} * 1024;
    bytes.resize(size);
    std::size_t filled = 0;
    for (;;) {
        // There must be room before each read: asked for 0 bytes, read would return 0, which the
        // loop takes for the end.
        if (filled == bytes.size()) {
            if (bytes.size() > static_cast<std::size_t>(MaxMapFileBytes)) {
                throw fail(TooLargeReason());
            }
            // The buffer doubles from 64 KiB to 32 MiB for a pipe, then grows by a single byte.
            // That byte tells input of exactly MaxMapFileBytes, which is taken, from longer input,
            // which is refused.
            bytes.resize(std::min(bytes.size() * 2, static_cast<std::size_t>(MaxMapFileBytes) + 1));
        }
        const ssize_t got = ::read(file.Get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw fail(ReasonOfError(errno));
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
        if (filled > static_cast<std::size_t>(MaxMapFileBytes)) {
            throw fail(TooLargeReason());
        }
    }
    bytes.resize(filled);
    return bytes;
}

TFileStart ReadFileStart(const std::string& path, std::size_t most, const std::string& shownName) {
    const auto fail = [&](const std::string& reason) {
        return TCannotReadFile(CannotOpenMessage(shownName, reason), reason);
    };
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        throw fail(ReasonOfError(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        throw fail(KindReason(status.st_mode));
    }
    const TDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), true);
    if (file.Get() < 0) {
        throw fail(ReasonOfError(errno));
    }
    if (::fstat(file.Get(), &status) != 0) {
        throw fail(ReasonOfError(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        throw fail(KindReason(status.st_mode));
    }
    if (status.st_size > MaxMapFileBytes) {
        throw fail(TooLargeReason());
    }
    TFileStart start;
    start.Size = status.st_size;
    // With `most` 4096, a file of 100 bytes gets a buffer of 100 and one of 1 MiB a buffer of
    // 4096.
    start.Bytes.resize(std::min(most, static_cast<std::size_t>(status.st_size)));
    std::size_t filled = 0;
    while (filled < start.Bytes.size()) {
        const ssize_t got =
            ::read(file.Get(), start.Bytes.data() + filled, start.Bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw fail(ReasonOfError(errno));
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // A file cut shorter while it was read leaves fewer bytes than planned; Size still holds what
    // fstat gave.
    start.Bytes.resize(filled);
    return start;
}

}  // namespace lodeforge
