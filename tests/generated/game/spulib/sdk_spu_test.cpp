// The sound processor library's register and transfer routines on the real
// sound processor and DMA controller: the noise-mode voice bits, the common
// attributes through the game's mode tables, the stop of a transfer mode,
// the DMA transfer control and its waits, the completion callback, the
// programmed-I/O write and the reset of both kinds.
#include <algorithm>

#include "spu_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kDelayValue = 0xA61BC5CDu;  // 13 x 3^240
constexpr uint32_t kData = 0x80180000u;

class SpuLibrary : public SpuMachine {
protected:
    void SetUp() override {
        SpuMachine::SetUp();
        // The game's mode tables: mode i takes the i-th sweep case, 7 the
        // fixed level.
        for (uint32_t i = 0; i < 8; ++i) {
            set_word(spu::kLeftModes + 4 * i, 0x8007467Cu + 8 * i);
            set_word(spu::kRightModes + 4 * i, 0x80074748u + 8 * i);
        }
        set_text_word(spu::kRightModes + 28, 0x80074780u);
        set_word(spu::kUnitShift, 3);
    }
    // A common-attribute record at kData.
    struct Common {
        uint32_t mask = 0;
        uint16_t main_l = 0, main_r = 0;
        int16_t mode_l = 0, mode_r = 0;
        uint16_t cd_l = 0, cd_r = 0;
        uint32_t cd_reverb = 0, cd_mix = 0;
        uint16_t ext_l = 0, ext_r = 0;
        uint32_t ext_reverb = 0, ext_mix = 0;
    };
    void apply(const Common& c) {
        set_word(kData, c.mask);
        set_half(kData + 4, c.main_l);
        set_half(kData + 6, c.main_r);
        set_half(kData + 8, static_cast<uint16_t>(c.mode_l));
        set_half(kData + 10, static_cast<uint16_t>(c.mode_r));
        set_half(kData + 0x10, c.cd_l);
        set_half(kData + 0x12, c.cd_r);
        set_word(kData + 0x14, c.cd_reverb);
        set_word(kData + 0x18, c.cd_mix);
        set_half(kData + 0x1C, c.ext_l);
        set_half(kData + 0x1E, c.ext_r);
        set_word(kData + 0x20, c.ext_reverb);
        set_word(kData + 0x24, c.ext_mix);
        writes.clear();
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        call_routine(spu::kCommon, kData);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    }
    // The DMA transfer control of mode m with further arguments.
    uint32_t dma_control(uint32_t mode, uint32_t a1 = 0, uint32_t a2 = 0) {
        return call_routine(spu::kDmaControl, mode, a1, a2);
    }
};

TEST_F(SpuLibrary, NoiseBitsGoThroughTheVoiceBitPair) {
    set_reg(spu::kNoiseLo, 0x1234);
    set_reg(spu::kNoiseHi, 0xAB05);
    EXPECT_EQ(call_routine(spu::kNoise, 2, 0xFFFFFF), 0x051234u) << "other operations only read";
    EXPECT_EQ(reg(spu::kNoiseLo), 0x1234u);
    EXPECT_EQ(call_routine(spu::kNoise, 1, 0x010001), 0x051235u);
    EXPECT_EQ(reg(spu::kNoiseLo), 0x1235u);
    EXPECT_EQ(reg(spu::kNoiseHi), 0xAB05u);
    EXPECT_EQ(call_routine(spu::kNoise, 0, 0xFFFFFF), 0u);
    EXPECT_EQ(reg(spu::kNoiseLo), 0u);
    EXPECT_EQ(reg(spu::kNoiseHi), 0xAB00u) << "bits 8..15 of the high register are written back as read";
    ASSERT_EQ(voice_bit_calls.size(), 3u);
    EXPECT_EQ(voice_bit_calls[0].a0, 0xCAu);
    EXPECT_EQ(voice_bit_calls[0].a1, 0xCBu);
}

