// Reads arbitrary bytes as a header line and as a number field's text, and checks the editor's
// number reading against a second, independently written reader built on strtoll.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "common/IntegerText.h"
#include "mapformat/MapFile.h"

namespace {

// Setting bit 0x20 folds upper case onto lower, so 'F' (0x46) is tested as 'f' (0x66). Letters
// count only in base 16.
bool IsDigitOf(char c, int base) {
    if (c >= '0' && c <= '9') {
        return true;
    }
    const char lower = static_cast<char>(c | 0x20);
    return base == 16 && lower >= 'a' && lower <= 'f';
}

// Spaces, a sign, an optional hexadecimal prefix, then nothing but digits of that base. The
// digits go to strtoll, which itself tells when they overflow.
std::optional<std::int32_t> ReferenceInteger(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    // At least one character that is not a space remains, so front() below has something to read.
    text.remove_prefix(start);
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // The prefix comes after the sign, so "-$1F" reads as -31. Only one prefix is taken: in
    // "$0x10" the 'x' later fails as a digit.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        base = 16;
        text.remove_prefix(1);
    }
    // A sign or prefix with nothing behind it is no number; strtoll would turn the empty string
    // into 0.
    if (text.empty()) {
        return std::nullopt;
    }
    // strtoll by itself would skip white space, take a second sign and stop quietly at the first
    // bad character, so everything but digits is refused first.
    for (char c : text) {
        if (!IsDigitOf(c, base)) {
            return std::nullopt;
        }
    }
    const std::string digits(text);
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise reject
    // a good number.
    errno = 0;
    const long long magnitude = std::strtoll(digits.c_str(), nullptr, base);
    if (errno == ERANGE) {
        return std::nullopt;
    }
    // The magnitude is never negative here, so negating it cannot overflow. "-2147483648" passes
    // the range test, while "2147483648" and "$FFFFFFFF" are refused rather than wrapped.
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// The number is what follows the first space, or the whole line when there is none: "a 3" gives 3,
// but "12 " leaves empty text and gives none.
std::optional<std::int32_t> ReferenceHeaderNumber(std::string_view line) {
    const std::size_t space = line.find(' ');
    return ReferenceInteger(space == std::string_view::npos ? line : line.substr(space + 1));
}

std::string Shown(std::optional<std::int32_t> value) {
    return value ? std::to_string(*value) : "none";
}

// Two empty results agree; an empty one and a number do not. The abort is what makes the fuzzer
// report the input.
void ExpectSame(const char* what, std::string_view text, std::optional<std::int32_t> editor,
                std::optional<std::int32_t> reference) {
    if (editor == reference) {
        return;
    }
    std::fprintf(stderr, "%s disagrees on \"%.*s\": editor %s, reference %s\n", what,
                 static_cast<int>(text.size()), text.data(), Shown(editor).c_str(),
                 Shown(reference).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ExpectSame("ParseInteger", text, lodeforge::ParseInteger(text), ReferenceInteger(text));
    ExpectSame("ReadHeaderNumber", text, lodeforge::ReadHeaderNumber(text),
               ReferenceHeaderNumber(text));

    // Every 32-bit value written in decimal, and in hexadecimal after each prefix, reads back.
    if (size >= 4) {
        // The first byte ends up highest: 00 00 01 00 gives 256.
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            bits = bits << 8 | data[i];
        }
        const auto value = static_cast<std::int32_t>(bits);
        const std::string decimal = std::to_string(value);
        ExpectSame("decimal round trip", decimal, lodeforge::ParseInteger(decimal), value);
        // Widened so that the lowest value can be negated: -2147483648 is written as "-$80000000".
        const long long wide = value;
        char hex[32];
        for (const char* prefix : {"$", "x", "X", "0x", "0X"}) {
            std::snprintf(hex, sizeof hex, "%s%s%llX", wide < 0 ? "-" : "", prefix,
                          wide < 0 ? -wide : wide);
            ExpectSame("hexadecimal round trip", hex, lodeforge::ParseInteger(hex), value);
        }
    }
    return 0;
}
