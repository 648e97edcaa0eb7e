#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace lodeforge {

// The largest file either program reads, in bytes: more than any map the editor can take
// (16,777,216 cells and their line ends, with room for a long title), and small enough that
// reading a wrong file (a disk image, /dev/zero) is refused before it fills the memory.
inline constexpr std::int64_t MaxMapFileBytes = std::int64_t{32} * 1024 * 1024;

// A file that cannot be read. The message is whole: "Cannot open file "NAME". REASON", without
// a closing full stop (the editor's error box adds one).
class TCannotReadFile : public std::runtime_error {
  public:
    explicit TCannotReadFile(const std::string& message, std::string reason = {})
        : std::runtime_error(message), FReason(std::move(reason)) {}
    // The REASON part alone, where the reader gave it; else empty.
    const std::string& Reason() const { return FReason; }

  private:
    std::string FReason;
};

// A file that cannot be written: "Cannot create file "NAME". REASON". Nothing was changed.
class TCannotWriteFile : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The name "-" stands for the standard input or output where the map tool takes it.
inline constexpr const char* StandardStreamName = "-";

// The messages, in one place for both programs. `name` is the system's bytes of the file's
// name as the program shows it; `reason` a sentence without its full stop.
std::string CannotOpenMessage(const std::string& name, const std::string& reason);
std::string CannotCreateMessage(const std::string& name, const std::string& reason);
std::string CannotReadStandardInputMessage(const std::string& reason);
std::string CannotWriteStandardOutputMessage(const std::string& reason);

// The system's error number as a sentence about the file: "It is a folder", "No such file or
// directory", "Permission denied".
std::string ReasonOfError(int error);

// Why a file of more than MaxMapFileBytes is not read.
std::string TooLargeReason();

// Why a file of the given st_mode kind (a folder, a pipe, a device...) is not read, or written
// into: "It is a folder", "It is a pipe, not a file".
std::string KindReason(unsigned mode);

}  // namespace lodeforge
