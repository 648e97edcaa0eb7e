#include <gtest/gtest.h>

#include "mapformat/TitleText.h"

namespace lodeforge {
namespace {

// Bytes 0x80 to 0x9F as the WHATWG Encoding Standard's windows-1252 index has them; the five
// bytes it leaves unassigned are the C1 controls of the same code.
constexpr std::u16string_view Standard =
    u"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ";

TEST(TitleText, Bytes0x80To0x9FAreWindows1252sCharacters) {
    ASSERT_EQ(Standard.size(), 32u);
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        EXPECT_EQ(int{TitleCharacter(static_cast<unsigned char>(byte))}, int{Standard[byte - 0x80]})
            << std::hex << byte;
    }
}

TEST(TitleText, OtherBytesAreTheCharactersOfTheSameCode) {
    for (int byte : {0x00, 0x20, 0x41, 0x7E, 0x7F, 0xA0, 0xE9, 0xFF}) {
        EXPECT_EQ(int{TitleCharacter(static_cast<unsigned char>(byte))}, byte) << byte;
    }
}

TEST(TitleText, EveryByteComesBackAsItWas) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const std::u16string text = TitleText(all);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(TitleBytes(text), all);
}

TEST(TitleText, TypographicCharactersHaveTheirBytes) {
    EXPECT_EQ(TitleBytes(u"Ren’s €5 … “Cave” – — ™"), std::string("Ren\x92s \x80"
                                                                  "5 \x85 \x93"
                                                                  "Cave\x94 \x96 \x97 \x99"));
}

TEST(TitleText, WhatWindows1252CannotHoldHasNoBytes) {
    // C1 controls whose bytes stand for other characters, letters beyond Latin-1, a lone half
    // of a surrogate pair.
    for (char16_t c : {u'\u0080', u'\u0085', u'\u0092', u'\u0100', u'\u03A9', u'\u65E5',
                       char16_t{0xD83D}, u'\uFFFD'}) {
        EXPECT_FALSE(TitleByte(c).has_value()) << int{c};
        EXPECT_FALSE(IsTitleCharacter(c)) << int{c};
        EXPECT_EQ(TitleBytes(std::u16string(u"Cave ") + c), std::nullopt) << int{c};
    }
}

TEST(TitleText, NulHasAByteButIsNoTitleCharacter) {
    EXPECT_EQ(TitleByte(u'\0'), std::optional<unsigned char>(0));
    EXPECT_FALSE(IsTitleCharacter(u'\0'));
    EXPECT_TRUE(IsTitleCharacter(u'\u0081'));
    EXPECT_TRUE(IsTitleCharacter(u'€'));
}

}  // namespace
}  // namespace lodeforge
