#pragma once

#include <QString>
#include <string>

namespace lodeforge {

// Map text is bytes, one character each, read as Windows-1252 (TitleText), so any title comes
// back as the bytes it was read from.
QString TextOfBytes(const std::string& bytes);

// The title field lets in only characters a map file holds; should another get there some other
// way, the save is refused rather than writing it as "?".
std::string TitleBytesOf(const QString& title);

}  // namespace lodeforge
