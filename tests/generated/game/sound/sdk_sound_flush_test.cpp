// The sound library's start-up, its per-tick voice flush on the real sound
// processor (its register writes logged in order), the volume and pan ramps
// the flush steps, and the tick mode.
#include "generated/game/sound/sdk_sound_alias.h"
#include "sound_machine.h"

namespace Tamarind::test {
namespace {

using RW = SoundMachine::RegWrite;

class SoundStart : public SoundMachine {};

TEST_F(SoundStart, StartUpLoadsTemplatesSetsEveryVoiceAndFlushesKeyOffsOfTheHighVoices) {
    for (uint32_t k = 0; k < 8; ++k) set_half(snd::kVoiceTemplate + 2 * k, static_cast<uint16_t>(0xA000 + k));
    for (uint32_t k = 0; k < 16; ++k) set_half(snd::kCommonTemplate + 2 * k, static_cast<uint16_t>(0xB000 + k));
    set_word(0x8009D200u, 1);  // a 50-field display
    set_word(snd::kBusy, 1);
    set_word(0x8009D430u, 0);
    for (uint32_t a = 0x8012AA70u; a < 0x8012B270u; a += 4) set_word(a, 0xEEEEEEEEu);

    EXPECT_EQ(call_routine(snd::kStartUp), 1u) << "v0 = the video mode word";

    // The templates, at the processor's fixed addresses in address order.
    std::vector<RW> expect;
    for (uint32_t v = 0; v < 24; ++v)
        for (uint32_t k = 0; k < 8; ++k) expect.push_back({snd::kRegs + 16 * v + 2 * k, 0xA000 + k});
    for (uint32_t k = 0; k < 16; ++k) expect.push_back({0x1F801D80u + 2 * k, 0xB000 + k});
    ASSERT_GE(writes.size(), expect.size());
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), writes.begin()));
    // Then every voice: start 0x200, pitch 0x1000, envelope 0x80FF / 0x4000,
    // volumes 0, in that order.
    for (uint32_t v = 0; v < 24; ++v) {
        const uint32_t b = snd::kRegs + 16 * v;
        const std::vector<RW> six = {{b + 6, 0x200}, {b + 4, 0x1000}, {b + 8, 0x80FF},
                                     {b + 0, 0},     {b + 2, 0},      {b + 0xA, 0x4000}};
        EXPECT_EQ(std::vector<RW>(writes.begin() + 208 + 6 * v, writes.begin() + 214 + 6 * v), six) << v;
    }
    // The closing flush: key-off 0 / 0x00FF, key-on 0, reverb 0, last.
    const std::vector<RW> keys = {{0x1F801D8Cu, 0},      {0x1F801D8Eu, 0x00FF}, {0x1F801D88u, 0},
                                  {0x1F801D8Au, 0},      {0x1F801D98u, 0},      {0x1F801D9Au, 0}};
    EXPECT_EQ(std::vector<RW>(writes.end() - 6, writes.end()), keys);
    EXPECT_EQ(spu_read(0x1F801C06u), 0x200u) << "the real processor holds them";
    EXPECT_EQ(spu_read(0x1F801C0Au + 16 * 23), 0x4000u);

    EXPECT_EQ(byte(snd::kVoiceCount), 24u);
    EXPECT_EQ(word(snd::kTickRate), 60u);
    EXPECT_EQ(word(0x8009D430u), 0xFFFFFFFFu);
    EXPECT_EQ(word(snd::kVideoMode), 1u);
    EXPECT_EQ(word(snd::kBusy), 0u);
    for (uint32_t a = 0x8012AA70u; a < 0x8012B270u; a += 4) ASSERT_EQ(word(a), 0u) << std::hex << a;
    EXPECT_EQ(half(snd::kProgramLimit), 0x80u);
    EXPECT_EQ(voice_half(5, snd::kOwner), 0xFFFFu);
    EXPECT_EQ(voice_half(5, snd::kTone), 0xFFu);
    EXPECT_EQ(byte(snd::voice(5) + snd::kPan), 0x40u);
    EXPECT_EQ(half(snd::kKoffLo) | half(snd::kKoffHi) | half(snd::kKonLo) | half(snd::kKonHi), 0u);

    // The services called, in order: interrupts, the processor library with
    // a full reset, its transfer mode and allocation table.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].target, snd::kIrqServiceReset);
    EXPECT_EQ(calls[1].target, snd::kSpuInitReset);
    EXPECT_EQ(calls[2].target, snd::kSpuXferWait);
    EXPECT_EQ(calls[2].a0, 0u);
    EXPECT_EQ(calls[3].target, snd::kSpuAllocInit);
    EXPECT_EQ(calls[3].a0, 32u);
    EXPECT_EQ(calls[3].a1, 0x8009E7B0u);
}

