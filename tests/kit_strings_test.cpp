// TXSTRING and the code page 437 glyph table.
#include <iconv.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "host/cp437.h"
#include "kit/txstring.h"

namespace platform {
namespace {

TEST(KitStrings, UpcaseOnlyChangesAtoZ) {
    EXPECT_EQ(STUPCASE("print Me 1991 \x81z{"), "PRINT ME 1991 \x81Z{");
    EXPECT_EQ(UPCASE('a'), 'A');
    EXPECT_EQ(UPCASE('`'), '`');
    EXPECT_EQ(UPCASE('{'), '{');
    EXPECT_EQ(STUPCASE(""), "");
}

TEST(KitStrings, Long2StrHasNoBlanks) {
    EXPECT_EQ(LONG2STR(1991), "1991");
    EXPECT_EQ(LONG2STR(0), "0");
    EXPECT_EQ(LONG2STR(-42), "-42");
    // The extremes of a long, against the library's own conversion.
    for (const long value :
         {std::numeric_limits<long>::max(), std::numeric_limits<long>::min(), 10L, -10L}) {
        EXPECT_EQ(LONG2STR(value), std::to_string(value));
    }
}

TEST(KitStrings, DecimalFieldPadsWithBlanksInFront) {
    // Both sides of the short fields' own path (0 to 99 in at most three places) and the
    // general one, against printf's %*ld.
    DecimalField field;
    for (const long value : {0L, 7L, 9L, 10L, 31L, 99L, 100L, 1991L, -1L, -9L, -99L}) {
        for (const int width : {-1, 0, 1, 2, 3, 4, 6}) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%*ld", width < 0 ? 0 : width, value);
            EXPECT_EQ(field.of(value, width), expected) << value << " in " << width;
        }
    }
}

TEST(KitStrings, CenterPutsTheOddBlankOnTheRight) {
    struct Case {
        const char* text;
        int width;
        const char* out;
    };
    for (const Case& c :
         {Case{"1991", 6, " 1991 "}, Case{"199", 6, " 199  "}, Case{"May", 5, " May "},
          Case{"hh:mm:ss te", 13, " hh:mm:ss te "}, Case{"abcdef", 6, "abcdef"},
          Case{"abcdefg", 6, "abcdefg"}, Case{"", 3, "   "}})
        EXPECT_EQ(CENTER(c.text, c.width), c.out) << c.text;
    // A field wider than a string of the kit is cut at its 255 characters.
    EXPECT_EQ(CENTER("ab", 300), std::string(149, ' ') + "ab" + std::string(104, ' '));
}

TEST(KitCp437, GlyphsOfTheControlBytesAndOfZero) {
    EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
    EXPECT_EQ(Cp437ToUnicode(0x01), U'☺');
    EXPECT_EQ(Cp437ToUnicode(0x07), U'•');
    EXPECT_EQ(Cp437ToUnicode(0x18), U'↑');
    EXPECT_EQ(Cp437ToUnicode(0x19), U'↓');
    EXPECT_EQ(Cp437ToUnicode(0x1A), U'→');
    EXPECT_EQ(Cp437ToUnicode(0x1B), U'←');
    EXPECT_EQ(Cp437ToUnicode(0x7F), U'⌂');
    EXPECT_EQ(Cp437ToUnicode('A'), U'A');
    std::string frame;
    for (unsigned char ch : {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE}) AppendCp437Utf8(frame, ch);
    EXPECT_EQ(frame, "╒═╕│╘╛");
}

TEST(KitCp437, UpperHalfAgreesWithTheSystemsCodePage) {
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter on this system";
    for (int ch = 0x80; ch <= 0xFF; ++ch) {
        char in[1] = {static_cast<char>(ch)};
        unsigned char out[4] = {};
        char* inp = in;
        char* outp = reinterpret_cast<char*>(out);
        std::size_t inleft = 1, outleft = 4;
        ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<std::size_t>(-1));
        const char32_t expected = out[0] | (out[1] << 8) | (out[2] << 16) |
                                  (char32_t(out[3]) << 24);
        EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(ch)), expected) << std::hex << ch;
    }
    iconv_close(cd);
}

TEST(KitCp437, Utf8Encoding) {
    std::string out;
    AppendUtf8(out, U'A');
    AppendUtf8(out, U'é');
    AppendUtf8(out, U'═');
    AppendUtf8(out, U'\U0001F600');
    EXPECT_EQ(out, "Aé═\U0001F600");
}

// A host file name shown on the screen: UTF-8 back to code page 437, "?" for what it lacks and
// for bytes that are not UTF-8; every byte of code page 437's upper half comes back as itself.
TEST(KitCp437, HostNamesInCodePage437) {
    struct Case {
        std::string utf8;
        std::string cp437;
    };
    const Case cases[] = {
        {"/tmp/grüße.txt",
         "/tmp/gr\x81\xE1"
         "e.txt"},
        {"€–x", "??x"},  // not in code page 437
        // A stray continuation, a cut sequence, one broken by a byte that cannot continue it:
        // each byte that starts no character is one "?".
        {"\x81\xC3(\xE2\x82\xC0\xAF",
         "??"
         "("
         "????"},
        {"\xED\xA0\x80\xF4\x90\x80\x80",
         "???"
         "????"},            // a surrogate, beyond U+10FFFF
        {"\xC1\xBF", "??"},  // an overlong form
        {"\U0001F600", "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(Utf8ToCp437(c.utf8).view()), c.cp437) << c.utf8;
    std::string upper;
    for (int ch = 0x80; ch <= 0xFF; ++ch) AppendCp437Utf8(upper, static_cast<std::uint8_t>(ch));
    std::string expected;
    for (int ch = 0x80; ch <= 0xFF; ++ch) expected += static_cast<char>(ch);
    EXPECT_EQ(std::string(Utf8ToCp437(upper).view()), expected.substr(0, 128));
    EXPECT_EQ(Utf8ToCp437(std::string(300, 'a')).length(), 255u);
}

}  // namespace
}  // namespace platform
