// Controller events through the game's table of case addresses: the bank,
// volume, pan and program-byte cases, the cases that call routines built
// elsewhere, numbers beyond the table, the parameter bytes, loops of the
// selector and loop-count controllers, and the sequence callback.
#include "sequencer_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kData = 0x80180000u;

class SequencerControllers : public SequencerMachine {
protected:
    void SetUp() override {
        SequencerMachine::SetUp();
        write_controller_table();
    }
    // Controller `number` of slot s, sequence q with the value and the
    // delta time that follow at kData.
    uint32_t controller(uint32_t s, uint32_t q, uint32_t number, std::vector<uint8_t> rest) {
        put_bytes(kData, rest);
        const uint32_t r = rec(s, q);
        set_word(r + seq::kPos, kData);
        set_word(r + seq::kDelta, 0xDDDD);
        call_routine(seq::kController, s, q, number);
        return r;
    }
    uint32_t rec(uint32_t s, uint32_t q) const {
        return word(seq::kSlotTable + 4 * (s & 0xFFFF)) + seq::kRecordBytes * (q & 0xFFFF);
    }
};

TEST_F(SequencerControllers, BankVolumeAndPanCases) {
    uint32_t r = controller(3, 0, seq::kCtlBank, {0x45, 0x02});
    EXPECT_EQ(half(r + seq::kBank), 0x45u);
    EXPECT_EQ(word(r + seq::kDelta), 20u);
    EXPECT_EQ(word(r + seq::kPos), kData + 2);
    // Volume of slot 3, sequence 1 (key 0x0103), channel 2: the voices get
    // the new volume while the record still holds the old one.
    call_routine(0x8006EAD8u, seq::kWorkArea, 8, 2);
    r = rec(3, 1);
    set_byte(r + seq::kChannel, 2);
    set_byte(r + seq::kProgram + 2, 9);
    set_byte(r + seq::kPan + 2, 0x30);
    set_half(r + seq::kBank, 4);
    set_half(r + seq::kVolume + 4, 50);
    uint16_t volume_during = 0;
    stub(seq::kVoicesVolume, [&](CPUState& c) {
        volume_during = half(r + seq::kVolume + 4);
        calls.push_back({seq::kVoicesVolume, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2],
                         c.gpr[PSX_REG_A3], word(c.gpr[PSX_REG_SP] + 16), 0});
    });
    calls.clear();
    controller(3, 1, 0x1000 | seq::kCtlVolume, {200, 0x01});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(args_are(calls[0], 0x0103, 4, 9, 200));
    EXPECT_EQ(calls[0].s16, 0x30u);
    EXPECT_EQ(volume_during, 50u);
    EXPECT_EQ(half(r + seq::kVolume + 4), 200u) << "a byte above 127 is stored as it is";
    EXPECT_EQ(word(r + seq::kDelta), 10u);
    // Pan: the volume passed sign-extended, the pan on the stack.
    set_half(r + seq::kVolume + 4, 0xFFF0);
    calls.clear();
    controller(3, 1, seq::kCtlPan, {0x90, 0x00});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(args_are(calls[0], 0x0103, 4, 9, 0xFFFFFFF0u));
    EXPECT_EQ(calls[0].s16, 0x90u);
    EXPECT_EQ(byte(r + seq::kPan + 2), 0x90u);
    EXPECT_EQ(word(r + seq::kDelta), 0u);
    // Program byte: the program's volume byte, then the voices.
    calls.clear();
    controller(3, 1, seq::kCtlProgramByte, {0x66, 0x03});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(args_are(calls[0], 4, 9, 0x66, calls[0].a3));
    EXPECT_EQ(calls[0].target, seq::kProgramVolume);
    EXPECT_TRUE(args_are(calls[1], 0x0103, 4, 9, 0xFFFFFFF0u));
    EXPECT_EQ(calls[1].s16, 0x90u);
    EXPECT_EQ(word(r + seq::kDelta), 30u);
}

