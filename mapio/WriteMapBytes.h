#pragma once

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "mapio/FileMessages.h"

namespace lodeforge {

// An existing regular file about to be replaced, as the BackUpOldFile hook is given it.
struct TOldFile {
    // The file that is replaced, the system's bytes: the target when the name given was a
    // symbolic link.
    const std::string& Path;
    // Its bytes, whole.
    std::string_view Bytes;
    // False: the new bytes are in a finished temporary file that replaces the old one in one
    // step once the hook returns, so the file is old or new whole whatever happens. True: the
    // folder takes no new files and the file is written over in place once the hook returns;
    // until that write ends, the kept copy is the only whole copy of the old map.
    bool InPlace;
};

// Called with the old file before it is replaced, where the old file is a regular file of at
// most MaxMapFileBytes that can be read: the place to keep an earlier version. It returns once
// the copy is safe (written and synced), or throws a std::exception, which stops the write
// before the old file is touched: the write fails with "Cannot create file "NAME". The old map
// could not be kept: WHAT". It is not called for a new file, nor for a device or a pipe.
using TBackUpOldFile = std::function<void(const TOldFile&)>;

// A file written whole or not at all, in pieces (as a PNG comes out of its encoder).
//
// A regular file, or a name that is free, is written through a temporary file beside it named
// ".NAME.lodeforge-PID-XXXXXX", which is synced and then renamed over NAME, so that a failure
// or a kill leaves the old file, or no file, as it was. The temporary file takes the old
// file's permissions (a new file gets the usual ones: 0666 less the umask). A symbolic link
// is followed: its target is replaced and the link stays. Leftovers of that naming beside the
// same NAME whose writing process no longer runs are removed first; nothing else is.
//
// Where the folder takes no new files but the file itself can be written, the file is written
// over in place, unbuffered, and its old bytes are written back when that write fails.
//
// A character device (/dev/null, a terminal) or a named pipe is written into as the shell's
// "cat > NAME" does, never replaced: opened without waiting, so that a pipe no program reads
// from fails at once. A folder, a block device or a socket is refused.
//
// `shownName` names the file in the messages of the TCannotWriteFile thrown on a failure; "-"
// there, and as `path`, stands for the standard output.
class TMapFileWriter {
  public:
    TMapFileWriter(const std::string& path, const TBackUpOldFile& backUpOldFile,
                   const std::string& shownName);
    TMapFileWriter(const std::string& path, const TBackUpOldFile& backUpOldFile = {})
        : TMapFileWriter(path, backUpOldFile, path) {}
    // Takes away what an unfinished write made: the temporary file, or the old bytes back in
    // place.
    ~TMapFileWriter();
    TMapFileWriter(const TMapFileWriter&) = delete;
    TMapFileWriter& operator=(const TMapFileWriter&) = delete;

    // False, with the reason kept for Fail(), when the bytes could not be written.
    bool Write(std::string_view bytes);
    // Makes the written bytes the file's. Throws TCannotWriteFile, and leaves the old file,
    // when they cannot be.
    void Commit();
    // Undoes the write and throws TCannotWriteFile with the reason a Write() returned false
    // for.
    [[noreturn]] void Fail();

    class TImpl;

  private:
    std::unique_ptr<TImpl> FImpl;
};

// Whether `entry`, a name in a file's folder, is the temporary file of a write to that file
// (`target`, its name or path): ".NAME.lodeforge-PID-XXXXXX", which a write cut short (a kill,
// a power cut) leaves behind.
bool IsTemporaryFileOf(const std::string& entry, const std::string& target);

// The calls by which a write reaches the disk: fsync of the file (and of its folder, after the
// rename that puts the new file in place) and that rename. A test puts its own in to see their
// order, and puts these back.
struct TSyncCalls {
    int (*Fsync)(int descriptor) = ::fsync;
    int (*Rename)(const char* from, const char* to) = ::rename;
};
TSyncCalls& SyncCalls();

// Writes `bytes` as the whole file, by TMapFileWriter's rules. Throws TCannotWriteFile.
void WriteMapBytes(const std::string& path, std::string_view bytes,
                   const TBackUpOldFile& backUpOldFile, const std::string& shownName);
inline void WriteMapBytes(const std::string& path, std::string_view bytes,
                          const TBackUpOldFile& backUpOldFile = {}) {
    WriteMapBytes(path, bytes, backUpOldFile, path);
}

}  // namespace lodeforge
