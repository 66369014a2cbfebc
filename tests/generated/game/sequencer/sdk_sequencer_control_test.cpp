// The sequencer's open, tick and requests: sequence open and header set-up,
// the tick set-up on the machine's timer 2 and its handlers, the per-tick
// pass and the key-on entry under the busy word, the reset, stop, start and
// play-state handlers, play and stop requests, fades, tempo ramps and the
// slot reset.
#include <cstring>

#include "generated/game/sdkirq/irq_manager_machine.h"
#include "sequencer_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kData = 0x80180000u;

class SequencerControl : public SequencerMachine {
protected:
    // Opens `data` (header and events) placed at kData; v0 of the open.
    uint32_t open(const std::vector<uint8_t>& data, uint32_t bank = 3) {
        put_bytes(kData, data);
        return call_routine(seq::kOpen, kData, bank);
    }
    std::vector<uint32_t> targets() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls) out.push_back(c.target);
        return out;
    }
};

// ---- Sequence open --------------------------------------------------------

TEST_F(SequencerControl, OpenTakesTheLowestFreeSlotAndSetsUpItsRecord) {
    set_word(seq::kOpenMask, 0x5);
    std::vector<uint8_t> data = seq::header(480, 500000);
    data.insert(data.end(), {0x83, 0x68, 0x90});
    EXPECT_EQ(open(data, 0x10007), 1u);
    EXPECT_EQ(word(seq::kOpenMask), 0x7u);
    const uint32_t r = seq::record(1);
    EXPECT_EQ(word(r + seq::kTempo0), 120u);
    EXPECT_EQ(word(r + seq::kTempo), 120u);
    EXPECT_EQ(half(r + seq::kResolution), 480u);
    EXPECT_EQ(half(r + seq::kCountdown), 0xFFFFu);
    EXPECT_EQ(half(r + seq::kStep), 160u);
    EXPECT_EQ(half(r + seq::kStep0), 160u);
    EXPECT_EQ(half(r + seq::kBank), 7u);
    EXPECT_EQ(word(r + seq::kDelta), 4880u);
    EXPECT_EQ(word(r + seq::kDelta0), 4880u);
    EXPECT_EQ(word(r + seq::kElapsed), 4880u);
    for (uint32_t f : {seq::kPos, seq::kStart, seq::kSaved}) EXPECT_EQ(word(r + f), kData + 17) << f;
    for (uint32_t c = 0; c < 16; ++c) {
        EXPECT_EQ(byte(r + seq::kProgram + c), c);
        EXPECT_EQ(byte(r + seq::kPan + c), 64u);
        EXPECT_EQ(half(r + seq::kVolume + 2 * c), 127u);
    }
    EXPECT_EQ(half(r + seq::kVelocity), 127u);
    EXPECT_EQ(flags(1), 0u) << "the open asks for nothing";
    EXPECT_TRUE(calls.empty());
}

TEST_F(SequencerControl, OpenTurnsTheTempoIntoTheTickStep) {
    struct Case {
        uint32_t resolution, tempo, rate;
        uint32_t bpm;
        uint16_t countdown, step;
    } cases[] = {
        {24, 2000000, 240, 30, 200, 200},        // countdown mode
        {480, 500001, 60, 120, 0xFFFF, 160},     // rounded up at open
        {1, 6666666, 1, 9, 0xFFFF, 1},           // a remainder of 30 x rate stays
        {1, 6000000, 1, 10, 0xFFFF, 2},          // one above it rounds up
        {0, 500000, 60, 120, 0xFFFF, 0xFFFF},    // no resolution: the divide's -1
        {480, 0, 60, 0, 0xFFFF, 0xFFFF},         // no tempo: 60,000,000 / 0 rounds to 0
    };
    for (const Case& c : cases) {
        set_word(seq::kOpenMask, 0);
        set_word(seq::kTickRate, c.rate);
        std::vector<uint8_t> data = seq::header(c.resolution, c.tempo);
        data.push_back(0);
        ASSERT_EQ(open(data), 0u);
        const uint32_t r = seq::record(0);
        EXPECT_EQ(word(r + seq::kTempo0), c.bpm) << c.tempo;
        EXPECT_EQ(half(r + seq::kCountdown), c.countdown) << c.resolution << " " << c.tempo;
        EXPECT_EQ(half(r + seq::kStep), c.step) << c.resolution << " " << c.tempo;
        EXPECT_EQ(half(r + seq::kStep0), c.step);
    }
}

