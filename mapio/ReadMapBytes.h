#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mapio/FileMessages.h"

namespace lodeforge {

// What a program reads a map from.
enum class TReadSource {
    // Regular files only (the editor): anything else (a pipe, a device, a folder) is refused
    // before it is opened, so that nothing can keep the window waiting.
    RegularFiles,
    // Regular files, pipes and "-" for the standard input (the map tool, in a pipeline).
    FilesAndPipes,
};

// The bytes of a map file, read whole. Throws TCannotReadFile, naming the file as `shownName`,
// when it cannot be opened or read, is of a kind `source` does not take, or holds more than
// MaxMapFileBytes: a regular file's size is judged before anything is read, a pipe's as it is
// read, so that no more than MaxMapFileBytes and a little are ever held.
std::string ReadMapBytes(const std::string& path, TReadSource source, const std::string& shownName);

inline std::string ReadMapBytes(const std::string& path, TReadSource source) {
    return ReadMapBytes(path, source, path);
}

// The beginning of a regular file: at most `most` of its first bytes, and its whole size.
struct TFileStart {
    std::string Bytes;
    std::int64_t Size = 0;
};
// Reads the first `most` bytes of a regular file by ReadMapBytes' rules for regular files: what
// is no regular file is refused before it is opened, one larger than MaxMapFileBytes too.
// Throws TCannotReadFile, naming the file as `shownName`.
TFileStart ReadFileStart(const std::string& path, std::size_t most, const std::string& shownName);

}  // namespace lodeforge