TEST_F(SequencerControllers, CasesCallingOtherRoutines) {
    struct Case {
        uint8_t number, value;
        uint32_t target;
        bool reads_delta;
    } cases[] = {
        {seq::kCtlEnvelope, 63, seq::kEnvelopeOff, true}, {seq::kCtlEnvelope, 64, seq::kEnvelopeOn, true},
        {seq::kCtlReverb, 0x50, seq::kReverbDepth, true}, {seq::kCtlDataEntry, 7, seq::kDataEntry, false},
        {seq::kCtlTones, 8, seq::kTonesByte, false},      {seq::kCtlChannelReset, 9, seq::kChannelReset, false},
    };
    for (const Case& c : cases) {
        calls.clear();
        const uint32_t r = controller(0x10005, 0x20000, c.number, {c.value, 0x04});
        ASSERT_EQ(calls.size(), 1u) << int(c.number);
        EXPECT_EQ(calls[0].target, c.target) << int(c.number);
        if (c.target == seq::kReverbDepth) {
            EXPECT_EQ(calls[0].a0, c.value);
            EXPECT_EQ(calls[0].a1, c.value);
        } else if (!c.reads_delta) {
            EXPECT_EQ(calls[0].a0, 5u);
            EXPECT_EQ(calls[0].a1, 0u);
        }
        if (c.target == seq::kDataEntry || c.target == seq::kTonesByte) {
            EXPECT_EQ(calls[0].a2, c.value);
        }
        EXPECT_EQ(word(r + seq::kPos), kData + (c.reads_delta ? 2 : 1)) << int(c.number);
        EXPECT_EQ(word(r + seq::kDelta), c.reads_delta ? 40u : 0xDDDDu) << int(c.number);
    }
}

TEST_F(SequencerControllers, NumbersBeyondTheTableStillConsumeTheValue) {
    // Words after the table that would crash the run if they were taken.
    for (uint32_t n = 122; n < 256; ++n) set_word(seq::kControllerTable + 4 * n, 0xDEAD0000u);
    for (uint32_t number : {0x7Au, 0x7Fu, 0xFFu, 50u}) {
        calls.clear();
        const uint32_t r = controller(2, 0, number, {0x11, 0x81, 0x00});
        EXPECT_EQ(word(r + seq::kPos), kData + 3) << number;
        EXPECT_EQ(word(r + seq::kDelta), 1280u) << number;
        EXPECT_TRUE(calls.empty()) << number;
    }
}

TEST_F(SequencerControllers, ParameterBytesCountAndWrap) {
    const uint32_t r = seq::record(1);
    set_byte(r + seq::kParamCount, 255);
    controller(1, 0, seq::kCtlParam1, {200, 0x02});
    EXPECT_EQ(byte(r + seq::kParam1), 200u);
    EXPECT_EQ(byte(r + seq::kParamCount), 0u);
    EXPECT_EQ(word(r + seq::kDelta), 20u);
    controller(1, 0, seq::kCtlParam1, {1, 0});
    controller(1, 0, seq::kCtlParam1, {2, 0});
    EXPECT_EQ(byte(r + seq::kParamCount), 2u) << "counted, whichever byte was written";
    controller(1, 0, seq::kCtlParam2, {0x81, 0});
    EXPECT_EQ(byte(r + seq::kParam2), 0x81u);
    EXPECT_EQ(byte(r + seq::kParamCount), 3u);
}

TEST_F(SequencerControllers, SelectorValuesAndTheCallback) {
    constexpr uint32_t kCallback = 0x80FE1000u;
    std::vector<Call> callbacks;
    stub(kCallback, [&](CPUState& c) {
        callbacks.push_back({kCallback, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], 0, 0, 0});
    });
    const uint32_t r = seq::record(4);
    // Any other selector value is counted; 40 makes the next value event
    // call the sequence's callback when one is set.
    set_byte(r + seq::kFuncCount, 255);
    controller(4, 0, seq::kCtlSelector, {40, 0x01});
    EXPECT_EQ(byte(r + seq::kSelector), 40u);
    EXPECT_EQ(byte(r + seq::kFuncCount), 0u);
    EXPECT_EQ(word(r + seq::kDelta), 10u);
    controller(4, 0, seq::kCtlLoopValue, {0x99, 0x02});
    EXPECT_TRUE(callbacks.empty()) << "no callback word";
    EXPECT_EQ(byte(r + seq::kFunc), 0x99u);
    EXPECT_EQ(byte(r + seq::kFuncCount), 1u);
    set_word(seq::kCallbacks + 4 * 0x40, kCallback);
    controller(4, 0, seq::kCtlLoopValue, {0x98, 0x02});
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_TRUE(args_are(callbacks[0], 4, 0, 0x98, 0));
    EXPECT_EQ(word(r + seq::kDelta), 20u);
    // Right after a loop start the value is the loop count, once.
    controller(4, 0, seq::kCtlSelector, {20, 0x03, 0xAA});
    EXPECT_EQ(byte(r + seq::kLoopStart), 1u);
    EXPECT_EQ(word(r + seq::kSaved), kData + 2) << "the position after the delta time";
    controller(4, 0, seq::kCtlLoopValue, {3, 0});
    EXPECT_EQ(byte(r + seq::kLoopCount), 3u);
    EXPECT_EQ(byte(r + seq::kLoopSet), 1u);
    EXPECT_EQ(byte(r + seq::kFunc), 0x98u) << "selector 20: nothing else stored";
    set_byte(r + seq::kSelector, 7);
    controller(4, 0, seq::kCtlLoopValue, {5, 0});
    EXPECT_EQ(byte(r + seq::kLoopCount), 3u);
    EXPECT_EQ(byte(r + seq::kFunc), 5u);
}

