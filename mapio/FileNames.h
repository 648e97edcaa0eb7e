#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace lodeforge {

// File names are held as the system's bytes (std::string), exactly as the file system and the
// command line give them, and are never taken through a QString and back: a name that is not
// UTF-8 (a Latin-1 "\xE9", a stray "\xFF") would come back as another name.

// A name as the window shows it: the bytes read as UTF-8, bytes that are not UTF-8 shown as
// U+FFFD. For showing only.
QString ShownFileName(const std::string& path);

// The system's bytes of a name given as text, by a file dialog or a drop. Such text holds
// U+FFFD (or a lone surrogate) where the name on disk has bytes that are not UTF-8, and its
// bytes would then name another file: no value for text that holds one and names no existing
// file as it stands.
std::optional<std::string> FileNameOfText(const QString& name);

// Why a name refused by FileNameOfText is not taken.
std::string NotUtf8Reason();

// `path` made absolute against the current folder and cleaned of "." and ".." parts and
// doubled slashes, by its text alone (symbolic links are not looked at).
std::string AbsolutePath(const std::string& path);

// The folder part of a path ("." for a bare name) and its last part.
std::string FolderOf(const std::string& path);
// The path of `name` inside `folder`: the two joined by one "/".
std::string PathIn(std::string_view folder, std::string_view name);
std::string LastPartOf(const std::string& path);

}  // namespace lodeforge
