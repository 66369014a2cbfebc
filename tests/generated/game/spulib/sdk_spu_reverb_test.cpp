// Reverb: the entry points that fill the attribute block, the application
// (mode with its preset and work area, depth, the delay and feedback
// registers of modes 7 and 8, the reverb off around a mode change), the
// register record writer and the work-area test, over the real sound
// processor with the game's preset and work-area tables written by the test.
#include "spu_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kBlock = 0x800DB078u, kRecord = 0x80180000u, kAllocTable = 0x80190000u;
constexpr uint32_t kSetMode = 0x8006F2ACu, kGetMode = 0x8006F350u, kSetDepth = 0x8006F360u;
constexpr uint32_t kSetFeedback = 0x8006F3F8u, kSetDelay = 0x8006F438u, kOn = 0x8006F26Cu, kOff = 0x8006F28Cu;
constexpr uint32_t kApply = 0x80073B38u, kWriteRecord = 0x80074048u, kTest = 0x80074518u, kTestShifted = 0x80074588u;
constexpr uint32_t kSwitch = 0x80075D7Cu, kRefill = 0x80075B30u, kRegWrite = 0x80075A08u;
constexpr uint32_t kMode = 0x8009D534u, kDepthL = 0x8009D538u, kDepthR = 0x8009D53Au, kDelay = 0x8009D53Cu;
constexpr uint32_t kFeedback = 0x8009D540u, kAreaWord = 0x8009D544u, kAreas = 0x8009D990u, kPresets = 0x8009D9E0u;

// Preset m: register i holds m x 0x100 + i; modes 7 and 8 write all.
uint16_t preset_value(uint32_t m, uint32_t i) { return static_cast<uint16_t>(m * 0x100 + i); }

class Reverb : public SpuMachine {
protected:
    void SetUp() override {
        SpuMachine::SetUp();
        set_word(spu::kUnitShift, 3);
        for (uint32_t m = 0; m < 10; ++m) {
            set_word(kAreas + 4 * m, 0xE000 + 0x100 * m);
            set_word(kPresets + 0x44 * m, m == 2 ? 0x00000003u : 0);
            for (uint32_t i = 0; i < 32; ++i) set_half(kPresets + 0x44 * m + 4 + 2 * i, preset_value(m, i));
        }
        // Nothing allocated: the last entry first.
        set_word(0x8009D98Cu, kAllocTable);
        set_word(kAllocTable, 0x40001010u);
        set_word(kAllocTable + 4, 0x7EFF0u);
        for (uint32_t target : {kSwitch, kRefill})
            stub(target, [this, target](CPUState& c) {
                calls.push_back({target, c.gpr[PSX_REG_A0]});
                c.gpr[PSX_REG_V0] = 0;
            });
        // The register writer of the library's other half: the value as it is.
        stub(kRegWrite, [this](CPUState& c) {
            calls.push_back({kRegWrite, c.gpr[PSX_REG_A0]});
            psx_write_half(spu::kRegs + 2 * c.gpr[PSX_REG_A0], static_cast<uint16_t>(c.gpr[PSX_REG_A1]));
        });
        for (uint32_t w : {kMode, kDelay, kFeedback, kAreaWord}) set_word(w, 0);
        set_word(kDepthL, 0);
    }
    uint32_t apply(uint32_t mask, uint32_t mode = 0, int16_t left = 0, int16_t right = 0, uint32_t delay = 0,
                   uint32_t feedback = 0) {
        set_word(kBlock, mask);
        set_word(kBlock + 4, mode);
        set_half(kBlock + 8, static_cast<uint16_t>(left));
        set_half(kBlock + 10, static_cast<uint16_t>(right));
        set_word(kBlock + 12, delay);
        set_word(kBlock + 16, feedback);
        writes.clear();
        calls.clear();
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        const uint32_t v0 = call_routine(kApply, kBlock);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
        return v0;
    }
    // The reverb registers written, as (index, value).
    std::vector<std::pair<uint32_t, uint32_t>> reverb_writes() const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const Access& w : writes_to(0x1C0, 0x200)) out.push_back({(w.address - spu::kRegs - 0x1C0) / 2, w.value});
        return out;
    }
    struct Call {
        uint32_t target, arg;
    };
    std::vector<Call> calls;
};

