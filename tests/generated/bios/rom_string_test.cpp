// The ROM's string and character routines: the ordinary cases against the
// host C library, the routines' own oddities as explicit rows.
#include "bios_machine.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace Tamarind::test {
namespace {

constexpr uint32_t kA = 0x80120000u, kB = 0x80121000u;

class RomString : public BiosMachine {
protected:
    void put(uint32_t at, const std::string& s) { std::memcpy(ram + off(at), s.c_str(), s.size() + 1); }
    std::string get(uint32_t at) const { return std::string(reinterpret_cast<const char*>(ram + off(at))); }
    std::vector<uint8_t> bytes(uint32_t at, uint32_t n) const {
        return std::vector<uint8_t>(ram + off(at), ram + off(at) + n);
    }
    uint32_t rc(uint32_t entry, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0) {
        return call_routine(entry, a0, a1, a2);
    }
    static int sign(int32_t v) { return (v > 0) - (v < 0); }
};

// Ordinary ASCII strings: the routines agree with the host library.
const std::vector<std::string> kWords = {"",      "a",    "abc", "abd",   "ab",     "hello world", "x,y;z",
                                         "  pad", "Zz09", "aaa", "cdrom", "BOOT=1", "abcab"};

TEST_F(RomString, OrdinaryCasesMatchTheHostLibrary) {
    for (const std::string& a : kWords) {
        put(kA, a);
        EXPECT_EQ(rc(0x1FC059CCu, kA), a.size()) << a;
        for (const std::string& b : kWords) {
            SCOPED_TRACE(a + " | " + b);
            put(kA, a);
            put(kB, b);
            EXPECT_EQ(sign(static_cast<int32_t>(rc(0x1FC05A44u, kA, kB))), sign(std::strcmp(a.c_str(), b.c_str())));
            for (uint32_t n : {0u, 1u, 2u, 5u})
                EXPECT_EQ(sign(static_cast<int32_t>(rc(0x1FC05A68u, kA, kB, n))),
                          sign(std::strncmp(a.c_str(), b.c_str(), n)));
            const char* found = std::strstr(a.c_str(), b.c_str());
            EXPECT_EQ(rc(0x1FC05AA4u, kA, kB), found && !a.empty() ? kA + static_cast<uint32_t>(found - a.c_str()) : 0u);
            const char* brk = std::strpbrk(a.c_str(), b.c_str());
            EXPECT_EQ(rc(0x1FC05F08u, kA, kB), brk ? kA + static_cast<uint32_t>(brk - a.c_str()) : 0u);
            // Append and copy.
            char host[64];
            std::strcpy(host, a.c_str());
            std::strcat(host, b.c_str());
            EXPECT_EQ(rc(0x1FC058C8u, kA, kB), kA);
            EXPECT_EQ(get(kA), host);
            put(kA, a);
            std::strcpy(host, a.c_str());
            std::strncat(host, b.c_str(), 3);
            EXPECT_EQ(rc(0x1FC059F4u, kA, kB, 3), kA);
            EXPECT_EQ(get(kA), host);
            EXPECT_EQ(rc(0x1FC0590Cu, kA, kB), kA);
            EXPECT_EQ(get(kA), b);
            EXPECT_EQ(rc(0x1FC06A8Cu, kA, kB), 0u);  // the start-up copy returns 0
            EXPECT_EQ(get(kA), b);
            put(kA, a);
            EXPECT_EQ(rc(0x1FC06AA8u, kA, kB), 0u);
            EXPECT_EQ(get(kA), a + b);
        }
        for (int ch : {'a', 'b', 'z', ','}) {
            put(kA, a);
            const char* f = std::strchr(a.c_str(), ch);
            const char* l = std::strrchr(a.c_str(), ch);
            EXPECT_EQ(rc(0x1FC0596Cu, kA, ch), f ? kA + static_cast<uint32_t>(f - a.c_str()) : 0u) << a;
            EXPECT_EQ(rc(0x1FC0599Cu, kA, ch), l ? kA + static_cast<uint32_t>(l - a.c_str()) : 0u) << a;
            const void* m = std::memchr(a.c_str(), ch, a.size());
            EXPECT_EQ(rc(0x1FC05894u, kA, ch, static_cast<uint32_t>(a.size())),
                      m ? kA + static_cast<uint32_t>(static_cast<const char*>(m) - a.c_str()) : 0u);
        }
    }
    for (uint32_t c = 0; c < 0x100; ++c) {
        EXPECT_EQ(rc(0x1FC05858u, c), static_cast<uint32_t>(std::toupper(static_cast<int>(c)))) << c;
        EXPECT_EQ(rc(0x1FC05878u, c), static_cast<uint32_t>(std::tolower(static_cast<int>(c)))) << c;
        EXPECT_EQ(rc(0x1FC0699Cu, c), std::isspace(static_cast<int>(c)) ? 1u : 0u) << c;
    }
}

// The routines' own behaviour where it is not the library's.
TEST_F(RomString, OdditiesOfTheGuestCode) {
    // Case conversion passes negative values and bytes above 0x7F through.
    EXPECT_EQ(rc(0x1FC05858u, 0xFFFFFF61u), 0xFFFFFF61u);
    EXPECT_EQ(rc(0x1FC05858u, 0x7B), 0x7Bu);
    // Byte search compares the whole a1: 0x141 never matches 0x41.
    put(kA, "A");
    EXPECT_EQ(rc(0x1FC05894u, kA, 0x141, 1), 0u);
    // Searching for the terminator finds nothing.
    put(kA, "abc");
    EXPECT_EQ(rc(0x1FC0596Cu, kA, 0), 0u);
    EXPECT_EQ(rc(0x1FC0599Cu, kA, 0), 0u);
    // Bytes are signed: 0xE9 reads as 0xFFFFFFE9 and sorts below 'a'.
    put(kA, "\xE9");
    EXPECT_EQ(rc(0x1FC0596Cu, kA, 0xE9), 0u);
    EXPECT_EQ(rc(0x1FC0596Cu, kA, 0xFFFFFFE9u), kA);
    put(kB, "a");
    EXPECT_EQ(rc(0x1FC05A44u, kB, kA), 0x78u);  // 0x61 - (-23)
    EXPECT_EQ(static_cast<int32_t>(rc(0x1FC069B8u, kA, kB, 1)), -23 - 0x61);
    // Bounded copy pads with zeros and writes no terminator when the source
    // is as long as the count.
    put(kB, "ab");
    std::memset(ram + off(kA), 0x55, 8);
    EXPECT_EQ(rc(0x1FC05930u, kA, kB, 5), kA);
    EXPECT_EQ(bytes(kA, 6), (std::vector<uint8_t>{'a', 'b', 0, 0, 0, 0x55}));
    std::memset(ram + off(kA), 0x55, 8);
    rc(0x1FC05930u, kA, kB, 2);
    EXPECT_EQ(bytes(kA, 3), (std::vector<uint8_t>{'a', 'b', 0x55}));
    // Bounded append of xyz to ab with count 2.
    put(kA, "ab");
    put(kB, "xyz");
    rc(0x1FC059F4u, kA, kB, 2);
    EXPECT_EQ(get(kA), "abxy");
    // Substring: the empty string is found in abc but not in the empty string.
    put(kA, "abc");
    put(kB, "");
    EXPECT_EQ(rc(0x1FC05AA4u, kA, kB), kA);
    put(kA, "");
    EXPECT_EQ(rc(0x1FC05AA4u, kA, kB), 0u);
    // White space compares the whole register.
    EXPECT_EQ(rc(0x1FC0699Cu, 0x120), 0u);
}

TEST_F(RomString, DigitValuesRunsAndTokens) {
    struct Digit {
        uint32_t c, v, a0;
    } digits[] = {{'7', 7, '7'}, {'c', 12, 'c'}, {'C', 12, 'c'}, {'g', 9999999, 'g'}, {'/', 9999999, '/'}, {'F', 15, 'f'}};
    for (const Digit& d : digits) {
        EXPECT_EQ(rc(0x1FC05E74u, d.c), d.v) << d.c;
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], d.a0) << d.c;
    }
    // The longest run anywhere in the string, not only at its start.
    put(kA, "12ab345c");
    put(kB, "0123456789");
    EXPECT_EQ(rc(0x1FC05F48u, kA, kB), 3u);
    EXPECT_EQ(rc(0x1FC05FA8u, kA, kB), 2u);
    put(kA, "ab,cd");
    put(kB, ",;");
    EXPECT_EQ(rc(0x1FC05F08u, kA, kB), kA + 2);
    // Tokens: the remembered position is the delimiter itself.
    put(kA, "one,two");
    put(kB, ",");
    set_word(0x854C, 0x12345678u);
    EXPECT_EQ(rc(0x1FC06008u, kA, kB), kA);
    EXPECT_EQ(get(kA), "one");
    EXPECT_EQ(word(0x854C), kA + 3);
    EXPECT_EQ(rc(0x1FC06008u, 0, kB), kA + 3);  // an empty token
    EXPECT_EQ(word(0x854C), 0u);
    // The stack is balanced across the tokenizer's call.
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

// A loop resumed through the dispatcher key of its head runs to its end.
TEST_F(RomString, ResumeKeysContinueTheLoops) {
    put(kA, "hello");
    ctx.gpr[PSX_REG_A0] = kA;
    ctx.gpr[PSX_REG_V0] = 2;
    g_psx_last_fn_entry = 0x1FC06008u;
    Outcome o = call(0x1FC059D0u);  // the length loop's head with two bytes counted
    ASSERT_TRUE(o.returned);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 5u);
    EXPECT_EQ(g_psx_last_fn_entry, 0x1FC06008u);  // a resume is no start of the routine
    // The compare loop entered at its second block loops through the entry.
    put(kA, "ab");
    put(kB, "ab");
    ctx.gpr[PSX_REG_A0] = kA + 1;
    ctx.gpr[PSX_REG_A1] = kB;
    ctx.gpr[PSX_REG_V0] = 'a';
    ctx.gpr[PSX_REG_V1] = 'a';
    o = call(0x9FC05A58u);
    ASSERT_TRUE(o.returned);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
}

}  // namespace
}  // namespace Tamarind::test
