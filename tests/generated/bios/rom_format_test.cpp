// The ROM's formatted output engine on a synthetic conversion table: the
// ordinary conversions against the host's snprintf, the engine's own rules
// (clamps, centring, padding chunks, prefixes under zero fill, the pieces
// for characters, counts, caret text and letters not in the table) as
// explicit rows.
#include "bios_machine.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Tamarind::test {
namespace {

constexpr uint32_t kOut = 0x80170000u;   // the output routine (a native stand-in)
constexpr uint32_t kArgs = 0x80180000u;  // the argument words
constexpr uint32_t kFmt = 0x80181000u;
constexpr uint32_t kStrings = 0x80182000u;

// Where the synthetic ROM keeps its texts.
constexpr uint32_t kLower = 0x9E00, kUpper = 0x9E20, kPrefixX = 0x9E40, kPrefixUX = 0x9E44, kPrefixO = 0x9E48;

class RomFormat : public BiosMachine {
protected:
    void SetUp() override {
        BiosMachine::SetUp();
        rom_text(kLower, "0123456789abcdef");
        rom_text(kUpper, "0123456789ABCDEF");
        rom_text(kPrefixX, "x0");  // kept reversed: "0x" in front of the number
        rom_text(kPrefixUX, "X0");
        rom_text(kPrefixO, "0");
        rom_text(0x9F00, "%!");
        rom_text(0x9EF8, "(nil)");
        for (uint32_t i = 0; i < 52; ++i) bios_rom[0x1E278 + i] = ' ';
        // The 13 case targets: 0 integers, 1 string, 2 caret string, 3 '%',
        // 4 count, 5 8-byte skip, 7 character argument, 8 format
        // character, 12 ordinal integers; the rest integers too.
        const uint32_t cases[13] = {0xBFC08C9Cu, 0xBFC08FD4u, 0xBFC09028u, 0xBFC08F64u, 0xBFC08F4Cu,
                                    0xBFC08F38u, 0xBFC08C9Cu, 0xBFC08F80u, 0xBFC08F80u, 0xBFC08C9Cu,
                                    0xBFC08C9Cu, 0xBFC08C9Cu, 0xBFC08C9Cu};
        for (uint32_t i = 0; i < 13; ++i) rom_word(0x1E244 + 4 * i, cases[i]);
        struct Entry {
            uint32_t letter, base, digits, is_signed, prefix, kind;
        } entries[] = {
            {'d', 10, kLower, 1, 0, 0},        {'i', 10, kLower, 1, 0, 0},          {'u', 10, kLower, 0, 0, 0},
            {'o', 8, kLower, 0, kPrefixO, 0},  {'x', 16, kLower, 0, kPrefixX, 0},   {'X', 16, kUpper, 0, kPrefixUX, 0},
            {'p', 16, kLower, 0, kPrefixX, 0}, {'b', 2, kLower, 0, 0, 0},           {'c', 0, 0, 0, 0, 7},
            {'s', 0, 0, 0, 0, 1},              {'S', 0, 0, 0, 0, 2},                {'%', 0, 0, 0, 0, 3},
            {'n', 0, 0, 0, 0, 4},              {'L', 0, 0, 0, 0, 5},                {'N', 10, kLower, 1, 0, 12},
            {'C', 0, 0, 0, 0, 8},              {'e', 0, 0, 0, 0, 13},
        };
        uint32_t n = 0;
        for (const Entry& e : entries) {
            const uint32_t at = 0x1E2B0 + 24 * n++;
            rom_word(at, e.letter);
            rom_word(at + 4, e.base);
            rom_word(at + 8, e.digits ? 0xBFC00000u | e.digits : 0);
            rom_word(at + 12, e.is_signed);
            rom_word(at + 16, e.prefix ? 0xBFC00000u | e.prefix : 0);
            rom_word(at + 20, e.kind);
        }
        for (; n < 22; ++n) rom_word(0x1E2B0 + 24 * n, 0xFFFF0000u);  // letters nothing matches
        stub(kOut, [this](CPUState& c) {
            const uint32_t a = c.gpr[PSX_REG_A0], len = c.gpr[PSX_REG_A1];
            EXPECT_EQ(c.gpr[PSX_REG_A2], 0x5EEDu);  // the user argument
            calls_.push_back(len);
            for (uint32_t i = 0; i < len; ++i) out_.push_back(static_cast<char>(guest_byte(a + i)));
        });
    }
    void rom_word(uint32_t offset, uint32_t v) { std::memcpy(bios_rom + offset, &v, 4); }
    void rom_text(uint32_t offset, const char* t) { std::memcpy(bios_rom + offset, t, std::strlen(t) + 1); }
    uint8_t guest_byte(uint32_t a) const {
        return (a & 0x1FFFFFFFu) >= 0x1FC00000u ? bios_rom[a & 0x7FFFFu] : ram[off(a)];
    }
    // Runs the engine: returns its result; the text is in out_.
    int32_t format(const std::string& fmt, const std::vector<uint32_t>& args) {
        std::memcpy(ram + off(kFmt), fmt.c_str(), fmt.size() + 1);
        for (size_t i = 0; i < args.size(); ++i) set_word(kArgs + 4 * static_cast<uint32_t>(i), args[i]);
        out_.clear();
        calls_.clear();
        return static_cast<int32_t>(call_routine(0x1FC088F0u, kOut, 0x5EEDu, kFmt, kArgs));
    }
    uint32_t guest_string(const std::string& s) {
        const uint32_t at = kStrings + next_string_;
        std::memcpy(ram + off(at), s.c_str(), s.size() + 1);
        next_string_ += static_cast<uint32_t>(s.size()) + 1;
        return at;
    }

