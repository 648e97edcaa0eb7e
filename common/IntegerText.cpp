/*
 * Converts between text and whole numbers, refusing input rather than clamping it. ParseInteger
 * moves one index past spaces, sign and prefix in that order, then builds the magnitude from
 * DigitValue; CellCount adds its noun to the text from GroupedDigits.
 */
#include "common/IntegerText.h"

namespace lodeforge {

namespace {

int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    // Letters are 10 or more, so in base 10 they fail here: "1a" needs a hexadecimal prefix.
    return value < base ? value : -1;
}

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    // The magnitude may reach 2^31 for the most negative value; anything past that is out of range.
    constexpr std::int64_t Limit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the magnitude is at most 2^31 before the next
        // multiplication and 64 bits cannot overflow, however long the text.
        if (magnitude > Limit) {
            return std::nullopt;
        }
    }
    if (!negative && magnitude == Limit) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string GroupedDigits(long long value) {
    const std::string digits = std::to_string(value);
    const std::size_t first = digits[0] == '-' ? 1 : 0;
    std::string grouped = digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits remains: "-1234" gets one before the 2.
        // Skipping the first digit keeps "-123456" from becoming "-,123,456".
        if (i > first && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

std::string CellCount(long long count) {
    return GroupedDigits(count) + (count == 1 ? " cell" : " cells");
}

}  // namespace lodeforge
