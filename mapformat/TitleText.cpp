/*
 * Converts titles between bytes and UTF-16 one character at a time, with a single table for the
 * bytes 0x80 to 0x9F. Decoding indexes that table and has a character for every byte; encoding
 * searches it and can fail, and one character without a byte then fails the whole title.
 */
#include "mapformat/TitleText.h"

#include <array>

namespace lodeforge {

namespace {

// Bytes 0x80 to 0x9F.
constexpr std::array<char16_t, 32> HighCharacters{
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

}  // namespace

char16_t TitleCharacter(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return HighCharacters[byte - 0x80];
    }
    return byte;
}

std::optional<unsigned char> TitleByte(char16_t c) {
    // Codes 0x80 to 0x9F are left to the table: U+0081 is in it and gets a byte, U+0080 is not and
    // gets none. U+2019 sits at index 18, which gives 0x92.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<unsigned char>(c);
    }
    for (std::size_t i = 0; i < HighCharacters.size(); ++i) {
        if (HighCharacters[i] == c) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

bool IsTitleCharacter(char16_t c) {
    return c != 0 && TitleByte(c).has_value();
}

std::u16string TitleText(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        text += TitleCharacter(static_cast<unsigned char>(byte));
    }
    return text;
}

std::optional<std::string> TitleBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t c : text) {
        const std::optional<unsigned char> byte = TitleByte(c);
        if (!byte) {
            return std::nullopt;
        }
        bytes += static_cast<char>(*byte);
    }
    return bytes;
}

}  // namespace lodeforge
