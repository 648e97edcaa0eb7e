/*
 * Builds the texts that tell of a file or stream that could not be read or written; nothing here
 * opens a file, throws or keeps state. A reason is made first, from an error number, a file's mode
 * or the size limit, and a message function then sets it behind a fixed opening sentence.
 */
#include "mapio/FileMessages.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstring>

namespace lodeforge {

namespace {

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

}  // namespace

std::string CannotOpenMessage(const std::string& name, const std::string& reason) {
    return "Cannot open file " + Quoted(name) + ". " + reason;
}

std::string CannotCreateMessage(const std::string& name, const std::string& reason) {
    return "Cannot create file " + Quoted(name) + ". " + reason;
}

std::string CannotReadStandardInputMessage(const std::string& reason) {
    return "Cannot read the standard input. " + reason;
}

std::string CannotWriteStandardOutputMessage(const std::string& reason) {
    return "Cannot write the output. " + reason;
}

std::string ReasonOfError(int error) {
    switch (error) {
        case EISDIR:
            return "It is a folder";
        case ENOTDIR:
            return "A part of its path is a file, not a folder";
        case ENXIO:
            return "It is a pipe that no program is reading from";
        case ENAMETOOLONG:
            return "Its name is too long";
        case ELOOP:
            return "Its path goes round in a loop of symbolic links";
        default:
            // Copied into the returned string at once, as a later strerror call may overwrite its
            // buffer.
            return std::strerror(error);
    }
}

// The byte count follows MaxMapFileBytes (33554432), but "32 MiB" is plain text and must be
// changed with it.
std::string TooLargeReason() {
    return "It is larger than 32 MiB (" + std::to_string(MaxMapFileBytes) +
           " bytes): no map the editor can take is that large";
}

// For refused modes only: a regular file's mode would fall through to the last line.
std::string KindReason(unsigned mode) {
    if (S_ISDIR(mode)) {
        return "It is a folder";
    }
    if (S_ISFIFO(mode)) {
        return "It is a pipe, not a file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "It is a device, not a file";
    }
    if (S_ISSOCK(mode)) {
        return "It is a socket, not a file";
    }
    return "It is not a regular file";
}

}  // namespace lodeforge