TEST_F(SoundStart, TheKeepingEntryCallsTheKeepingLibraryStart) {
    call_routine(snd::kStartUpKeep);
    EXPECT_TRUE(calls_to(snd::kSpuInitReset).empty());
    EXPECT_EQ(calls_to(snd::kSpuInitKeep).size(), 1u);
}

TEST_F(SoundStart, VoiceCountIsTheArgumentsLowByteAtMost24) {
    struct Case {
        uint32_t a0, count;
    } cases[] = {{0x118, 24}, {0x105, 5}, {0, 0}, {30, 24}};
    for (const Case& c : cases) {
        set_voice_half(5, snd::kOwner, 0x1234);
        writes.clear();
        call_routine(snd::kVoiceStart, c.a0);
        EXPECT_EQ(byte(snd::kVoiceCount), c.count) << std::hex << c.a0;
        EXPECT_EQ(voice_half(5, snd::kOwner), c.count > 5 ? 0xFFFFu : 0x1234u) << "voices past the count untouched";
        EXPECT_EQ(writes_to(snd::kRegs + 16 * c.count, snd::kRegs + 0x180).size(), 0u);
        const uint16_t high = c.count > 16 ? static_cast<uint16_t>((1u << (c.count - 16)) - 1) : 0;
        EXPECT_EQ(writes_to(0x1F801D8Eu, 0x1F801D90u), (std::vector<RW>{{0x1F801D8Eu, high}}));
    }
}

TEST_F(SoundStart, SequenceSlotsAreLaidOutFromTheLowHalvesOfTheCounts) {
    for (uint32_t a = kWorkArea; a < kWorkArea + 2 * 3 * 0xAC; a += 4) set_word(a, 0xDDDDDDDDu);
    call_routine(snd::kSlotSetUp, kWorkArea, 0x10002, 3);
    EXPECT_EQ(half(snd::kSeqCount), 2u);
    EXPECT_EQ(word(snd::kSeqTable), kWorkArea);
    EXPECT_EQ(word(snd::kSeqTable + 4), kWorkArea + 3 * 0xAC);
    for (uint32_t c = 0; c < 6; ++c) {
        const uint32_t r = kWorkArea + 0xAC * c;
        EXPECT_EQ(byte(r), 0u);
        EXPECT_EQ(byte(r + 0x3C), 0xFFu);
        EXPECT_EQ(half(r + 0x74), 0x7Fu);
        EXPECT_EQ(half(r + 0x7A), 0x7Fu);
        EXPECT_EQ(word(r + 0xA4), 0u);
        EXPECT_EQ(byte(r + 0x12), 0xDDu) << "fields without a set-up value stay";
    }
    // No slots, or a negative count: the counts only.
    set_word(snd::kSeqTable, 0x11111111u);
    call_routine(snd::kSlotSetUp, kWorkArea, 0xFFFF, 3);
    EXPECT_EQ(half(snd::kSeqCount), 0xFFFFu);
    EXPECT_EQ(word(snd::kSeqTable), 0x11111111u);
}