    std::string out_;
    std::vector<uint32_t> calls_;
    uint32_t next_string_ = 0;
};

TEST_F(RomFormat, OrdinaryConversionsMatchTheHostSnprintf) {
    const char* flag_sets[] = {"", "-", "+", " ", "0", "#", "-+", "+ ", "-#"};
    const char* widths[] = {"", "1", "6", "12"};
    const char* precisions[] = {"", ".1", ".4"};
    const int32_t values[] = {0, 1, -1, 42, -42, 123456, 0x7FFFFFFF, INT32_MIN, 255, 8};
    char host[256];
    int checked = 0;
    for (const char* flags : flag_sets)
        for (const char* width : widths)
            for (const char* precision : precisions)
                for (char conv : {'d', 'i', 'u', 'x', 'X', 'o'})
                    for (int32_t v : values) {
                        const bool zero = std::strchr(flags, '0') != nullptr, alt = std::strchr(flags, '#') != nullptr;
                        // The engine's own rules: zero fill raises the precision,
                        // a zero value keeps at least one digit and its '#' prefix.
                        if (zero && *precision) continue;
                        if (zero && alt) continue;
                        if (v == 0 && (alt || std::strcmp(precision, ".0") == 0)) continue;
                        if (alt && (conv == 'd' || conv == 'i' || conv == 'u')) continue;
                        const std::string fmt = std::string("<%") + flags + width + precision + conv + ">";
                        std::snprintf(host, sizeof host, fmt.c_str(), v);
                        SCOPED_TRACE(fmt + " " + std::to_string(v));
                        EXPECT_EQ(format(fmt, {static_cast<uint32_t>(v)}), static_cast<int32_t>(std::strlen(host)));
                        EXPECT_EQ(out_, host);
                        ++checked;
                    }
    EXPECT_GT(checked, 3000);
    // Strings and characters.
    const uint32_t hello = guest_string("hello");
    for (const char* f : {"%s", "%8s", "%-8s|", "%.2s", "%8.3s", "%.0s", "%%", "a%%b", ""}) {
        SCOPED_TRACE(f);
        std::snprintf(host, sizeof host, f, "hello");
        EXPECT_EQ(format(f, {hello}), static_cast<int32_t>(std::strlen(host)));
        EXPECT_EQ(out_, host);
    }
    for (const char* f : {"[%c]", "%4c", "%-3c|"}) {
        SCOPED_TRACE(f);
        std::snprintf(host, sizeof host, f, 'Q');
        EXPECT_EQ(format(f, {'Q'}), static_cast<int32_t>(std::strlen(host)));
        EXPECT_EQ(out_, host);
    }
}

TEST_F(RomFormat, EngineRulesAsRows) {
    struct Row {
        const char* fmt;
        std::vector<uint32_t> args;
        std::string text;
        int32_t result;
    } rows[] = {
        {"no percent", {}, "no percent", 10},
        {"ab%", {}, "ab%", -1},                               // one byte of the ROM text, then -1
        {"%-=5d|", {7}, "  7  |", 6},                         // '=' wins over '-'
        {"%=10d|", {123}, "   123    |", 11},                 // floor(pad / 2) before
        {"%*d", {0xFFFFFFFDu, 5}, "5  ", 3},                  // a negative '*' width left-justifies
        {"%.*d", {0xFFFFFFFBu, 7}, "00007", 5},               // a negative '*' precision is its magnitude
        {"%05d", {0xFFFFFFD6u}, "-0042", 5},
        {"%+d % d %+ d", {42, 42, 42}, "+42  42 +42", 11},
        {"%08.3d", {42}, "00000042", 8},                      // zero fill raises the precision
        {"%#08x", {0x2A}, "0x0000002a", 10},                  // the prefix grows the field
        {"%#o", {0}, "0", 1},                                 // 0 in base 8: no prefix
        {"%#x", {0}, "0x0", 3},                               // 0 in base 16 keeps it
        {"%#.3o", {8}, "010", 3},                             // a prefix equal to the first digit is left out
        {"%p", {0x1234}, "  0x1234", 8},                      // 'p' forces width 8 and '#'
        {"%b", {5}, "101", 3},
        {"%ld", {9}, "9", 1},                                 // one 'l' is skipped
        {"%.3c", {0x41}, "AAA", 3},                           // the character repeated precision times
        {"%4.0c|", {0x41}, "    |", 5},
        {"%Cz!", {}, "z!", 2},                                // the format character after the letter
        {"%.2Cy", {}, "yy", 2},
        {"%S", {0}, "A^A^_^A", 7},                            // caret notation (the string is set below)
        {"%.2s", {0}, "(n", 2},                               // a null string reads the ROM's text
        {"ab%nc", {kArgs + 0x100}, "abc", 3},                 // the count so far, no output
        {"%e", {}, "", 0},                                    // a kind above 12: the (empty) previous field
    };
    const uint32_t caret = guest_string("\x41\x01\x7F\xC1");
    for (Row& r : rows) {
        SCOPED_TRACE(r.fmt);
        if (std::string(r.fmt) == "%S") r.args = {caret};
        EXPECT_EQ(format(r.fmt, r.args), r.result);
        EXPECT_EQ(out_, r.text);
    }
    EXPECT_EQ(word(kArgs + 0x100), 2u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomFormat, ClampsPaddingChunksAndOrdinals) {
    // A width of 200 is 90; padding goes out 52 at a time.
    EXPECT_EQ(format("%200d", {1}), 90);
    EXPECT_EQ(out_, std::string(89, ' ') + "1");
    EXPECT_EQ(calls_, (std::vector<uint32_t>{52, 37, 1}));
    EXPECT_EQ(format("%-60d|", {1}), 61);
    EXPECT_EQ(calls_, (std::vector<uint32_t>{1, 52, 7, 1}));
    // A precision of 100 is 60.
    EXPECT_EQ(format("%.100d", {3}), 60);
    EXPECT_EQ(out_, std::string(59, '0') + "3");
    // Ordinal suffixes; the precision counts them.
    const std::pair<uint32_t, const char*> ordinals[] = {{1, "1st"},   {2, "2nd"},     {3, "3rd"},  {4, "4th"},
                                                         {11, "11th"}, {12, "12th"},   {13, "13th"}, {21, "21st"},
                                                         {111, "111th"}, {112, "112th"}, {0, "0th"}, {0xFFFFFFFEu, "-2nd"}};
    for (const auto& [v, text] : ordinals) {
        EXPECT_EQ(format("%N", {v}), static_cast<int32_t>(std::strlen(text)));
        EXPECT_EQ(out_, text);
    }
    format("%.4N", {5});
    EXPECT_EQ(out_, "05th");
}

TEST_F(RomFormat, PiecesThatReuseThePreviousField) {
    // A letter not in the table hands over two bytes of the ROM text and
    // then the field output writes the previous field again.
    EXPECT_EQ(format("%d%q", {7}), 4);
    EXPECT_EQ(out_, "7%!7");
    // The 8-byte piece writes the previous field's length from the last
    // literal text's start.
    EXPECT_EQ(format("%3dxyz%L", {5, 0, 0, 0}), 7);
    EXPECT_EQ(out_, "  5xyzx");
    // The first conversion of a call: no previous field, only padding.
    EXPECT_EQ(format("%4L|", {0, 0}), 5);
    EXPECT_EQ(out_, "    |");
    // A letter 0 after flags: one byte, and the scan ends.
    EXPECT_EQ(format(std::string("%-"), {}), 1);
    EXPECT_EQ(out_, "%");
}

}  // namespace
}  // namespace Tamarind::test