TEST_F(SpuLibrary, StartUpRecordSetsVolumesAndTheCdMix) {
    set_reg(spu::kControl, 0xC000);
    Common c;
    c.mask = 0x2C3;
    c.main_l = c.main_r = 0x3FFF;
    c.mode_l = c.mode_r = 99;
    c.cd_l = c.cd_r = 0x7FFF;
    c.cd_mix = 1;
    apply(c);
    EXPECT_EQ(spu_writes(), (std::vector<Access>{at(spu::kMainL, 0x3FFF), at(spu::kMainR, 0x3FFF),
                                                 at(spu::kCdL, 0x7FFF), at(spu::kCdR, 0x7FFF),
                                                 at(spu::kControl, 0xC001)}));
}

TEST_F(SpuLibrary, MainVolumeModesAndLevels) {
    struct Case {
        uint32_t mask;
        uint16_t level;
        int16_t mode;
        int expected;  // -1: nothing written
    } cases[] = {
        {0x1, 0x8123, 3, 0x0123},  // no mode bit: the fixed level, masked
        {0x5, 200, 0, 0x807F},     // sweep code 0x8000, rate clamped to 127
        {0x5, 0xFFFB, 2, 0xA000},  // a level of -5 sweeps at rate 0
        {0x5, 0x1234, 7, 0x1234},  // the table's fixed-level case
        {0x5, 0x1234, 8, 0x1234},  // beyond the table: fixed
        {0x5, 0x1234, -1, 0x1234}, // negative: fixed
        {0x5, 40, 6, 0xE028},
        {0x4, 0x1234, 1, -1},  // the mode bit alone writes nothing
        {0x10, 0x1234, 1, -1},
    };
    for (const Case& k : cases) {
        Common c;
        c.mask = k.mask;
        c.main_l = k.level;
        c.mode_l = k.mode;
        apply(c);
        if (k.expected < 0) {
            EXPECT_TRUE(spu_writes().empty()) << std::hex << k.mask;
        } else {
            EXPECT_EQ(spu_writes(), (std::vector<Access>{at(spu::kMainL, static_cast<uint32_t>(k.expected))}))
                << std::hex << k.mask << " " << k.mode;
        }
        // The same through the right side's table.
        c.mask = (k.mask & 1 ? 2 : 0) | (k.mask & 4 ? 8 : 0) | (k.mask & 0x10);
        c.main_r = k.level;
        c.mode_r = k.mode;
        apply(c);
        if (k.expected < 0) {
            EXPECT_TRUE(spu_writes().empty()) << std::hex << k.mask;
        } else {
            EXPECT_EQ(spu_writes(), (std::vector<Access>{at(spu::kMainR, static_cast<uint32_t>(k.expected))}))
                << std::hex << k.mask << " " << k.mode;
        }
    }
}

TEST_F(SpuLibrary, EveryFieldAndTheSwitches) {
    set_reg(spu::kControl, 0xF0F5);
    Common c;
    c.main_l = 0x10;
    c.mode_l = 1;
    c.main_r = 0x2222;
    c.mode_r = 9;
    c.cd_l = 1, c.cd_r = 2, c.ext_l = 3, c.ext_r = 4;
    c.cd_reverb = 0, c.cd_mix = 2, c.ext_reverb = 7, c.ext_mix = 0;
    apply(c);
    EXPECT_EQ(spu_writes(),
              (std::vector<Access>{at(spu::kMainL, 0x9010), at(spu::kMainR, 0x2222), at(spu::kCdL, 1),
                                   at(spu::kCdR, 2), at(spu::kControl, 0xF0F1), at(spu::kControl, 0xF0F1),
                                   at(spu::kExtL, 3), at(spu::kExtR, 4), at(spu::kControl, 0xF0F9),
                                   at(spu::kControl, 0xF0F9)}));
    // The registers left: mask, (mask = 0), the external mix step's base
    // and control value.
    EXPECT_EQ(ctx.gpr[8], 0u);
    EXPECT_EQ(ctx.gpr[9], 1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], spu::kRegs);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0xF0F9u);
    // One switch alone.
    c.mask = 0x2000;
    c.ext_mix = 1;
    apply(c);
    EXPECT_EQ(spu_writes(), (std::vector<Access>{at(spu::kControl, 0xF0FB)}));
}