TEST_F(Reverb, ModeChangeLoadsThePresetWithTheReverbOffAroundIt) {
    set_reg(spu::kControl, 0xC080);
    set_reg(spu::kRevOutL, 0x1234);
    EXPECT_EQ(apply(0, 4, 0x3FFF, 0x3FFF, 50, 50), 0u);
    EXPECT_EQ(word(kMode), 4u);
    EXPECT_EQ(word(kAreaWord), 0xE400u);
    EXPECT_EQ(word(kDelay), 0u);
    EXPECT_EQ(word(kFeedback), 0u);
    EXPECT_EQ(half(kDepthL), 0u) << "the depth fields are not used in a call that loads a mode";
    const std::vector<Access> all = spu_writes();
    ASSERT_GE(all.size(), 36u);
    EXPECT_EQ(all.front(), at(spu::kControl, 0xC000));
    EXPECT_EQ(all[1], at(spu::kRevOutL, 0));
    EXPECT_EQ(all[2], at(spu::kRevOutR, 0));
    const auto regs = reverb_writes();
    ASSERT_EQ(regs.size(), 32u);
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(regs[i], std::make_pair(i, uint32_t{preset_value(4, i)}));
    EXPECT_EQ(all[all.size() - 2], at(0x1A2, 0xE400));
    EXPECT_EQ(all.back(), at(spu::kControl, 0xC080));
    for (const Call& c : calls) EXPECT_NE(c.target, kRefill);
    // The preset's own mask selects; reverb off before stays off.
    set_reg(spu::kControl, 0xC000);
    EXPECT_EQ(apply(1, 2), 0u);
    EXPECT_EQ(reverb_writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, preset_value(2, 0)},
                                                                            {1, preset_value(2, 1)}}));
    EXPECT_EQ(spu_writes().back(), at(0x1A2, 0xE200));
}

TEST_F(Reverb, ModeWithRefillAndRefusals) {
    EXPECT_EQ(apply(1, 0x107), 0u);
    EXPECT_EQ(word(kMode), 7u);
    EXPECT_EQ(word(kDelay), 0x7Fu);
    EXPECT_EQ(word(kFeedback), 0x7Fu);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target, kRefill);
    EXPECT_EQ(calls[0].arg, 7u) << "the work area refilled";
    EXPECT_EQ(calls[1].target, kRegWrite);
    EXPECT_EQ(calls[1].arg, 0xD1u) << "before the work-area start";
    // Mode 12: nothing.
    EXPECT_EQ(apply(1, 12), 0xFFFFFFFFu);
    EXPECT_TRUE(spu_writes().empty());
    EXPECT_EQ(word(kMode), 7u);
    // A block reaching into mode 3's area: refused.
    set_word(kAllocTable, 0x00000100u);
    set_word(kAllocTable + 4, 0x7F000u);
    set_word(kAllocTable + 8, 0x4007F100u);
    EXPECT_EQ(apply(1, 3), 0xFFFFFFFFu);
    EXPECT_TRUE(spu_writes().empty());
    EXPECT_EQ(word(kMode), 7u);
}

