#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>

namespace lodeforge {

// Replaces the file at `path` with `bytes`, or throws std::runtime_error with the message
// "Cannot create file "<full path>". <reason>" and leaves the old file as it was.
//
// The bytes go to a temporary file beside the old one, which replaces it only once every byte
// is written. Where the folder takes no new files but the file itself is writable, the file is
// written in place instead; if that write fails, the old bytes are written back.
//
// `beforeReplace`, when given, is called with the full path and the old bytes of an existing
// regular file just before they are replaced (once every new byte is ready to take their
// place), so they can be kept.
using TBeforeReplace = std::function<void(const QString& path, const QByteArray& oldBytes)>;
void SaveMapFile(const QString& path, const std::string& bytes,
                 const TBeforeReplace& beforeReplace = {});

}  // namespace lodeforge