// Loop body: a note and its key-off, each a tick apart; the loop end's delta
// time 0x01.
std::vector<uint8_t> loop_sequence(uint8_t count) {
    return {0x00,                                 // first delta time
            0xB0, seq::kCtlSelector, 20, 0x00,   // loop start
            0xB0, seq::kCtlLoopValue, count, 0x00,
            0x90, 0x3C, 0x64, 0x01,               // note
            0x3C, 0x00, 0x01,                     // key-off (running status)
            0xB0, seq::kCtlSelector, 30, 0x01,   // loop end
            0xFF, 0x2F};
}

class SequencerLoops : public SequencerControllers {
protected:
    // The sequence opened in slot 0 and played once, ticked n times.
    uint32_t play(uint8_t count, int ticks) {
        std::vector<uint8_t> data = seq::header(1, 6000000);  // 10 beats: one tick per tenth
        const auto body = loop_sequence(count);
        data.insert(data.end(), body.begin(), body.end());
        put_bytes(kData, data);
        EXPECT_EQ(call_routine(seq::kOpen, kData, 3), 0u);
        set_word(seq::kTickRate, 1);
        const uint32_t r = seq::record(0);
        set_half(r + seq::kStep, 10);
        set_half(r + seq::kCountdown, 0xFFFF);
        for (uint32_t c = 0; c < 16; ++c) set_half(r + seq::kVolume + 2 * c, 127);
        call_routine(seq::kPlaySlot, 0, 1, 1);
        for (int i = 0; i < ticks; ++i) call_routine(seq::kPass);
        return r;
    }
};

TEST_F(SequencerLoops, CountTwoPlaysTheBodyTwiceThenTheSequenceEnds) {
    const uint32_t r = play(2, 12);
    EXPECT_EQ(calls_to(seq::kKeyOn).size(), 2u);
    EXPECT_EQ(calls_to(seq::kKeyOff).size(), 2u);
    EXPECT_EQ(byte(r + seq::kLoopCount), 0u);
    EXPECT_EQ(byte(r + seq::kLoopSet), 0u);
    EXPECT_EQ(flags(0), 0u) << "finished, then reset by the next pass";
}

TEST_F(SequencerLoops, CountOnePlaysTheBodyOnce) {
    play(1, 12);
    EXPECT_EQ(calls_to(seq::kKeyOn).size(), 1u);
}

TEST_F(SequencerLoops, Count127LoopsForEverWithDeltaZero) {
    const uint32_t r = play(127, 41);
    EXPECT_EQ(calls_to(seq::kKeyOn).size(), 21u) << "a note every second tick";
    EXPECT_EQ(byte(r + seq::kLoopCount), 127u);
    EXPECT_EQ(flags(0), 1u);
    // The loop end leaves the delta counter 0 and jumps back at once.
    set_word(r + seq::kPos, kData + 34);
    call_routine(seq::kSelectorByte, 0, 0, 30);
    EXPECT_EQ(word(r + seq::kDelta), 0u);
    EXPECT_EQ(word(r + seq::kPos), kData + 15 + 5);
}

}  // namespace
}  // namespace Tamarind::test