TEST_F(Reverb, DelayAndFeedbackOfModesSevenAndEight) {
    set_word(kMode, 7);
    EXPECT_EQ(apply(8, 0, 0, 0, 64), 0u);
    EXPECT_EQ(word(kDelay), 64u);
    // x1 = (64 << 13) / 127 = 4128, x2 = (64 << 12) / 127 = 2064.
    const auto p = [](uint32_t i) { return uint32_t{preset_value(7, i)}; };
    EXPECT_EQ(reverb_writes(), (std::vector<std::pair<uint32_t, uint32_t>>{
                                   {10, (4128 - p(0)) & 0xFFFF},
                                   {11, (2064 - p(1)) & 0xFFFF},
                                   {12, p(13) + 2064},
                                   {16, p(17) + 2064},
                                   {26, p(28) + 2064},
                                   {27, p(29) + 2064},
                               }));
    EXPECT_EQ(writes_to(0x1A2, 0x1A4).size(), 0u);
    // Mode 8, delay and feedback 127: one copy, register 7 too.
    set_word(kMode, 8);
    EXPECT_EQ(apply(0x18, 0, 0, 0, 127, 127), 0u);
    const auto regs = reverb_writes();
    ASSERT_EQ(regs.size(), 7u);
    EXPECT_EQ(regs[0], std::make_pair(7u, 0x8100u));
    EXPECT_EQ(word(kFeedback), 127u);
    // Feedback alone: only register 7.
    EXPECT_EQ(apply(0x10, 0, 0, 0, 0, 1), 0u);
    EXPECT_EQ(reverb_writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{7, 0x8100 / 127}}));
    // Another mode: delay and feedback 0, nothing written.
    set_word(kMode, 3);
    EXPECT_EQ(apply(0x18, 0, 0, 0, 64, 64), 0u);
    EXPECT_TRUE(spu_writes().empty());
    EXPECT_EQ(word(kDelay), 0u);
    EXPECT_EQ(word(kFeedback), 0u);
}

TEST_F(Reverb, DepthAlone) {
    EXPECT_EQ(apply(6, 0, 0x3FFF, 0x2000), 0u);
    EXPECT_EQ(spu_writes(), (std::vector<Access>{at(spu::kRevOutL, 0x3FFF), at(spu::kRevOutR, 0x2000)}));
    EXPECT_EQ(half(kDepthL), 0x3FFFu);
    EXPECT_EQ(half(kDepthR), 0x2000u);
}

TEST_F(Reverb, EntryPointsFillTheBlock) {
    struct Case {
        uint32_t mode, v0, stored;
        bool off_first;
    } cases[] = {{4, 4, 4, false}, {0xFFFC, 4, 0x104, false}, {0, 0, 0, true}, {0x10003, 3, 3, false}};
    for (const Case& k : cases) {
        calls.clear();
        EXPECT_EQ(call_routine(kSetMode, k.mode), k.v0) << k.mode;
        EXPECT_EQ(word(kBlock), 1u);
        EXPECT_EQ(word(kBlock + 4), k.stored);
        EXPECT_EQ(call_routine(kGetMode), k.stored);
        EXPECT_EQ(word(kMode), k.v0) << "applied";
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].target == kSwitch && calls[0].arg == 0, k.off_first) << k.mode;
    }
    for (uint32_t mode : {10u, 0xFFF6u}) {
        set_word(kBlock, 0x55);
        writes.clear();
        calls.clear();
        EXPECT_EQ(call_routine(kSetMode, mode), 0xFFFFFFFFu);
        EXPECT_EQ(word(kBlock), 0x55u);
        EXPECT_TRUE(writes.empty());
        EXPECT_TRUE(calls.empty());
    }
    // Depth: (1, 0) gives 258 and 0; (127, -127) gives 32767 and -32767.
    call_routine(kSetDepth, 1, 0);
    EXPECT_EQ(word(kBlock), 6u);
    EXPECT_EQ(half(kBlock + 8), 258u);
    EXPECT_EQ(half(kBlock + 10), 0u);
    EXPECT_EQ(half(kDepthL), 258u);
    call_routine(kSetDepth, 127, 0xFF81);
    EXPECT_EQ(half(kBlock + 8), 32767u);
    EXPECT_EQ(half(kBlock + 10), 0x8001u);
    // Feedback and delay: their word and mask.
    call_routine(kSetFeedback, 0x1FFFF);
    EXPECT_EQ(word(kBlock), 0x10u);
    EXPECT_EQ(word(kBlock + 16), 0xFFFFFFFFu);
    call_routine(kSetDelay, 40);
    EXPECT_EQ(word(kBlock), 8u);
    EXPECT_EQ(word(kBlock + 12), 40u);
    // On and off.
    calls.clear();
    call_routine(kOn);
    call_routine(kOff);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].arg, 1u);
    EXPECT_EQ(calls[1].arg, 0u);
}