TEST_F(SpuLibrary, StopOfATransferModeWithItsDelay) {
    for (uint16_t before : {uint16_t{0xC030}, uint16_t{0}}) {
        set_reg(spu::kControl, before);
        writes.clear();
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        EXPECT_EQ(call_routine(spu::kStopMode), 0u);
        const uint32_t first = before & 0x7FCF, second = before & 0xFFCF;
        EXPECT_EQ(spu_writes(), (std::vector<Access>{at(spu::kControl, first), at(spu::kControl, second)}));
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
        EXPECT_EQ(word(sp - 4), kDelayValue);
        EXPECT_EQ(word(sp - 8), 240u);
        EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0xE20941EFu);
    }
}

TEST_F(SpuLibrary, DmaWriteOfSixtyFiveBytes) {
    for (uint32_t i = 0; i < 128; ++i) set_byte(kData + i, static_cast<uint8_t>(i * 7 + 1));
    psx_write_word(spu::kDpcr, 0x000B0000u);
    set_reg(spu::kControl, 0xC000);
    writes.clear();
    EXPECT_EQ(dma_control(2, 0x1010), 0u);
    EXPECT_EQ(half(spu::kXferStart), 0x202u);
    EXPECT_EQ(dma_control(1), 0u);
    EXPECT_EQ(word(spu::kDir), 0u);
    EXPECT_EQ(dma_control(3, kData, 65), 0u);
    EXPECT_EQ(word(spu::kDmaAddr), kData);
    EXPECT_EQ(word(spu::kDmaBlocks), 2u);
    std::vector<Access> dma;
    for (const Access& w : writes)
        if (w.address >= spu::kMadr && w.address < spu::kMadr + 16) dma.push_back(w);
    EXPECT_EQ(dma, (std::vector<Access>{{spu::kMadr, kData}, {spu::kBcr, 0x00020010u}, {spu::kChcr, 0x01000201u}}));
    EXPECT_EQ(writes_to(spu::kXferAddr, spu::kXferAddr + 2), (std::vector<Access>{at(spu::kXferAddr, 0x202)}));
    EXPECT_EQ(writes_to(spu::kControl, spu::kControl + 2), (std::vector<Access>{at(spu::kControl, 0xC020)}));
    for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(sound_ram(0x1010 + i), static_cast<uint8_t>(i * 7 + 1)) << i;
    // The memory control's bits 24..27 cleared and bit 29 set for a write.
    EXPECT_EQ(psx_read_word(spu::kMemCtl) & 0x2F000000u, 0x20000000u);
}

TEST_F(SpuLibrary, DmaBlockCountsAndOtherModes) {
    psx_write_word(spu::kDpcr, 0x000B0000u);
    for (uint32_t n : {0u, 1u, 64u, 65u}) {
        set_word(spu::kDir, 0);
        set_reg(spu::kControl, 0xC020);
        writes.clear();
        EXPECT_EQ(dma_control(3, kData, n), 0u);
        EXPECT_EQ(word(spu::kDmaBlocks), n == 0 ? 0u : n <= 64 ? 1u : 2u) << n;
    }
    // Unknown modes write nothing but the argument words.
    for (uint32_t mode : {4u, 0xFFFFFFFFu}) {
        writes.clear();
        set_word(spu::kDir, 7);
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        EXPECT_EQ(dma_control(mode, 0x11, 0x22), 0u);
        EXPECT_TRUE(writes.empty());
        EXPECT_EQ(word(spu::kDir), 7u);
        EXPECT_EQ(word(sp), mode);
        EXPECT_EQ(word(sp + 4), 0x11u);
        EXPECT_EQ(word(sp + 8), 0x22u);
    }
    // A shifted address above 16 bits keeps its low half.
    dma_control(2, 0x90000);
    EXPECT_EQ(half(spu::kXferStart), 0x2000u);
}

TEST_F(SpuLibrary, DmaWaitsGiveUpAfter3841Reads) {
    set_reg(spu::kControl, 0xC000);
    answer_reads([](uint32_t off) -> std::optional<uint16_t> {
        if (off == spu::kXferAddr) return 0x7777;
        return std::nullopt;
    });
    set_half(spu::kXferStart, 0x202);
    writes.clear();
    EXPECT_EQ(dma_control(0), 0xFFFFFFFEu);
    EXPECT_EQ(reads_of(spu::kXferAddr), 3841);
    EXPECT_EQ(word(spu::kDir), 1u);
    EXPECT_TRUE(writes.empty()) << "the control register is unchanged";
    // Mode 3 whose control never shows the transfer mode.
    const int before = reads_of(spu::kControl);
    EXPECT_EQ(dma_control(3, kData, 64), 0xFFFFFFFEu);
    EXPECT_EQ(reads_of(spu::kControl) - before, 3841);
    EXPECT_TRUE(writes.empty());
}