TEST_F(SequencerControl, RefusedHeadersAndAFullMask) {
    // A version other than 1: -1, the slot's bit kept.
    EXPECT_EQ(open(seq::header(480, 500000, 0x70, 2)), 0xFFFFFFFFu);
    EXPECT_EQ(word(seq::kOpenMask), 1u);
    EXPECT_EQ(word(seq::record(0) + seq::kPos), kData + 8);
    ASSERT_EQ(calls_to(seq::kPrint).size(), 1u);
    EXPECT_EQ(calls_to(seq::kPrint)[0].a0, 0x800116B0u);
    // A format byte neither 0x53 nor 0x70: the slot comes back.
    calls.clear();
    EXPECT_EQ(open(seq::header(480, 500000, 0x54)), 1u);
    EXPECT_EQ(word(seq::kOpenMask), 3u);
    EXPECT_EQ(word(seq::record(1) + seq::kPos), kData);
    EXPECT_EQ(half(seq::record(1) + seq::kCountdown), 1u);
    EXPECT_EQ(calls_to(seq::kPrint).at(0).a0, 0x800116C8u);
    // Every bit set: -1 and nothing else.
    calls.clear();
    set_word(seq::kOpenMask, 0xFFFFFFFFu);
    set_word(seq::record(2) + seq::kPos, 0x1234);
    EXPECT_EQ(open(seq::header(480, 500000)), 0xFFFFFFFFu);
    EXPECT_EQ(calls_to(seq::kPrint).at(0).a0, 0x800116ECu);
    EXPECT_EQ(word(seq::record(2) + seq::kPos), 0x1234u);
}

TEST_F(SequencerControl, OpenSearchesAll32MaskBitsWhateverTheSlotCount) {
    constexpr uint32_t kRecord16 = 0x80170000u;
    set_word(seq::kSlotTable + 64, kRecord16);
    set_word(seq::kOpenMask, 0xFFFF);
    EXPECT_EQ(open(seq::header(480, 500000)), 16u);
    EXPECT_EQ(word(seq::kOpenMask), 0x1FFFFu);
    EXPECT_EQ(word(kRecord16 + seq::kTempo0), 120u) << "slot 16's record through table word 16";
}

// ---- Tick timer -------------------------------------------------------------

class SequencerTick : public SequencerControl {
protected:
    void SetUp() override {
        SequencerControl::SetUp();
        set_word(0x800843B0u, 0x1F801100u);
        set_word(0x800843ACu, 0x1F801070u);
        const uint32_t bits[4] = {0x10, 0x20, 0x40, 0x01};
        for (uint32_t i = 0; i < 4; ++i) set_word(0x800843B4u + 4 * i, bits[i]);
        set_word(seq::kFrameCount, 0);
        set_word(seq::kTickIrq, 0xFFFFFFFFu);
        set_word(seq::kHalfRate, 0);
        set_word(seq::kPrevVblank, 0);
        set_word(seq::kNoTimer, 0);
    }
    static uint32_t timer2_target() { return psx_read_half(0x1F801128u); }
    static uint32_t timer2_mode() { return psx_read_half(0x1F801124u) & 0x3FFu; }
    uint32_t set_up(uint32_t rate, uint32_t entry = seq::kTickSetUpOwn) {
        set_word(seq::kRateCode, rate);
        return call_routine(entry);
    }
};

TEST_F(SequencerTick, RateCode60RunsTimer2AtTwiceTheRateWithTheHalvingHandler) {
    set_up(60);
    EXPECT_EQ(timer2_target(), 35280u);
    EXPECT_EQ(timer2_mode(), 0x258u);
    EXPECT_EQ(i_mask & 0x40u, 0x40u);
    EXPECT_EQ(word(seq::kHalfRate), 1u);
    EXPECT_EQ(word(seq::kTickIrq), 6u);
    ASSERT_EQ(calls_to(seq::kIrqHandler).size(), 1u);
    EXPECT_EQ(calls_to(seq::kIrqHandler)[0].a0, 6u);
    EXPECT_EQ(calls_to(seq::kIrqHandler)[0].a1, seq::kHalvingHandler);
}

// The tick on the SDK's own interrupt manager rather than a stand-in: timer
// 2 runs at twice the rate, the manager hands each of its interrupts to the
// halving handler, and every second one runs the pass.
class SequencerTickOnManager : public WithIrqManager<SequencerTick> {
protected:
    void SetUp() override {
        WithIrqManager::SetUp();
        unstub(seq::kIrqHandler);
        lay_out_irq_manager();
        ctx.cop0[PSX_COP0_SR] = 0x400u;
        ASSERT_EQ(call_routine(irqm::kStartUp), irqm::kState);
    }
};