// The setters store the block's fields through fixed addresses, which
// leaves the assembler's register at on the block's upper half when the
// apply (or the switch before it) is called; a refused mode stores nothing
// and leaves at alone.
TEST_F(Reverb, FixedAddressStoresLeaveAtOnTheBlock) {
    uint32_t at_apply = 0, at_switch = 0;
    stub(kApply, [&](CPUState& c) {
        at_apply = c.gpr[1];
        c.gpr[PSX_REG_V0] = 0;
    });
    stub(kSwitch, [&](CPUState& c) { at_switch = c.gpr[1]; });
    constexpr uint32_t kBefore = 0x5A5A5A5Au;
    struct Case {
        uint32_t routine, a0, a1, at_apply, at_switch, at_after;
    } cases[] = {
            {kSetMode, 4, 0, 0x800E0000u, kBefore, 0x800E0000u},
            {kSetMode, 0xFFFC, 0, 0x800E0000u, kBefore, 0x800E0000u},
            {kSetMode, 0, 0, 0x800E0000u, 0x800E0000u, 0x800E0000u},
            {kSetMode, 10, 0, kBefore, kBefore, kBefore},
            {kSetDepth, 1, 0, 0x800E0000u, kBefore, 0x800E0000u},
            {kSetFeedback, 3, 0, 0x800E0000u, kBefore, 0x800E0000u},
            {kSetDelay, 40, 0, 0x800E0000u, kBefore, 0x800E0000u},
    };
    for (const Case& k : cases) {
        at_apply = at_switch = kBefore;
        ctx.gpr[1] = kBefore;
        call_routine(k.routine, k.a0, k.a1);
        EXPECT_EQ(at_apply, k.at_apply) << std::hex << k.routine << " " << k.a0;
        EXPECT_EQ(at_switch, k.at_switch) << std::hex << k.routine << " " << k.a0;
        EXPECT_EQ(ctx.gpr[1], k.at_after) << std::hex << k.routine << " " << k.a0;
    }
}

TEST_F(Reverb, RegisterRecordMasks) {
    for (uint32_t i = 0; i < 32; ++i) set_half(kRecord + 4 + 2 * i, static_cast<uint16_t>(i == 31 ? 0xFFFF : 0x500 + i));
    struct Case {
        uint32_t mask;
        std::vector<uint32_t> regs;
    } cases[] = {{0x80000000u, {31}}, {0x00010001u, {0, 16}}, {0x40000000u, {30}}};
    for (const Case& k : cases) {
        set_word(kRecord, k.mask);
        writes.clear();
        call_routine(kWriteRecord, kRecord);
        std::vector<uint32_t> got;
        for (const auto& w : reverb_writes()) got.push_back(w.first);
        EXPECT_EQ(got, k.regs) << std::hex << k.mask;
    }
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x51Eu) << "the value written to register 30";
    for (uint32_t mask : {0u, 0xFFFFFFFFu}) {
        set_word(kRecord, mask);
        writes.clear();
        call_routine(kWriteRecord, kRecord);
        const auto regs = reverb_writes();
        ASSERT_EQ(regs.size(), 32u);
        for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(regs[i].second, i == 31 ? 0xFFFFu : 0x500 + i);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0xFFFFu);
    }
}

