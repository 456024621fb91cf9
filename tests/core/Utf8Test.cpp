/*
 * Checks the walk over UTF-8 text, in which nextCharacter() returns one code point and moves the
 * position on, and characters() gathers the results up to the end. Well-formed text must give its
 * code points, malformed text U+FFFD for each bad byte.
 */
#include <quendral/map/Utf8.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quendral {
namespace {

/// The characters of `text` one after another, as the walk by nextCharacter() finds them.
std::u32string characters(std::string_view text) {
    std::u32string result;
    // The loop has no step of its own: it ends only because nextCharacter() advances `at`, also on
    // malformed bytes.
    for (std::size_t at = 0; at < text.size();)
        result += nextCharacter(text, at);
    return result;
}

TEST(Utf8Test, ReadsEachCharacterOfWellFormedText) {
    EXPECT_EQ(characters("a\t~"), U"a\t~");
    EXPECT_EQ(characters("vstup_č1 Ωž"), U"vstup_č1 Ωž");
    EXPECT_EQ(characters("€\xEF\xBF\xBF"), U"€\uFFFF");
    EXPECT_EQ(characters("\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"), U"\U0001F600\U0010FFFF");
}

TEST(Utf8Test, AMalformedByteIsOneReplacementCharacter) {
    // A cut-off sequence is not replaced as a whole: E2 82 at the end gives two replacements.
    const struct {
        const char *name;
        std::string_view bytes;
        std::u32string expected;
    } cases[] = {
        {"stray continuation byte", "a\x80z", U"a\uFFFDz"},
        {"lead byte without its continuation", "\xC4z", U"\uFFFDz"},
        {"cut off by the end", "a\xE2\x82", U"a\uFFFD\uFFFD"},
        {"windows-1250 bytes", "v\xFDstup", U"v\uFFFDstup"},
        {"overlong form", "\xC0\xAF\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto &row : cases)
        EXPECT_EQ(characters(row.bytes), row.expected) << row.name;
}

} // namespace
} // namespace quendral