TEST_F(SequencerTickOnManager, AnEmulatedSecondRunsSixtyPasses) {
    uint32_t passes = 0;
    stub(seq::kPass, [&](CPUState&) { ++passes; });
    set_up(60);
    ASSERT_EQ(timer2_target(), 35280u);
    // Half a timer period in, so no interrupt falls on the second's edges.
    constexpr uint64_t kSecond = 33'868'800, kPeriod = 35'280 * 8;
    idle_until([] { return false; }, kPeriod / 2, 0);
    const uint32_t before = passes;
    idle_until([] { return false; }, kSecond, 0);
    EXPECT_EQ(passes - before, 60u);
}

TEST_F(SequencerTick, ComputedAndFixedRates) {
    struct Case {
        uint32_t rate, no_timer;
        uint32_t target, handler, half_rate;
    } cases[] = {
        {70, 0, 60480, seq::kPass, 0}, {69, 0, 30678, seq::kHalvingHandler, 1}, {240, 0, 17640, seq::kPass, 0},
        {2, 1, 17640, seq::kPass, 0},  {3, 1, 35280, seq::kPass, 0},
    };
    for (const Case& c : cases) {
        calls.clear();
        set_word(seq::kHalfRate, 0);
        set_word(seq::kNoTimer, c.no_timer);
        set_up(c.rate);
        EXPECT_EQ(timer2_target(), c.target) << c.rate;
        EXPECT_EQ(word(seq::kHalfRate), c.half_rate) << c.rate;
        ASSERT_EQ(calls_to(seq::kIrqHandler).size(), 1u) << c.rate;
        EXPECT_EQ(calls_to(seq::kIrqHandler)[0].a1, c.handler) << c.rate;
    }
    // A computed rate with the voice layer's own timer asked for: nothing.
    calls.clear();
    set_word(seq::kTickIrq, 0x77);
    set_up(60);
    EXPECT_TRUE(calls_to(seq::kIrqHandler).empty());
    EXPECT_EQ(word(seq::kTickIrq), 0x77u);
}

TEST_F(SequencerTick, RateCode0ChangesNothing) {
    const uint32_t before_target = timer2_target();
    EXPECT_EQ(set_up(0), 1u);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(timer2_target(), before_target);
    EXPECT_EQ(word(seq::kTickIrq), 0xFFFFFFFFu);
    EXPECT_EQ(word(seq::kHalfRate), 0u);
    EXPECT_EQ(word(seq::kFrameCount), 0u);
}

TEST_F(SequencerTick, VerticalBlankHandlerChainsTheOneItFoundAndShutdownRestoresIt) {
    constexpr uint32_t kPrevious = 0x80123450u;
    handlers[0] = kPrevious;
    set_up(5, seq::kTickSetUpOwn);
    EXPECT_EQ(word(seq::kTickIrq), 0u);
    EXPECT_EQ(word(seq::kPrevVblank), kPrevious);
    EXPECT_EQ(handlers[0], seq::kVblankHandler);
    EXPECT_EQ(i_mask & 0x01u, 0x01u) << "timer number 3 enables the table's fourth bit";
    // The handler: the previous one first, then the pass.
    std::vector<uint32_t> order;
    stub(kPrevious, [&](CPUState&) { order.push_back(kPrevious); });
    stub(seq::kPass, [&](CPUState&) { order.push_back(seq::kPass); });
    call_routine(seq::kVblankHandler);
    EXPECT_EQ(order, (std::vector<uint32_t>{kPrevious, seq::kPass}));
    // Shutdown: the previous handler back, no tick installed.
    calls.clear();
    call_routine(seq::kTickShutdown);
    EXPECT_EQ(handlers[0], kPrevious);
    EXPECT_EQ(word(seq::kTickIrq), 0xFFFFFFFFu);
    // A second shutdown only clears the half-rate flag.
    calls.clear();
    set_word(seq::kHalfRate, 3);
    call_routine(seq::kTickShutdown);
    EXPECT_TRUE(calls_to(seq::kIrqHandler).empty());
    EXPECT_EQ(word(seq::kHalfRate), 0u);
}