TEST_F(SoundStart, VoiceResetKeysOffEveryVoiceAndWithdrawsItsKeyOn) {
    start_voices();
    set_half(snd::kKonLo, 0xFFFF);
    set_half(snd::kKonHi, 0x00FF);
    set_voice_half(7, snd::kOwner, 0x0102);
    call_routine(snd::kVoiceReset);
    EXPECT_EQ(half(snd::kKoffLo), 0xFFFFu);
    EXPECT_EQ(half(snd::kKoffHi), 0x00FFu);
    EXPECT_EQ(half(snd::kKonLo) | half(snd::kKonHi), 0u);
    EXPECT_EQ(voice_half(7, snd::kOwner), 0xFFu);
    EXPECT_EQ(voice_half(7, snd::kSample), 0u);
    EXPECT_EQ(writes_to(0x1F801D88u, 0x1F801D90u).size(), 0u) << "the flush keys them off, not the reset";
    EXPECT_EQ(writes_to(snd::kRegs + 16 * 7, snd::kRegs + 16 * 8),
              (std::vector<RW>{{0x1F801C76u, 0x200}, {0x1F801C74u, 0x1000}, {0x1F801C78u, 0x80FF},
                               {0x1F801C70u, 0},     {0x1F801C72u, 0},      {0x1F801C7Au, 0x4000}}));
}

// ---- The flush --------------------------------------------------------------------------

class SoundFlush : public SoundMachine {
protected:
    void SetUp() override {
        SoundMachine::SetUp();
        start_voices();
    }
    void flush() { call_routine(snd::kFlush); }
    void mark(uint32_t v, uint8_t bits, std::array<uint16_t, 8> values) {
        for (uint32_t k = 0; k < 8; ++k) set_half(snd::shadow(v) + 2 * k, values[k]);
        set_byte(snd::dirty(v), bits);
    }
};

TEST_F(SoundFlush, WritesOnlyTheMarkedPairsThenTheKeyRegistersAndEmptiesTheMasks) {
    const std::array<uint16_t, 8> values = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888};
    mark(2, 0x01, values);  // volumes
    mark(3, 0x04, values);  // pitch
    mark(4, 0x08, values);  // start
    mark(5, 0x10, values);  // envelope
    mark(6, 0x22, values);  // bits 1 and 5: no write of their own
    mark(20, 0x1D, values);
    set_half(snd::kKoffLo, 0x0001);
    set_half(snd::kKonLo, 0x0002);
    set_half(snd::kKonHi, 0x0010);
    set_half(snd::kReverbLo, 0x0004);
    flush();
    const uint32_t b = snd::kRegs;
    const std::vector<RW> expect = {
        {b + 0x20, 0x1111},  {b + 0x22, 0x2222},  {b + 0x34, 0x3333},  {b + 0x46, 0x4444},
        {b + 0x58, 0x5555},  {b + 0x5A, 0x6666},  {b + 0x140, 0x1111}, {b + 0x142, 0x2222},
        {b + 0x144, 0x3333}, {b + 0x146, 0x4444}, {b + 0x148, 0x5555}, {b + 0x14A, 0x6666},
        {b + 0x18C, 0x0001},
        {b + 0x18E, 0},      {b + 0x188, 0x0002}, {b + 0x18A, 0x0010}, {b + 0x198, 0x0004},
        {b + 0x19A, 0},
    };
    EXPECT_EQ(writes, expect);
    for (uint32_t v = 0; v < 24; ++v) EXPECT_EQ(byte(snd::dirty(v)), 0u);
    EXPECT_EQ(half(snd::kKoffLo) | half(snd::kKonLo) | half(snd::kKonHi), 0u);
    EXPECT_EQ(half(snd::kReverbLo), 4u) << "the reverb mask stays";
    writes.clear();
    flush();
    EXPECT_EQ(writes, (std::vector<RW>{{b + 0x18C, 0}, {b + 0x18E, 0}, {b + 0x188, 0}, {b + 0x18A, 0},
                                       {b + 0x198, 4}, {b + 0x19A, 0}}))
        << "every tick writes the six key registers, zeros included";
}

TEST_F(SoundFlush, AVoiceBothKeyedOnAndOffIsOnlyKeyedOff) {
    set_half(snd::kKoffLo, 0x0008);
    set_half(snd::kKonLo, 0x0008);
    set_half(snd::kKoffHi, 0x0080);
    set_half(snd::kKonHi, 0x0081);
    flush();
    EXPECT_EQ(writes_to(0x1F801D88u, 0x1F801D90u),
              (std::vector<RW>{{0x1F801D8Cu, 8}, {0x1F801D8Eu, 0x80}, {0x1F801D88u, 0}, {0x1F801D8Au, 1}}));
}

