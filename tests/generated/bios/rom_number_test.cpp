// The ROM's number conversion against the host's strtol for ordinary text,
// its own letter values, end position and overflow rule as explicit rows;
// the guarded memory routines, random numbers, the callback scan, the
// binary search and the jump buffer.
#include "bios_machine.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace Tamarind::test {
namespace {

constexpr uint32_t kText = 0x80120000u, kEnd = 0x80121000u, kErr = 0x7000u;

class RomNumber : public BiosMachine {
protected:
    void SetUp() override {
        BiosMachine::SetUp();
        set_word(0x4B88, kErr);
    }
    void put(uint32_t at, const std::string& s) { std::memcpy(ram + off(at), s.c_str(), s.size() + 1); }
    uint32_t strtol(const std::string& s, uint32_t base, uint32_t end_word = kEnd) {
        put(kText, s);
        set_word(kEnd, 0xDEADBEEFu);
        set_word(0x4C74, 0);
        set_word(kErr, 0);
        return call_routine(0x1FC086E8u, kText, end_word, base);
    }
};

TEST_F(RomNumber, OrdinaryTextMatchesTheHostStrtol) {
    const std::vector<std::string> texts = {"0",      "7",     "123",  "  42",   "-42",  "+17 rest", "\t\n 9;",
                                            "0777",   "010",   "101",  "-0",     "99;",  "2147483646", "-2147483646",
                                            "000012", "12 34", "1234567"};
    for (const std::string& t : texts) {
        for (uint32_t base : {0u, 2u, 8u, 10u, 16u}) {
            SCOPED_TRACE(t + " base " + std::to_string(base));
            char* host_end = nullptr;
            errno = 0;
            const long host = std::strtol(t.c_str(), &host_end, static_cast<int>(base));
            if (host_end == t.c_str()) continue;  // no digits: the end rules differ
            if (host >= 0x7FFFFFFF || host <= -0x7FFFFFFF) continue;  // the guest's overflow rows
            const uint32_t v = strtol(t, base);
            EXPECT_EQ(static_cast<int32_t>(v), host);
            // The guest's end is one past the byte that stopped the scan.
            EXPECT_EQ(word(kEnd), kText + static_cast<uint32_t>(host_end - t.c_str()) + 1u);
            EXPECT_EQ(word(0x4C74), 0u);
        }
    }
}

TEST_F(RomNumber, GuestRowsOfLetterValuesEndsAndErrors) {
    struct Row {
        const char* text;
        uint32_t base, value, end_offset, error;
    } rows[] = {
        {"123", 10, 123, 4, 0},                // past the terminator
        {"  -42x", 10, 0xFFFFFFD6u, 6, 0},     // 'x' is a letter worth 13
        {"0x1f", 0, 11, 5, 0},                 // 'f' is worth 0x66 - 107 = -5: 16 - 5
        {"0xa", 0, 0x7FFFFFFFu, 3, 34},        // 'a' is -10: wraps, overflow
        {"010", 0, 8, 4, 0},                   // octal prefix
        {"zz", 16, 255, 3, 0},                 // 'z' is 15
        {"ZZ", 16, 255, 3, 0},
        {"2147483647", 10, 0x7FFFFFFFu, 10, 34},  // exactly the limit is an overflow
        {"-2147483648", 10, 0x80000000u, 11, 34},
        {"+-5", 10, 0, 2, 0},                  // a second sign ends the scan
        {"1 2", 10, 1, 2, 0},                  // a space after a digit ends it
        {"  ", 10, 0, 3, 0},                   // no digits: past the terminator
        {"k", 36, 0, 2, 0},                    // 'k' is worth 0
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(strtol(r.text, r.base), r.value);
        EXPECT_EQ(word(kEnd), kText + r.end_offset);
        EXPECT_EQ(word(0x4C74), r.error);
        EXPECT_EQ(word(kErr), r.error);
    }
    for (uint32_t bad : {1u, 37u, 0xFFFFFFFFu}) {
        EXPECT_EQ(strtol("12", bad), 0u);
        EXPECT_EQ(word(0x4C74), 22u);
        EXPECT_EQ(word(kErr), 22u);
        EXPECT_EQ(word(kEnd), 0xDEADBEEFu);  // the end word is left alone
    }
    EXPECT_EQ(strtol("z", 36), 15u);  // base 36 is accepted
    EXPECT_EQ(strtol("77", 10, 0), 77u);  // no end word
    // The decimal front ends.
    put(kText, "-31 ");
    EXPECT_EQ(call_routine(0x1FC05C0Cu, kText), 0xFFFFFFE1u);
    EXPECT_EQ(call_routine(0x1FC05ED4u, kText, kEnd), kText + 4);
    EXPECT_EQ(word(kEnd), 0xFFFFFFE1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomNumber, AbsoluteValueAndRandomNumbers) {
    EXPECT_EQ(call_routine(0x1FC05EC4u, 0xFFFFFFFBu), 5u);
    EXPECT_EQ(call_routine(0x1FC05EC4u, 0x80000000u), 0x80000000u);
    EXPECT_EQ(call_routine(0x1FC05EC4u, 7), 7u);
    call_routine(0x1FC06110u, 1);
    EXPECT_EQ(call_routine(0x1FC060E4u), 0x41C6u);
    EXPECT_EQ(word(0x8548), 0x41C64E6Du + 0x3039u);
    uint32_t x = word(0x8548);
    for (int i = 0; i < 5; ++i) {
        x = x * 0x41C64E6Du + 0x3039u;
        EXPECT_EQ(call_routine(0x1FC060E4u), (x >> 16) & 0x7FFFu);
    }
}

TEST_F(RomNumber, GuardedBlockRoutines) {
    constexpr uint32_t kSrc = 0x80130000u, kDst = 0x80131000u;
    put(kSrc, "abcdef");
    put(kDst, "......");
    // The block moves from the first argument to the second.
    EXPECT_EQ(call_routine(0x1FC0604Cu, kSrc, kDst, 3), kSrc);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ram + off(kDst))), "abc...");
    EXPECT_EQ(call_routine(0x1FC0604Cu, kSrc, kDst, 0xFFFFFFFFu), kSrc);  // negative: nothing
    EXPECT_EQ(call_routine(0x1FC0604Cu, 0, kDst, 3), 0u);
    EXPECT_EQ(call_routine(0x1FC06084u, kDst, 2), kDst);
    EXPECT_EQ(byte(kDst), 0u);
    EXPECT_EQ(byte(kDst + 2), 'c');
    EXPECT_EQ(call_routine(0x1FC06084u, kDst + 2, 0), 0u);
    EXPECT_EQ(byte(kDst + 2), 'c');
    EXPECT_EQ(call_routine(0x1FC06084u, 0, 4), 0u);
    EXPECT_EQ(call_routine(0x1FC060C4u, kSrc, kDst + 2, 1), 0xFFFFFFFFu);  // 'a' < 'c'
    EXPECT_EQ(call_routine(0x1FC060C4u, 0, kDst, 1), 0u);
    EXPECT_EQ(call_routine(0x1FC060C4u, kSrc, 0, 1), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomNumber, CallbackScanAndBinarySearch) {
    constexpr uint32_t kRoutine = 0x80140000u;
    std::vector<uint32_t> counts;
    uint32_t stop_at = 1;
    stub(kRoutine, [&](CPUState& c) {
        counts.push_back(c.gpr[PSX_REG_A2]);
        EXPECT_EQ(c.gpr[PSX_REG_A0], 0x11u);
        EXPECT_EQ(c.gpr[PSX_REG_A1], 0x22u);
        c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A2] == stop_at ? 0 : 1;
    });
    // The fifth argument is the word at the caller's sp+16.
    set_word(ctx.gpr[PSX_REG_SP] + 16, kRoutine);
    EXPECT_EQ(call_routine(0x1FC0611Cu, 0x11, 0x22, 3), 0x22u);
    EXPECT_EQ(counts, (std::vector<uint32_t>{2, 1}));
    counts.clear();
    stop_at = 99;
    EXPECT_EQ(call_routine(0x1FC0611Cu, 0x11, 0x22, 3), 0u);
    EXPECT_EQ(counts, (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(call_routine(0x1FC0611Cu, 0x11, 0x22, 0), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A1], 0u);

    // Binary search: elements of 4 bytes; the compare gets (element, key).
    constexpr uint32_t kBase = 0x80150000u, kCompare = 0x80140100u;
    std::vector<uint32_t> probes;
    std::vector<int32_t> answers;
    stub(kCompare, [&](CPUState& c) {
        probes.push_back((c.gpr[PSX_REG_A0] - kBase) / 4);
        EXPECT_EQ(c.gpr[PSX_REG_A1], 0x55u);
        c.gpr[PSX_REG_V0] = static_cast<uint32_t>(answers[probes.size() - 1]);
    });
    set_word(ctx.gpr[PSX_REG_SP] + 16, kCompare);
    answers = {1, 0};
    EXPECT_EQ(call_routine(0x1FC06180u, 0x55, kBase, 3, 4), kBase);  // lo is not added to the probe
    EXPECT_EQ(probes, (std::vector<uint32_t>{1, 0}));
    probes.clear();
    answers = {-1};
    EXPECT_EQ(call_routine(0x1FC06180u, 0x55, kBase, 3, 4), 0u);
    EXPECT_EQ(probes, (std::vector<uint32_t>{1}));  // count 0 after the first probe
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomNumber, JumpBufferRestoreReturnsAgainFromTheSave) {
    constexpr uint32_t kBuf = 0x80160000u;
    ctx.gpr[PSX_REG_S0 + 3] = 0x333u;
    ctx.gpr[28] = 0x80088000u;
    ctx.gpr[30] = 0x801FFE00u;
    EXPECT_EQ(call_routine(0x1FC066B0u, kBuf), 0u);
    EXPECT_EQ(word(kBuf), kSentinel);
    EXPECT_EQ(word(kBuf + 4), 0x801FFF00u);
    EXPECT_EQ(word(kBuf + 24), 0x333u);
    // Somewhere else with other registers: the restore comes back to the
    // save's return address with v0 = a1.
    ctx.gpr[PSX_REG_S0 + 3] = 0;
    ctx.gpr[30] = 0;
    EXPECT_EQ(call_routine(0x1FC066ECu, kBuf, 7), 7u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S0 + 3], 0x333u);
    EXPECT_EQ(ctx.gpr[30], 0x801FFE00u);
}

}  // namespace
}  // namespace Tamarind::test