// Every register the mask selects costs its write on top of the bit test
// each register has: the guest time grows with the registers written.
TEST_F(Reverb, RecordTakesTimeForEveryRegisterWritten) {
    const auto cycles = [this](uint32_t mask) {
        set_word(kRecord, mask);
        const uint64_t before = psx_get_cycle_count();
        call_routine(kWriteRecord, kRecord);
        return psx_get_cycle_count() - before;
    };
    const uint64_t one = cycles(0x80000000u), write = cycles(0x00010001u) - one;
    EXPECT_GT(write, 0u);
    EXPECT_EQ(cycles(0x00000007u) - one, 2 * write);
    EXPECT_EQ(cycles(0) - one, 31 * write) << "mask 0 writes all 32";
}

TEST_F(Reverb, WorkAreaTest) {
    struct Case {
        std::vector<uint32_t> table;
        uint32_t a0, v0;
    } cases[] = {
        {{0x40001010u, 0x7EFF0u}, 0x2000, 0},
        {{0x1000u, 0x1000u, 0x40002000u, 0}, 0x2000, 0},  // ends exactly at a0
        {{0x1000u, 0x1001u, 0x40002001u, 0}, 0x2000, 1},  // one byte past
        {{0x3000u, 0u, 0x40003000u, 0}, 0x3000, 1},        // starts at a0, size 0
        {{0x80001000u, 0x5000u, 0x40006000u, 0}, 0x2000, 0},  // released
        {{0x30001000u, 0x100u, 0x40002000u, 0}, 0x2000, 0},   // bits 28..29 ignored
    };
    for (const Case& k : cases) {
        for (size_t i = 0; i < k.table.size(); ++i) set_word(kAllocTable + 4 * static_cast<uint32_t>(i), k.table[i]);
        EXPECT_EQ(call_routine(kTest, k.a0), k.v0) << std::hex << k.table[0];
        set_word(spu::kUnitShift, 35);
        EXPECT_EQ(call_routine(kTestShifted, k.a0 >> 3), k.v0) << "only the low five bits shift";
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], k.a0);
        set_word(spu::kUnitShift, 3);
    }
}

// Every interrupt check switches away and back through its resume entry,
// and the pieces run through the dispatcher instead of natively: the same
// writes and state as one plain call.
TEST_F(Reverb, SwitchedAndRefusedPiecesAgree) {
    const auto run = [&](int how) {
        set_reg(spu::kControl, 0xC080);
        for (uint32_t w : {kMode, kDelay, kFeedback, kAreaWord}) set_word(w, 0);
        set_word(kMode, 8);
        set_word(kBlock, 0x1F);
        set_word(kBlock + 4, 0x108);
        set_half(kBlock + 8, 0x1000);
        set_word(kBlock + 12, 100);
        set_word(kBlock + 16, 90);
        writes.clear();
        if (how == 1) {
            const SwitchedCall s = switching_call(kApply, kBlock);
            EXPECT_TRUE(s.returned) << s.fatal;
            EXPECT_GT(s.switches.size(), 5u);
        } else {
            call_routine(kApply, kBlock);
        }
        return std::make_pair(spu_writes(), std::vector<uint32_t>{word(kMode), word(kDelay), word(kFeedback),
                                                                  word(kAreaWord), ctx.gpr[PSX_REG_V0]});
    };
    const auto plain = run(0);
    EXPECT_EQ(plain.second, (std::vector<uint32_t>{8, 100, 90, 0xE800, 0}));
    EXPECT_EQ(run(1), plain);
    for (uint32_t piece : {0x80073D34u, 0x80073D3Cu, 0x80073D7Cu, 0x80073DDCu, 0x80073EBCu, 0x80073F14u,
                           0x80073F34u, 0x80073F94u, 0x80074014u})
        refuse_native(piece);
    EXPECT_EQ(run(0), plain);
    EXPECT_GT(refused_runs(), 2);
}

}  // namespace
}  // namespace Tamarind::test