TEST_F(SoundFlush, AVoiceSilentInTheFifteenPassesOfSlotsZeroToFourteenIsFreed) {
    std::array<std::optional<uint16_t>, 24> levels{};
    for (auto& l : levels) l = 0x100;
    for (uint32_t v : {4u, 9u, 11u, 12u}) set_byte(snd::voice(v) + snd::kState, 1);
    set_word(snd::kSilenceIndex, 0);  // passes write slots 1..15, then 0
    for (uint32_t pass = 0; pass < 16; ++pass) {
        levels[4] = 0;                                                  // silent throughout
        levels[9] = pass == 3 ? std::optional<uint16_t>(0x10) : 0;      // sounding in slot 4's pass
        levels[11] = pass == 14 ? std::optional<uint16_t>(0x10) : 0;    // sounding in slot 15's pass only
        answer_levels(levels);
        flush();
        if (pass < 15) { EXPECT_EQ(byte(snd::voice(4) + snd::kState), 1u) << pass << ": slot 0 not yet written"; }
    }
    EXPECT_EQ(byte(snd::voice(4) + snd::kState), 0u);
    EXPECT_EQ(byte(snd::voice(9) + snd::kState), 1u);
    EXPECT_EQ(byte(snd::voice(11) + snd::kState), 0u) << "slot 15's pass is not looked at";
    EXPECT_EQ(byte(snd::voice(12) + snd::kState), 1u);
    EXPECT_EQ(voice_half(12, snd::kLevel), 0x100u) << "levels copied into the records";
    EXPECT_TRUE(calls_to(snd::kSpuNoise).empty());
    for (const RW& w : writes_to(0x1F801D8Cu, 0x1F801D90u)) EXPECT_EQ(w.value, 0u) << "the sweep keys nothing off";
}

TEST_F(SoundFlush, ASilentNoiseVoiceTurnsNoiseOffForAllAndTheInhibitSkipsTheSweep) {
    std::array<std::optional<uint16_t>, 24> levels{};
    for (auto& l : levels) l = 0;
    answer_levels(levels);
    for (uint32_t k = 0; k < 16; ++k) set_word(snd::kSilence + 4 * k, 0x00FFFFFFu);
    set_byte(snd::voice(6) + snd::kState, 2);
    set_byte(snd::kSweepInhibit, 1);
    flush();
    EXPECT_EQ(byte(snd::voice(6) + snd::kState), 2u);
    EXPECT_TRUE(calls_to(snd::kSpuNoise).empty());
    set_byte(snd::kSweepInhibit, 0);
    flush();
    EXPECT_EQ(byte(snd::voice(6) + snd::kState), 0u);
    ASSERT_EQ(calls_to(snd::kSpuNoise).size(), 1u);
    EXPECT_EQ(calls_to(snd::kSpuNoise)[0].a0, 0u);
    EXPECT_EQ(calls_to(snd::kSpuNoise)[0].a1, 0x00FFFFFFu);
}

TEST_F(SoundFlush, LevelsAndTheSweepCoverOnlyTheManagedVoicesButWriteBackAllTwentyFour) {
    start_voices(4);
    std::array<std::optional<uint16_t>, 24> levels{};
    for (auto& l : levels) l = 0x222;
    answer_levels(levels);
    set_voice_half(10, snd::kLevel, 0x77);
    set_byte(snd::dirty(22), 4);
    set_half(snd::shadow(22) + 4, 0x0ABC);
    flush();
    EXPECT_EQ(voice_half(3, snd::kLevel), 0x222u);
    EXPECT_EQ(voice_half(10, snd::kLevel), 0x77u);
    EXPECT_EQ(writes_to(snd::kRegs + 16 * 22, snd::kRegs + 16 * 23), (std::vector<RW>{{0x1F801D64u, 0x0ABC}}));
}

// ---- Ramps ---------------------------------------------------------------------------------