TEST_F(SequencerTick, PerFrameRoutineIsCountedAndRemoved) {
    set_up(5, seq::kTickSetUpFrame);
    set_up(5, seq::kTickSetUpFrame);
    EXPECT_EQ(word(seq::kFrameCount), 2u);
    const auto frame = calls_to(seq::kFrameRoutine);
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[1].a0, seq::kPass);
    EXPECT_TRUE(calls_to(seq::kIrqHandler).empty());
    // With the count up, even a timer rate registers the per-frame routine.
    set_up(60);
    EXPECT_EQ(calls_to(seq::kFrameRoutine).size(), 3u);
    EXPECT_TRUE(calls_to(seq::kIrqHandler).empty());
    calls.clear();
    call_routine(seq::kTickShutdown);
    ASSERT_EQ(calls_to(seq::kFrameRoutine).size(), 1u);
    EXPECT_EQ(calls_to(seq::kFrameRoutine)[0].a0, 0u);
    EXPECT_EQ(word(seq::kFrameCount), 0u);
    // The voice layer running without a timer: the shutdown does nothing.
    set_up(5, seq::kTickSetUpFrame);
    set_word(seq::kNoTimer, 1);
    call_routine(seq::kTickShutdown);
    EXPECT_EQ(word(seq::kFrameCount), 1u);
}

