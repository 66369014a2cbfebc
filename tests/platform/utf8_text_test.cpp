// UTF-8 letters and paths as UTF-8 text: the one conversion that the texture
// packs, the launcher, the card view, the disc reader, the translations and
// the start-up all use.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/utf8_text.h"

namespace {

using Tamarind::platform::path_utf8;
using Tamarind::platform::utf8_length;
using Tamarind::platform::utf8_path;

TEST(Utf8Length, WellFormedLettersHaveTheirLengthAndAnythingElseIsZero) {
    const struct {
        const char* text;
        size_t length;
    } cases[] = {
        {"a", 1},
        {"\xC3\xA9", 2},                  // é
        {"\xE2\x82\xAC", 3},              // €
        {"\xF0\x9F\x98\x80", 4},          // U+1F600
        {"\xF4\x8F\xBF\xBF", 4},          // U+10FFFF, the last one
        {"\xC0\x80", 0},                  // overlong NUL
        {"\xC1\xBF", 0},                  // overlong
        {"\xE0\x80\x80", 0},              // overlong in three bytes
        {"\xF0\x80\x80\x80", 0},          // overlong in four bytes
        {"\xED\xA0\x80", 0},              // a surrogate
        {"\xF4\x90\x80\x80", 0},          // above U+10FFFF
        {"\xF5\x80\x80\x80", 0},          // no such lead byte
        {"\xE2\x82", 0},                  // cut short
        {"\xC3\x41", 0},                  // not a continuation byte
        {"\x80", 0},                      // a lone continuation byte
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_length(c.text, 0), c.length) << testing::PrintToString(c.text);
    EXPECT_EQ(utf8_length("x\xE2\x82\xAC", 1), 3u) << "measured from the index given";
}

// Every byte crosses both ways unchanged: non-ASCII names, an empty path, and
// bytes that are not UTF-8 (a host file name may hold them; the readers that
// take text from outside check it before they make a path).
TEST(Utf8Path, TextAndPathCarryTheSameBytesBothWays) {
    const std::string texts[] = {
        "",
        "Ruckus (Disc 1).cue",
        "Sp\xC3\xA9" "cial/\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF 1.cue",
        "cards/\xF0\x9F\x98\x80.mcd",
        "bad\xFF\xFE" "bytes/\x80name",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        const std::filesystem::path path = utf8_path(text);
        EXPECT_EQ(path.native(), text);
        EXPECT_EQ(path_utf8(path), text);
        EXPECT_EQ(path.empty(), text.empty());
    }
    const std::filesystem::path joined = utf8_path("Sp\xC3\xA9" "cial") / utf8_path("\xC3\xA9t\xC3\xA9.bin");
    EXPECT_EQ(path_utf8(joined.filename()), "\xC3\xA9t\xC3\xA9.bin");
    EXPECT_EQ(path_utf8(joined.parent_path()), "Sp\xC3\xA9" "cial");
}

}  // namespace
