#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lodeforge {

// A map file's title line is text in Windows-1252, the Western 8-bit code page, as the WHATWG
// Encoding Standard defines it: bytes 0x00-0x7F and 0xA0-0xFF are the characters of the same
// code, 0x80-0x9F the typographic ones (0x80 "€", 0x85 "…", 0x92 "’", 0x96 "–", ...), and the
// five bytes it assigns nothing to (0x81, 0x8D, 0x8F, 0x90, 0x9D) the control characters of the
// same code. So every byte is one character and every title read comes back as the same bytes.

// The character byte `byte` stands for.
char16_t TitleCharacter(unsigned char byte);

// The byte that stands for `c`, or nothing when Windows-1252 has none for it.
std::optional<unsigned char> TitleByte(char16_t c);

// Whether `c` may go into a title: it has a byte, and it is not NUL, which ends a map file for
// its reader.
bool IsTitleCharacter(char16_t c);

// The text of title bytes, one character a byte.
std::u16string TitleText(std::string_view bytes);

// The bytes of a title's text, or nothing when a character of it has no byte.
std::optional<std::string> TitleBytes(std::u16string_view text);

}  // namespace lodeforge