TEST_F(SequencerTick, HalvingHandlerRunsThePassEverySecondCall) {
    int passes = 0;
    std::vector<int> seen;
    stub(seq::kPass, [&](CPUState&) { ++passes; });
    set_word(seq::kToggle, 0);
    for (int i = 0; i < 4; ++i) {
        call_routine(seq::kHalvingHandler);
        seen.push_back(passes);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_EQ(word(seq::kToggle), 0u);
}

// ---- Per-tick pass -------------------------------------------------------------

TEST_F(SequencerControl, ABusyPassWritesOnlyItsSavedRegisters) {
    set_word(seq::kBusy, 1);
    set_word(seq::kOpenMask, 0xFFFF);
    for (uint32_t s = 0; s < 16; ++s) set_flags(s, 0xFF);
    std::vector<uint8_t> before(ram, ram + 0x200000);
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    for (int reg = 1; reg < 32; ++reg)
        if (reg != PSX_REG_SP) ctx.gpr[reg] = 0xA5000000u + reg;
    call_routine(seq::kPass);
    std::vector<uint32_t> changed;
    for (uint32_t a = 0; a < 0x200000; ++a)
        if (ram[a] != before[a]) changed.push_back(a);
    ASSERT_FALSE(changed.empty());
    EXPECT_GE(changed.front(), (sp - 72 + 32) & 0x1FFFFFu);
    EXPECT_LT(changed.back(), sp & 0x1FFFFFu);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SequencerControl, PassVisitsOpenSlotsBelowTheSlotCount) {
    set_half(seq::kSlotCount, 3);
    set_word(seq::kOpenMask, 0b101);
    for (uint32_t s = 0; s < 4; ++s) set_flags(s, 0x8);
    call_routine(seq::kPass);
    EXPECT_EQ(flags(0), 0u);
    EXPECT_EQ(byte(seq::record(0) + seq::kPlayState), 1u);
    EXPECT_EQ(flags(1), 0x8u);
    EXPECT_EQ(flags(2), 0u);
    EXPECT_EQ(flags(3), 0x8u) << "slot 3 lies beyond the slot count";
    EXPECT_EQ(busy_seen, (std::vector<uint32_t>{1}));
    EXPECT_EQ(word(seq::kBusy), 0u);
    // Slot count 0, or no records: nothing visited, the key-on pass still.
    for (auto [count, records] : {std::pair<int, int>{0, 1}, {3, 0}}) {
        set_half(seq::kSlotCount, static_cast<uint16_t>(count));
        set_half(seq::kRecordsPerSlot, static_cast<uint16_t>(records));
        set_flags(0, 0x8);
        call_routine(seq::kPass);
        EXPECT_EQ(flags(0), 0x8u) << count << " " << records;
    }
    EXPECT_EQ(busy_seen.size(), 3u);
}

TEST_F(SequencerControl, PassGivesEachRequestToItsHandlerInOrder) {
    std::vector<uint32_t> order;
    for (uint32_t f : {seq::kInterpreter, seq::kRamp, seq::kFadeIn, seq::kFadeOut})
        stub(f, [&order, f](CPUState& c) { order.push_back(f | (c.gpr[PSX_REG_A0] << 28)); });
    set_word(seq::kOpenMask, 0b110);
    set_flags(1, 0x1 | 0x40 | 0x80 | 0x10);
    set_flags(2, 0x20);  // a fade-out that is not playing
    call_routine(seq::kPass);
    EXPECT_EQ(order, (std::vector<uint32_t>{seq::kInterpreter | 1u << 28, seq::kFadeIn | 1u << 28,
                                            seq::kRamp | 1u << 28, seq::kRamp | 1u << 28}));
    EXPECT_EQ(flags(1), 0xD1u);
    // Either ramp flag alone: one step.
    for (uint32_t ramp : {0x40u, 0x80u}) {
        order.clear();
        set_flags(1, 0x1 | ramp);
        call_routine(seq::kPass);
        EXPECT_EQ(order, (std::vector<uint32_t>{seq::kInterpreter | 1u << 28, seq::kRamp | 1u << 28})) << ramp;
    }
    // Stop and reset: the stop handler, the reset handler, then no flags.
    calls.clear();
    order.clear();
    set_flags(1, 0x2 | 0x4);
    set_byte(seq::record(1) + seq::kPlayState, 1);
    call_routine(seq::kPass);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(flags(1), 0u);
    EXPECT_EQ(calls_to(seq::kRelease).size(), 2u);
    EXPECT_EQ(byte(seq::record(1) + seq::kPlayState), 0u);
}

TEST_F(SequencerControl, AResetCalledDirectlyRunsAgainAtTheNextPass) {
    set_word(seq::kOpenMask, 1 << 3);
    set_flags(3, 0x19);
    EXPECT_EQ(call_routine(seq::kResetSlot, 0x00010003u), 0x7Fu);
    EXPECT_EQ(flags(3), 0x14u);
    ASSERT_EQ(calls_to(seq::kRelease).size(), 1u);
    EXPECT_EQ(calls_to(seq::kRelease)[0].a0, 3u);
    call_routine(seq::kPass);
    EXPECT_EQ(flags(3), 0u);
    EXPECT_EQ(calls_to(seq::kRelease).size(), 2u);
}

TEST_F(SequencerControl, KeyOnEntryHonoursTheBusyWord) {
    set_word(seq::kBusy, 1);
    EXPECT_EQ(call_routine(seq::kKeyOnEntry), 1u);
    EXPECT_TRUE(calls.empty());
    set_word(seq::kBusy, 0);
    call_routine(seq::kKeyOnEntry);
    EXPECT_EQ(busy_seen, (std::vector<uint32_t>{1}));
    EXPECT_EQ(word(seq::kBusy), 0u);
}

// ---- Reset, start, stop and play-state handlers -------------------------------

TEST_F(SequencerControl, ResetPutsTheRecordBackToItsStart) {
    const uint32_t r = seq::record(0);
    set_word(r + seq::kStart, kData);
    set_word(r + seq::kPos, kData + 50);
    set_word(r + seq::kDelta0, 123);
    set_word(r + seq::kTempo0, 140);
    set_half(r + seq::kStep0, 0x9001);
    for (uint32_t f : {seq::kStatus, seq::kChannel, seq::kParam1, seq::kLoopCount, seq::kPlayState})
        set_byte(r + f, 9);
    for (uint32_t c = 0; c < 16; ++c) set_byte(r + seq::kProgram + c, 0xEE);
    set_half(r + seq::kPasses, 4);
    set_word(r + seq::kElapsed, 1000);
    set_flags(0, 0x1 | 0x2 | 0x8 | 0x10);
    EXPECT_EQ(call_routine(seq::kResetAny, 0, 0x10000), 0x7Fu);
    EXPECT_EQ(flags(0), 0x14u);
    EXPECT_EQ(word(r + seq::kPos), kData);
    EXPECT_EQ(word(r + seq::kSaved), kData);
    EXPECT_EQ(word(r + seq::kDelta), 123u);
    EXPECT_EQ(word(r + seq::kTempo), 140u);
    EXPECT_EQ(half(r + seq::kStep), 0x9001u);
    EXPECT_EQ(word(r + seq::kElapsed), 0u);
    EXPECT_EQ(half(r + seq::kPasses), 0u);
    for (uint32_t f : {seq::kStatus, seq::kChannel, seq::kParam1, seq::kLoopCount, seq::kPlayState})
        EXPECT_EQ(byte(r + f), 0u) << f;
    for (uint32_t c = 0; c < 16; ++c) {
        EXPECT_EQ(byte(r + seq::kProgram + c), c);
        EXPECT_EQ(byte(r + seq::kPan + c), 0x40u);
        EXPECT_EQ(half(r + seq::kVolume + 2 * c), 0x7Fu);
    }
    EXPECT_EQ(half(r + seq::kFadeL), 0x7Fu);
    EXPECT_EQ(half(r + seq::kFadeR), 0x7Fu);
}

TEST_F(SequencerControl, StartStopAndPlayStateHandlers) {
    call_routine(0x8006EAD8u, seq::kWorkArea, 8, 2);  // two records a slot
    const uint32_t r = seq::kWorkArea + 0xAC * 5;     // slot 2, sequence 1
    set_word(r + seq::kStart, kData);
    set_half(r + seq::kVolL, 90);
    set_half(r + seq::kVolR, 80);
    set_word(r + seq::kFlags, 0x204);
    call_routine(seq::kStartRequest, 2, 1, 3);
    EXPECT_EQ(word(r + seq::kFlags), 0x1u);
    EXPECT_EQ(word(r + seq::kPos), kData);
    EXPECT_EQ(half(r + seq::kPlayCount), 3u);
    ASSERT_EQ(calls_to(seq::kVolumeSet).size(), 1u);
    EXPECT_TRUE(args_are(calls_to(seq::kVolumeSet)[0], 0x0102, 90, 80, 0));
    // Stop handler: voices of key 0x0102 released, flag 0x2 cleared.
    set_word(r + seq::kFlags, 0x3);
    set_byte(r + seq::kPlayState, 1);
    EXPECT_EQ(call_routine(seq::kStopHandler, 2, 1), 0x1u);
    EXPECT_EQ(calls_to(seq::kRelease).at(0).a0, 0x0102u);
    EXPECT_EQ(byte(r + seq::kPlayState), 0u);
    // Play-state set and clear: v0 = the record.
    set_word(r + seq::kFlags, 0x109);
    EXPECT_EQ(call_routine(seq::kPlayStateSet, 2, 1), r);
    EXPECT_EQ(byte(r + seq::kPlayState), 1u);
    EXPECT_EQ(word(r + seq::kFlags), 0x101u);
    EXPECT_EQ(call_routine(seq::kPlayStateClear, 2, 1), r);
    EXPECT_EQ(byte(r + seq::kPlayState), 0u);
    EXPECT_EQ(word(r + seq::kFlags), 0x1u);
}

// ---- Play and stop requests -------------------------------------------------------

TEST_F(SequencerControl, PlayRequestModes) {
    const uint32_t r = seq::record(4);
    set_half(r + seq::kVolL, 0x60);
    set_half(r + seq::kVolR, 0x50);
    set_half(r + seq::kPasses, 3);
    set_flags(4, 0x204);
    call_routine(seq::kPlaySlot, 4, 0x101, 1);
    EXPECT_EQ(flags(4), 0x1u);
    EXPECT_EQ(half(r + seq::kPlayCount), 1u);
    EXPECT_EQ(half(r + seq::kPasses), 0u);
    EXPECT_EQ(byte(r + seq::kPlayState), 1u);
    ASSERT_EQ(calls_to(seq::kVolumeSet).size(), 1u);
    EXPECT_TRUE(args_are(calls_to(seq::kVolumeSet)[0], 4, 0x60, 0x50, 0));
    // Mode 0 on flags 0x205: 0x003.
    set_flags(4, 0x205);
    EXPECT_EQ(call_routine(seq::kPlaySlot, 4, 0, 0), 0x3u);
    EXPECT_EQ(flags(4), 0x3u);
    // Mode 7: only 0x200 and 0x4 cleared, the count stored.
    set_flags(4, 0x2FF);
    EXPECT_EQ(call_routine(seq::kPlaySlot, 4, 7, 9), 1u);
    EXPECT_EQ(flags(4), 0xFBu);
    EXPECT_EQ(half(r + seq::kPlayCount), 9u);
    // Every argument: slot 2, sequence 1 is key 0x0102.
    call_routine(0x8006EAD8u, seq::kWorkArea, 8, 2);
    calls.clear();
    call_routine(seq::kPlayAny, 2, 1, 1, 0);
    EXPECT_EQ(calls_to(seq::kVolumeSet).at(0).a0, 0x0102u);
    EXPECT_EQ(word(seq::kWorkArea + 5 * 0xAC + seq::kFlags), 0x1u);
}

TEST_F(SequencerControl, StopRequestKeepsTheVolumeAndAsksForTheStop) {
    const uint32_t r = seq::record(5);
    set_half(r + seq::kVolL, 33);
    set_half(r + seq::kVolR, 44);
    set_flags(5, 0x19);
    EXPECT_EQ(call_routine(seq::kStopSlot, 0x10005), 0x12u);
    EXPECT_EQ(flags(5), 0x12u);
    EXPECT_EQ(half(r + seq::kFadeL), 33u);
    EXPECT_EQ(half(r + seq::kFadeR), 44u);
    EXPECT_EQ(calls_to(seq::kVolumeGet).at(0).a0, 5u);
    set_flags(5, 0x2);
    EXPECT_EQ(call_routine(seq::kStopAny, 5, 0), 0x2u);
}

// ---- Fades, tempo ramps, slot reset --------------------------------------------

struct Fade {
    int16_t interval, gate, amount;
    uint32_t count;
    uint16_t left, right;
    // After the step.
    uint16_t left_after, right_after, amount_after;
    bool flag_after;
};

class SequencerFades : public SequencerControl {
protected:
    void run(uint32_t routine, uint32_t flag, const Fade& f) {
        const uint32_t r = seq::record(6);
        set_half(r + seq::kFadeInterval, static_cast<uint16_t>(f.interval));
        set_half(r + seq::kFadeGate, static_cast<uint16_t>(f.gate));
        set_half(r + seq::kFadeAmount, static_cast<uint16_t>(f.amount));
        set_word(r + seq::kFadeCount, f.count);
        set_half(r + seq::kVolL, f.left);
        set_half(r + seq::kVolR, f.right);
        set_flags(6, flag | 1);
        calls.clear();
        call_routine(routine, 6, 0);
        const std::string at = std::to_string(f.interval) + " " + std::to_string(f.amount) + " " +
                               std::to_string(f.left) + "/" + std::to_string(f.right);
        EXPECT_EQ(word(r + seq::kFadeCount), f.count - 1) << at;
        EXPECT_EQ(half(r + seq::kVolL), f.left_after) << at;
        EXPECT_EQ(half(r + seq::kVolR), f.right_after) << at;
        EXPECT_EQ(half(r + seq::kFadeL), f.left_after) << at;
        EXPECT_EQ(half(r + seq::kFadeR), f.right_after) << at;
        EXPECT_EQ(half(r + seq::kFadeAmount), f.amount_after) << at;
        EXPECT_EQ((flags(6) & flag) != 0, f.flag_after) << at;
        EXPECT_EQ(flags(6) & 1u, 1u);
    }
};

TEST_F(SequencerFades, FadeOutSteps) {
    const Fade cases[] = {
        {3, 1, 5, 7, 40, 30, 39, 29, 4, true},       // a step tick
        {3, 1, 0, 8, 40, 30, 40, 30, 0, true},       // between steps: no end test
        {-10, 1, 50, 5, 25, 8, 0, 0, 40, false},     // 8 < 10: silence
        {-10, 1, 50, 5, 60, 70, 50, 60, 40, true},
        {1, 1, 0, 5, 40, 30, 0, 0, 0xFFFF, false},   // the amount runs out
        {3, 0, 5, 7, 40, 30, 40, 30, 5, true},       // gate 0: no change
        {3, 0, 5, 1, 40, 30, 40, 30, 5, false},      // ... ended by the count
        {1, 1, 5, 0, 40, 30, 39, 29, 4, true},       // count 0 wraps: a step
    };
    for (const Fade& f : cases) run(seq::kFadeOut, 0x20, f);
    // The amount running out sets the volume without reading it first.
    run(seq::kFadeOut, 0x20, cases[4]);
    EXPECT_EQ(calls_to(seq::kVolumeGet).size(), 1u) << "only the final refresh";
}

TEST_F(SequencerFades, FadeInSteps) {
    const Fade cases[] = {
        {3, 1, 5, 7, 40, 30, 41, 31, 4, true},
        {3, 1, 0, 8, 40, 30, 40, 30, 0, true},
        {-10, 1, 50, 5, 100, 60, 110, 70, 40, true},
        {-10, 1, 50, 5, 120, 60, 0x7F, 0x7F, 40, false},  // 130 > 127: full volume
        {1, 1, 0, 5, 40, 30, 0x7F, 0x7F, 0xFFFF, false},
        {-5, 1, 3, 5, 40, 30, 0x7F, 0x7F, 0xFFFE, false},
        {1, 1, 5, 5, 0x7F, 0x10, 0x7F, 0x7F, 4, false},   // the left side reaches 128
        {3, 0, 5, 1, 40, 30, 40, 30, 5, false},
    };
    for (const Fade& f : cases) run(seq::kFadeIn, 0x10, f);
    // The negative amount path reads the volume before testing the amount.
    run(seq::kFadeIn, 0x10, {-5, 1, 3, 5, 40, 30, 0x7F, 0x7F, 0xFFFE, false});
    EXPECT_EQ(calls_to(seq::kVolumeGet).size(), 2u);
    run(seq::kFadeIn, 0x10, {1, 1, 0, 5, 40, 30, 0x7F, 0x7F, 0xFFFF, false});
    EXPECT_EQ(calls_to(seq::kVolumeGet).size(), 1u);
}

TEST_F(SequencerControl, TempoRampSteps) {
    const uint32_t r = seq::record(7);
    struct Case {
        int16_t interval;
        uint32_t count, tempo, target, rate;
        uint32_t tempo_after;
        uint16_t step_after;
        bool ramping;
    } cases[] = {
        {4, 9, 120, 200, 60, 121, 161, true},
        {4, 8, 120, 200, 60, 120, 0xEEEE, true},  // between steps: nothing else
        {-5, 30, 100, 98, 60, 98, 130, false},    // clamped, ended
        {-5, 30, 100, 110, 60, 105, 140, true},
        {0, 30, 100, 110, 60, 100, 133, true},    // interval 0: no change
        {0, 1, 100, 110, 60, 100, 133, false},    // ended by the count
        {1, 0, 119, 120, 60, 120, 160, false},    // count 0 wraps, target reached
        {1, 5, 119, 200, 0, 120, 1, true},        // tick rate 0: step 1
    };
    set_half(r + seq::kResolution, 480);
    for (const Case& c : cases) {
        set_half(r + seq::kRampInterval, static_cast<uint16_t>(c.interval));
        set_word(r + seq::kRampCount, c.count);
        set_word(r + seq::kTempo, c.tempo);
        set_word(r + seq::kRampTarget, c.target);
        set_word(seq::kTickRate, c.rate);
        set_half(r + seq::kStep, 0xEEEE);
        set_flags(7, 0xC1);
        call_routine(seq::kRamp, 7, 0);
        EXPECT_EQ(word(r + seq::kRampCount), c.count - 1);
        EXPECT_EQ(word(r + seq::kTempo), c.tempo_after) << c.interval << " " << c.count;
        EXPECT_EQ(half(r + seq::kStep), c.step_after) << c.interval << " " << c.count;
        EXPECT_EQ(flags(7), c.ramping ? 0xC1u : 0x01u) << c.interval << " " << c.count;
    }
}

TEST_F(SequencerControl, SlotResetClearsItsMaskBitAndNeutralisesItsRecords) {
    set_word(seq::kOpenMask, 0xFFFFFFFFu);
    const uint32_t r = seq::record(3);
    set_flags(3, 0x3F);
    set_byte(r + seq::kChainSlot, 2);
    set_half(r + seq::kFadeGate, 4);
    set_word(r + seq::kRampTarget, 99);
    set_half(r + seq::kVolL, 5);
    EXPECT_EQ(call_routine(seq::kSlotResetEntry, 0x10003u), 0u);
    EXPECT_EQ(word(seq::kOpenMask), 0xFFFFFFF7u);
    EXPECT_EQ(flags(3), 0u);
    EXPECT_EQ(byte(r + seq::kChainSlot), 0xFFu);
    EXPECT_EQ(half(r + seq::kFadeGate), 0u);
    EXPECT_EQ(word(r + seq::kRampTarget), 0u);
    EXPECT_EQ(half(r + seq::kVolL), 0x7Fu);
    EXPECT_EQ(half(r + seq::kVolR), 0x7Fu);
    EXPECT_EQ(ctx.gpr[PSX_REG_A2], 1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], r);
    // Volume 0/0 applied at once to key 3, then its voices released.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(args_are(calls[0], 3, 0, 0, 1));
    EXPECT_EQ(calls[1].target, seq::kRelease);
    // No records: the mask bit still goes, v0 the new mask.
    set_half(seq::kRecordsPerSlot, 0);
    EXPECT_EQ(call_routine(seq::kSlotResetEntry2, 4), 0xFFFFFFE7u);
    EXPECT_EQ(word(seq::kOpenMask), 0xFFFFFFE7u);
}

}  // namespace
}  // namespace Tamarind::test