TEST_F(SpuLibrary, OneGoDmaRead) {
    psx_write_word(spu::kDpcr, 0x000B0000u);
    // (Sound RAM below 0x1000 is the processor's capture area.)
    for (uint32_t i = 0; i < 64; ++i) spu_get_ram()[0x2000 + i] = static_cast<uint8_t>(0x40 + i);
    set_reg(spu::kControl, 0xC000);
    writes.clear();
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    EXPECT_EQ(call_routine(spu::kDmaReadGo, kData, 0x10400, 1), 1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A3], kData);
    EXPECT_EQ(word(spu::kDir), 1u);
    EXPECT_EQ(writes_to(spu::kXferAddr, spu::kXferAddr + 2), (std::vector<Access>{at(spu::kXferAddr, 0x0400)}));
    EXPECT_EQ(word(sp - 4), kDelayValue);
    EXPECT_EQ(word(sp - 8), 240u);
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(byte(kData + i), 0x40 + i) << i;
}

TEST_F(SpuLibrary, CompletionCallbackDeliversTheEventOrCallsTheWord) {
    // After a read: no delay, the transfer mode cleared, the event once.
    set_word(spu::kDir, 1);
    set_word(spu::kCallback, 0);
    set_reg(spu::kControl, 0xC030);
    writes.clear();
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    set_word(sp - 16, 0x5555);
    call_routine(spu::kDmaDone);
    EXPECT_EQ(spu_writes(), (std::vector<Access>{at(spu::kControl, 0xC000)}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].a0, 0xF0000009u);
    EXPECT_EQ(events[0].a1, 0x20u);
    EXPECT_EQ(word(sp - 16), 0x5555u) << "no delay ran";
    // After a write: three delays first.
    set_word(spu::kDir, 0);
    set_reg(spu::kControl, 0xC020);
    call_routine(spu::kDmaDone);
    EXPECT_EQ(word(sp - 12), kDelayValue);
    EXPECT_EQ(word(sp - 16), 240u);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    // A callback word: its routine instead of the event.
    constexpr uint32_t kRoutine = 0x80FE4000u;
    uint32_t seen_a0 = 0, seen_ra = 0;
    stub(kRoutine, [&](CPUState& c) {
        seen_a0 = c.gpr[PSX_REG_A0];
        seen_ra = c.gpr[PSX_REG_RA];
        c.gpr[PSX_REG_V0] = 0x77;
    });
    set_word(spu::kCallback, kRoutine);
    set_word(spu::kDir, 1);
    EXPECT_EQ(call_routine(spu::kDmaDone), 0x77u);
    EXPECT_EQ(seen_a0, 0xF0000000u);
    EXPECT_EQ(seen_ra, 0x8007545Cu);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(word(spu::kDir), 1u) << "the direction stays";
}

