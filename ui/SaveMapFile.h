#pragma once

#include <QString>
#include <string>

namespace lodeforge {

// Replaces the file at `path` with `bytes`, or throws std::runtime_error with the message
// "Cannot create file "<full path>". <reason>" and leaves the old file as it was.
//
// The bytes go to a temporary file beside the old one, which replaces it only once every byte
// is written. Where the folder takes no new files but the file itself is writable, the file is
// written in place instead; if that write fails, the old bytes are written back.
void SaveMapFile(const QString& path, const std::string& bytes);

}  // namespace lodeforge