class SoundRamps : public SoundFlush {
protected:
    static constexpr uint32_t kV = 5;
    void SetUp() override {
        SoundFlush::SetUp();
        open_slot({Tone{}});
        call_routine(snd::kSelect, snd::kSlotNumber, 0);
        set_byte(snd::kRqProgVol, 127);
        set_byte(snd::kRqToneVol, 127);
        set_byte(snd::kRqTonePan, 64);
        set_byte(snd::kRqProgPan, 64);
        set_byte(snd::kRqPan, 64);
        set_byte(snd::kRqVelocity, 127);
    }
    void volume_ramp(int start, int target, int ticks) {
        call_routine(0x8006E4F0u, kV, static_cast<uint32_t>(start), static_cast<uint32_t>(target),
                     static_cast<uint32_t>(ticks));
    }
    int16_t field(uint32_t off) const { return static_cast<int16_t>(half(snd::voice(kV) + snd::kVolRamp + off)); }
    // Current values after each tick until the ramp ends (at most n ticks).
    std::vector<int> run(int n) {
        std::vector<int> values;
        for (int i = 0; i < n && field(0) != 0; ++i) {
            flush();
            values.push_back(field(8));
        }
        return values;
    }
};

TEST_F(SoundRamps, SetUpFormsAndTheirTicks) {
    struct Case {
        int start, target, ticks;
        int step, reload;
        std::vector<int> values;
    } cases[] = {
        // Fast form: the step points away from the target, so one tick ends it.
        {100, 50, 10, 5, 0, {50}},
        // Slow form, start above target: +1 after reload + 1 ticks passes it.
        {52, 50, 7, 1, 3, {52, 52, 52, 50}},
        // Slow form, start below target: a negative reload steps every tick.
        {50, 53, 9, 1, -3, {51, 52, 53}},
        // Time 0: one toward the target per tick.
        {10, 7, 0, -1, 0, {9, 8, 7}},
        {7, 10, 0, 1, 0, {8, 9, 10}},
        // Negative time: the step points toward the target.
        {0, 40, -4, 10, 0, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        set_half(snd::voice(kV) + snd::kVolRamp, 0);
        volume_ramp(c.start, c.target, c.ticks);
        EXPECT_EQ(field(0), 1) << c.start << " " << c.target << " " << c.ticks;
        EXPECT_EQ(field(2), c.step) << c.start << " " << c.target << " " << c.ticks;
        EXPECT_EQ(field(4), c.reload) << c.start << " " << c.target << " " << c.ticks;
        EXPECT_EQ(run(12), c.values) << c.start << " " << c.target << " " << c.ticks;
        EXPECT_EQ(field(0), 0);
        EXPECT_EQ(field(8), c.target);
    }
}

TEST_F(SoundRamps, EqualStartAndTargetChangesNothingAndAZeroStepNeverEnds) {
    set_half(snd::voice(kV) + snd::kVolRamp + 2, 0x1234);
    volume_ramp(0x10030, 0x30, 5);
    EXPECT_EQ(field(0), 0);
    EXPECT_EQ(field(2), 0x1234);
    volume_ramp(0, 1, -4);  // |d| < |time|: step 0
    EXPECT_EQ(field(2), 0);
    EXPECT_EQ(run(5).size(), 5u);
    EXPECT_EQ(field(0), 1);
    EXPECT_EQ(call_routine(0x8006E4F0u, 24, 0, 1, 1), 0xFFFFFFFFu);
}

TEST_F(SoundRamps, EachStepRecomputesTheVolumePairFromItsValue) {
    volume_ramp(100, 127, 30);  // slow form with a negative reload: a step every tick
    flush();
    EXPECT_EQ(byte(snd::kRqVelocity), 101u);
    // 101 x 127 x 16383 / 16129 x 127 x 127 / 16129 = 13029 on the right; the
    // three pans of 64 take 63/64 off the left each (a shift by 6).
    EXPECT_EQ(half(snd::shadow(kV)), 12426u);
    EXPECT_EQ(half(snd::shadow(kV) + 2), 13029u);
    // Tone pan 0 silences the right side.
    set_byte(snd::kRqTonePan, 0);
    set_byte(snd::kRqPan, 32);
    flush();
    EXPECT_EQ(half(snd::shadow(kV)), 12952u);
    EXPECT_EQ(half(snd::shadow(kV) + 2), 0u);
    // Mono: both sides take the louder one.
    set_byte(snd::kRqTonePan, 127);
    set_byte(snd::kRqPan, 64);
    set_half(snd::kMono, 1);
    flush();
    EXPECT_EQ(half(snd::shadow(kV)), 13287u);
    EXPECT_EQ(half(snd::shadow(kV) + 2), 13287u);
}

TEST_F(SoundRamps, ThePanRampDrivesTheThirdPanFactor) {
    call_routine(0x8006E544u, kV, 64, 0, 0);  // time 0: -1 per tick
    flush();
    EXPECT_EQ(byte(snd::kRqPan), 63u);
    // Velocity 127 gives 16383; the third pan factor 63 scales the right side.
    EXPECT_EQ(half(snd::shadow(kV)), 15875u);
    EXPECT_EQ(half(snd::shadow(kV) + 2), 16127u);
    EXPECT_EQ(byte(snd::dirty(kV)), 0u) << "the flush wrote the pair out in the same pass";
}

// ---- Tick mode -------------------------------------------------------------------------------------

class SoundTick : public SoundMachine {
protected:
    void SetUp() override {
        SoundMachine::SetUp();
        // The game's table of the six cases.
        const uint32_t cases[6] = {0x8006EDC0u, 0x8006ED5Cu, 0x8006EDACu, 0x8006ED98u, 0x8006ED2Cu, 0x8006EDE4u};
        for (uint32_t m = 0; m < 6; ++m) set_word(0x80011698u + 4 * m, cases[m]);
    }
};

TEST_F(SoundTick, RequestsGiveTheTickModeAndRate) {
    struct Case {
        uint32_t request, video, mode, rate, no_timer;
    } cases[] = {
        {1, 0, 5, 60, 0},          {1, 1, 60, 60, 0},   {4, 1, 5, 50, 0},       {4, 0, 50, 50, 0},
        {0x1001, 0, 5, 60, 1},     {2, 0, 2, 240, 0},   {3, 1, 3, 120, 0},      {0, 1, 0, 50, 0},
        {0, 0, 0, 60, 0},          {5, 1, 5, 50, 0},    {5, 2, 5, 60, 0},       {0, 2, 0, 60, 0},
        {1, 2, 60, 60, 0},         {4, 2, 50, 50, 0},   {6, 0, 6, 6, 0},        {0x1FFF, 0, 0xFFF, 0xFFF, 1},
        {0x80000000u, 0, 0x80000000u, 60, 0},           {0xFFFFF000u, 1, 0, 50, 1},
    };
    for (const Case& c : cases) {
        set_word(snd::kVideoMode, c.video);
        call_routine(snd::kTickSetUp, c.request);
        EXPECT_EQ(word(snd::kTickMode), c.mode) << std::hex << c.request << " video " << c.video;
        EXPECT_EQ(word(snd::kTickRate), c.rate) << std::hex << c.request << " video " << c.video;
        EXPECT_EQ(word(snd::kNoTimer), c.no_timer) << std::hex << c.request;
    }
}

TEST_F(SoundTick, TheSecondTranslationOfThe50HzCaseWorksOnlyForItsEntry) {
    set_word(snd::kVideoMode, 0);
    set_word(snd::kTickRate, 7);
    ctx.pc = 0;
    psx_alias_body_8006ECB8(&ctx, 0x8006ED5Cu);
    EXPECT_EQ(word(snd::kTickRate), 7u);
    EXPECT_EQ(ctx.pc, 0u);
    psx_alias_body_8006ECB8(&ctx, 0x8006ED2Cu);
    EXPECT_EQ(word(snd::kTickRate), 50u);
    EXPECT_EQ(word(snd::kTickMode), 50u);
    EXPECT_EQ(ctx.pc, 0x8006EE30u) << "then on to the return";
    set_word(snd::kVideoMode, 1);
    psx_alias_body_8006ECB8(&ctx, 0x8006ED2Cu);
    EXPECT_EQ(ctx.pc, 0x8006ED78u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 5u);
}

}  // namespace
}  // namespace Tamarind::test