TEST_F(SpuLibrary, CompletionCallbackPollTimesOutSilently) {
    set_word(spu::kDir, 1);
    set_reg(spu::kControl, 0xC030);
    answer_reads([](uint32_t off) -> std::optional<uint16_t> {
        if (off == spu::kControl) return 0xC030;
        return std::nullopt;
    });
    call_routine(spu::kDmaDone);
    EXPECT_EQ(reads_of(spu::kControl), 1 + 3841) << "the read-modify-write, then the poll";
    EXPECT_TRUE(prints.empty());
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(SpuLibrary, ProgrammedIoWriteByChunks) {
    set_reg(spu::kControl, 0xC000);
    for (uint32_t i = 0; i < 66; ++i) set_byte(kData + i, static_cast<uint8_t>(0x11 * (i + 1)));
    struct Case {
        uint32_t bytes, port_writes;
    } cases[] = {{0, 0}, {16, 8}, {64, 32}, {65, 33}};
    for (const Case& k : cases) {
        std::memset(spu_get_ram() + 0x2000, 0, 0x100);
        set_half(spu::kXferStart, 0x400);
        writes.clear();
        call_routine(spu::kPioWrite, kData, k.bytes);
        EXPECT_EQ(writes_to(spu::kXferData, spu::kXferData + 2).size(), k.port_writes) << k.bytes;
        EXPECT_EQ(writes_to(spu::kXferAddr, spu::kXferAddr + 2), (std::vector<Access>{at(spu::kXferAddr, 0x400)}));
        const std::vector<Access> control = writes_to(spu::kControl, spu::kControl + 2);
        ASSERT_FALSE(control.empty());
        EXPECT_EQ(control.back().value, 0xC000u) << "transfer mode 0 at the end";
        EXPECT_EQ(control.size(), (k.port_writes + 31) / 32 + 1) << k.bytes;
        for (uint32_t i = 0; i < 2 * k.port_writes; ++i)
            ASSERT_EQ(sound_ram(0x2000 + i), static_cast<uint8_t>(0x11 * (i + 1))) << k.bytes << " " << i;
        EXPECT_EQ(sound_ram(0x2000 + 2 * k.port_writes), 0u);
        EXPECT_TRUE(prints.empty());
    }
}

TEST_F(SpuLibrary, ProgrammedIoFinalWaitTimesOut) {
    // A status that never comes back to its value at entry.
    int status_reads = 0;
    answer_reads([&](uint32_t off) -> std::optional<uint16_t> {
        if (off == spu::kStatus) return static_cast<uint16_t>(status_reads++ == 0 ? 0 : 1);
        return std::nullopt;
    });
    set_half(spu::kXferStart, 0x400);
    EXPECT_EQ(call_routine(spu::kPioWrite, kData, 2), 0x1234u) << "the print's result";
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].a0, spu::kFormat);
    EXPECT_EQ(prints[0].a1, spu::kFinalText);
    EXPECT_EQ(word(spu::kPoll), 5001u);
}

// The common attributes through the mode tables' cases and the
// programmed-I/O write, every interrupt check switching away and back:
// the same register writes as one plain call.
TEST_F(SpuLibrary, SwitchedCallsAgree) {
    for (uint32_t i = 0; i < 66; ++i) set_byte(kData + 0x100 + i, static_cast<uint8_t>(i + 3));
    const auto run = [&](bool switched) {
        set_reg(spu::kControl, 0xC000);
        set_word(kData, 0);
        set_halves(kData + 4, {200, 0x1234, 3, 9});
        set_half(kData + 0x10, 5);
        set_word(kData + 0x18, 1);
        set_half(spu::kXferStart, 0x400);
        writes.clear();
        for (uint32_t routine : {spu::kCommon, spu::kPioWrite}) {
            const uint32_t a0 = routine == spu::kCommon ? kData : kData + 0x100;
            if (switched) {
                const SwitchedCall c = switching_call(routine, a0, 65);
                EXPECT_TRUE(c.returned) << c.fatal;
            } else {
                call_routine(routine, a0, 65);
            }
        }
        return spu_writes();
    };
    const std::vector<Access> plain = run(false);
    EXPECT_EQ(plain.front(), at(spu::kMainL, 0xB07F));
    EXPECT_EQ(run(true), plain);
}

class SpuReset : public SpuLibrary {
protected:
    void SetUp() override {
        SpuLibrary::SetUp();
        for (uint32_t v = 0; v < 24; ++v)
            for (uint32_t r = 0; r < 6; ++r) set_reg(16 * v + 2 * r, 0x1111);
        set_reg(0x190, 0x55);
        set_reg(spu::kCdL, 0x66);
        set_word(spu::kBusy, 0);
        set_word(spu::kCallback, 0x80001234u);
        set_word(spu::kUnitShift, 0);
        writes.clear();
    }
};

TEST_F(SpuReset, FullReset) {
    answer_reads([](uint32_t off) -> std::optional<uint16_t> {
        if (off == spu::kKeyOnHi || off == spu::kKeyOffHi) return 0xFF00;
        return std::nullopt;
    });
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    const uint32_t dpcr = psx_read_word(spu::kDpcr);
    EXPECT_EQ(call_routine(spu::kReset, 0), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    for (uint32_t v = 0; v < 24; ++v) {
        EXPECT_EQ(reg(16 * v + 4), 0x3FFFu) << v;
        EXPECT_EQ(reg(16 * v + 6), 0x200u) << v;
        EXPECT_EQ(reg(16 * v + 0), 0u) << v;
        EXPECT_EQ(reg(16 * v + 2), 0u) << v;
    }
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(sound_ram(0x1000 + i), 0xA0 + i) << i;
    EXPECT_EQ(half(spu::kXferStart), 0x200u);
    EXPECT_EQ(word(spu::kUnitShift), 3u);
    EXPECT_EQ(word(spu::kBusy), 1u);
    EXPECT_EQ(word(spu::kCallback), 0u);
    const std::vector<Access> all = spu_writes();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), at(spu::kControl, 0xC000));
    EXPECT_EQ(writes_to(spu::kKeyOnHi, spu::kKeyOnHi + 2), (std::vector<Access>{at(spu::kKeyOnHi, 0xFFFF)}));
    EXPECT_EQ(writes_to(spu::kKeyOffHi, spu::kKeyOffHi + 2),
              (std::vector<Access>{at(spu::kKeyOffHi, 0xFFFF), at(spu::kKeyOffHi, 0xFFFF)}));
    EXPECT_EQ(word(sp - 12), kDelayValue);
    EXPECT_EQ(word(sp - 16), 240u);
    EXPECT_EQ(reg(0x190), 0u);
    EXPECT_EQ(reg(spu::kCdL), 0u);
    EXPECT_EQ(psx_read_word(spu::kDpcr), dpcr | 0x000B0000u) << "channel 4 enabled at priority 3";
}

TEST_F(SpuReset, RegisterResetOnly) {
    EXPECT_EQ(call_routine(spu::kReset, 1), 0u);
    EXPECT_EQ(spu_writes(),
              (std::vector<Access>{at(spu::kMainL, 0), at(spu::kMainR, 0), at(spu::kControl, 0), at(spu::kMainL, 0),
                                   at(spu::kMainR, 0), at(spu::kXferControl, 4), at(spu::kRevOutL, 0),
                                   at(spu::kRevOutR, 0), at(spu::kKeyOffLo, 0xFFFF), at(spu::kKeyOffHi, 0xFFFF),
                                   at(0x198, 0), at(0x19A, 0), at(spu::kControl, 0xC000)}));
    EXPECT_EQ(half(spu::kXferStart), 0u);
    EXPECT_EQ(reg(0x190), 0x55u);
    EXPECT_EQ(reg(4), 0x1111u);
    EXPECT_EQ(word(spu::kPoll), 0u) << "the idle status needs no poll";
    EXPECT_TRUE(prints.empty());
}

TEST_F(SpuReset, StatusWaitTimesOutOnce) {
    answer_reads([](uint32_t off) -> std::optional<uint16_t> {
        if (off == spu::kStatus) return 0x0400;
        return std::nullopt;
    });
    EXPECT_EQ(call_routine(spu::kReset, 1), 0u);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].a1, spu::kResetText);
    EXPECT_EQ(word(spu::kPoll), 5001u);
}

// Every interrupt check switches away and back through its resume entry,
// and the pieces run through the dispatcher instead of natively: the same
// registers, memory and sound RAM as one plain call.
TEST_F(SpuReset, SwitchedAndRefusedPiecesAgree) {
    EXPECT_EQ(call_routine(spu::kReset, 0), 0u);
    const std::vector<Access> plain = spu_writes();
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    writes.clear();
    const SwitchedCall switched = switching_call(spu::kReset, 0);
    ASSERT_TRUE(switched.returned) << switched.fatal;
    EXPECT_GT(switched.switches.size(), 2000u);
    EXPECT_EQ(spu_writes(), plain);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    writes.clear();
    refuse_native(0x80074CC8u);
    refuse_native(0x80074CD8u);
    EXPECT_EQ(call_routine(spu::kReset, 0), 0u);
    EXPECT_EQ(spu_writes(), plain);
    EXPECT_GT(refused_runs(), 200);
    EXPECT_EQ(word(sp - 12), kDelayValue);
}

}  // namespace
}  // namespace Tamarind::test
