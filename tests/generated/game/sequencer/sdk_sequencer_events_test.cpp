// The sequencer's event side: delta times, the decoder with running status,
// notes and program changes, the pitch bend, tempo changes and the end of
// the data, and the per-tick interpreter in its two modes.
#include "sequencer_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kData = 0x80180000u;

class SequencerEvents : public SequencerMachine {
protected:
    // Slot s's record reading `bytes` from kData.
    uint32_t at_data(uint32_t s, const std::vector<uint8_t>& bytes) {
        put_bytes(kData, bytes);
        const uint32_t r = seq::record(s);
        set_word(r + seq::kPos, kData);
        return r;
    }
};

TEST_F(SequencerEvents, DeltaTimesAreReadAsTenthsAndAddedToTheElapsedTime) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t value, length;
        bool added;
    } cases[] = {
        {{0x00}, 0, 1, false},        {{0x60}, 960, 1, true},         {{0x81, 0x00}, 1280, 2, true},
        {{0x83, 0x68}, 4880, 2, true}, {{0x83, 0xE8, 0x00}, 624640, 3, true}, {{0x80, 0x80, 0x00}, 0, 3, true},
    };
    for (const Case& c : cases) {
        const uint32_t r = at_data(2, c.bytes);
        set_word(r + seq::kElapsed, 7);
        EXPECT_EQ(call_routine(seq::kDeltaReader, 0x10002, 0x30000), c.value) << c.value;
        EXPECT_EQ(word(r + seq::kPos), kData + c.length);
        EXPECT_EQ(word(r + seq::kElapsed), 7 + c.value);
    }
}

TEST_F(SequencerEvents, NotesWithStatusAndInRunningStatus) {
    const uint32_t r = at_data(3, {0x93, 0x3C, 0x64, 0x10, 0x40, 0x00, 0x05, 0x85, 0x99});
    set_half(r + seq::kVolume + 2 * 3, 127);
    set_half(r + seq::kBank, 0xFFFE);
    set_byte(r + seq::kProgram + 3, 9);
    set_byte(r + seq::kPan + 3, 0x30);
    set_half(r + seq::kVelocity, 1);
    call_routine(seq::kDecoder, 3, 0);
    EXPECT_EQ(byte(r + seq::kChannel), 3u);
    EXPECT_EQ(byte(r + seq::kStatus), 0x90u);
    EXPECT_EQ(word(r + seq::kDelta), 160u);
    EXPECT_EQ(word(r + seq::kPos), kData + 4);
    EXPECT_EQ(half(r + seq::kVelocity), 0x64u);
    ASSERT_EQ(calls_to(seq::kKeyOn).size(), 1u);
    EXPECT_EQ(calls_to(seq::kKeyOn)[0], (Call{seq::kKeyOn, 3, 0xFFFFFFFEu, 9, 0x3C, 100, 0x30}));
    // A data byte: a key-off in running status.
    call_routine(seq::kDecoder, 3, 0);
    ASSERT_EQ(calls_to(seq::kKeyOff).size(), 1u);
    EXPECT_TRUE(args_are(calls_to(seq::kKeyOff)[0], 3, 0xFFFFFFFEu, 9, 0x40));
    EXPECT_EQ(word(r + seq::kDelta), 50u);
    EXPECT_EQ(half(r + seq::kVelocity), 0x64u) << "a key-off keeps the last velocity";
    // 0x85: the channel only, one byte consumed, the delta counter kept.
    call_routine(seq::kDecoder, 3, 0);
    EXPECT_EQ(word(r + seq::kPos), kData + 8);
    EXPECT_EQ(byte(r + seq::kChannel), 5u);
    EXPECT_EQ(byte(r + seq::kStatus), 0x90u);
    EXPECT_EQ(word(r + seq::kDelta), 50u);
    EXPECT_EQ(calls_to(seq::kKeyOn).size() + calls_to(seq::kKeyOff).size(), 2u);
}

TEST_F(SequencerEvents, NoteVolumeIsVelocityTimesChannelVolumeAndSilentSequencesKeyNothing) {
    struct Case {
        uint16_t channel_volume;
        uint8_t velocity;
        uint32_t volume;
    } cases[] = {{127, 100, 100}, {100, 64, 50}, {0xFFFF, 127, 0xFFFF}, {200, 127, 200}};
    for (const Case& c : cases) {
        calls.clear();
        const uint32_t r = seq::record(1);
        set_byte(r + seq::kChannel, 2);
        set_half(r + seq::kVolume + 4, c.channel_volume);
        call_routine(seq::kNote, 1, 0, 0x13C, c.velocity);
        ASSERT_EQ(calls_to(seq::kKeyOn).size(), 1u);
        EXPECT_EQ(calls_to(seq::kKeyOn)[0].s16, c.volume) << c.channel_volume << " " << int(c.velocity);
        EXPECT_EQ(calls_to(seq::kKeyOn)[0].a3, 0x3Cu) << "the note's low byte";
    }
    // Left volume 0: neither key-on nor key-off, the velocity kept.
    calls.clear();
    const uint32_t r = seq::record(1);
    set_half(r + seq::kVolL, 0);
    set_half(r + seq::kVelocity, 5);
    call_routine(seq::kNote, 1, 0, 60, 90);
    call_routine(seq::kNote, 1, 0, 60, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(half(r + seq::kVelocity), 5u);
    // Slot 3, sequence 1: the key 0x0103 (a second record per slot).
    call_routine(0x8006EAD8u, seq::kWorkArea, 8, 2);
    call_routine(seq::kNote, 3, 1, 60, 0);
    ASSERT_EQ(calls_to(seq::kKeyOff).size(), 1u);
    EXPECT_EQ(calls_to(seq::kKeyOff)[0].a0, 0x0103u);
}

TEST_F(SequencerEvents, ProgramChangesPitchBendsAndSystemStatuses) {
    const uint32_t r = at_data(2, {0xC4, 0x07, 0x0A, 0x09, 0x03, 0xE4, 0x11, 0x40, 0x02, 0xFF, 0x58, 0xF0, 0x58,
                                   0x22});
    set_half(r + seq::kBank, 5);
    call_routine(seq::kDecoder, 2, 0);
    EXPECT_EQ(byte(r + seq::kProgram + 4), 7u);
    EXPECT_EQ(word(r + seq::kDelta), 100u);
    EXPECT_EQ(byte(r + seq::kStatus), 0xC0u);
    // Running status program change.
    call_routine(seq::kDecoder, 2, 0);
    EXPECT_EQ(byte(r + seq::kProgram + 4), 9u);
    EXPECT_EQ(word(r + seq::kDelta), 30u);
    // Pitch bend: 0x11 skipped unread, 0x40 passed on with key, bank and
    // the channel's program.
    call_routine(seq::kDecoder, 2, 0);
    ASSERT_EQ(calls_to(seq::kBend).size(), 1u);
    EXPECT_TRUE(args_are(calls_to(seq::kBend)[0], 2, 5, 9, 0x40));
    EXPECT_EQ(word(r + seq::kDelta), 20u);
    // 0xFF and 0xF0: channel 15 and 0, running status 0xFF; type 0x58 does
    // nothing, so the next byte is an event of its own.
    set_word(r + seq::kDelta, 77);
    call_routine(seq::kDecoder, 2, 0);
    EXPECT_EQ(byte(r + seq::kChannel), 15u);
    EXPECT_EQ(byte(r + seq::kStatus), 0xFFu);
    call_routine(seq::kDecoder, 2, 0);
    EXPECT_EQ(byte(r + seq::kChannel), 0u);
    EXPECT_EQ(word(r + seq::kPos), kData + 13);
    // A data byte in running status 0xFF is a meta type.
    call_routine(seq::kDecoder, 2, 0);
    EXPECT_EQ(word(r + seq::kPos), kData + 14);
    EXPECT_EQ(word(r + seq::kDelta), 77u);
}

TEST_F(SequencerEvents, ADataByteWithNoRunningStatusIsConsumedAlone) {
    const uint32_t r = at_data(0, {0x3C, 0x64, 0x10});
    set_word(r + seq::kDelta, 9);
    call_routine(seq::kDecoder, 0, 0);
    EXPECT_EQ(word(r + seq::kPos), kData + 1);
    EXPECT_EQ(word(r + seq::kDelta), 9u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SequencerEvents, TempoChangesSetTheTickStepAndAreNotRounded) {
    struct Case {
        uint32_t tempo, resolution, rate;
        uint32_t bpm;
        uint16_t countdown, step;
    } cases[] = {
        {500000, 480, 60, 120, 0xFFFF, 160},
        {1000000, 24, 240, 60, 0xFFFF, 1},
        {2000000, 24, 240, 30, 200, 200},
        {500001, 480, 60, 119, 0xFFFF, 159},
        // No rounding: a remainder of exactly 30 x rate stays, one above it
        // rounds up.
        {6666666, 1, 1, 9, 0xFFFF, 1},
        {6000000, 1, 1, 10, 0xFFFF, 2},
        // A zero tempo: the divide's -1 beats per minute.
        {0, 480, 60, 0xFFFFFFFFu, 0xFFFF, 0x3455},
    };
    for (const Case& c : cases) {
        const uint32_t r = at_data(4, {static_cast<uint8_t>(c.tempo >> 16), static_cast<uint8_t>(c.tempo >> 8),
                                       static_cast<uint8_t>(c.tempo), 0x04});
        set_word(seq::kTickRate, c.rate);
        set_half(r + seq::kResolution, static_cast<uint16_t>(c.resolution));
        call_routine(seq::kMeta, 4, 0, 0x151);
        EXPECT_EQ(word(r + seq::kTempo), c.bpm) << c.tempo;
        EXPECT_EQ(half(r + seq::kCountdown), c.countdown) << c.tempo;
        EXPECT_EQ(half(r + seq::kStep), c.step) << c.tempo;
        EXPECT_EQ(word(r + seq::kDelta), 40u);
        EXPECT_EQ(word(r + seq::kPos), kData + 4);
    }
    // Other types read nothing.
    const uint32_t r = seq::record(4);
    set_word(r + seq::kPos, kData);
    EXPECT_EQ(call_routine(seq::kMeta, 4, 0, 0x58), 0x51u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A2], 0x03930000u);
    EXPECT_EQ(word(r + seq::kPos), kData);
}

TEST_F(SequencerEvents, EndOfDataRewindsCountsPassesAndFinishes) {
    const uint32_t r = seq::record(2);
    const uint32_t start = kData + 0x40;
    auto end = [&](uint16_t count, uint16_t passes) {
        set_word(r + seq::kStart, start);
        set_word(r + seq::kSaved, 0x1234);
        set_word(r + seq::kPos, kData);
        set_word(r + seq::kElapsed, 99);
        set_word(r + seq::kDelta, 5);
        set_byte(r + seq::kLoopStart, 1);
        set_half(r + seq::kPlayCount, count);
        set_half(r + seq::kPasses, passes);
        set_flags(2, 0x19);
        calls.clear();
        return call_routine(seq::kMeta, 2, 0, 0x2F);
    };
    // Endless: rewound, the saved position kept.
    end(0, 0xFFFF);
    EXPECT_EQ(half(r + seq::kPasses), 0u) << "the pass count wraps";
    EXPECT_EQ(word(r + seq::kPos), start);
    EXPECT_EQ(word(r + seq::kSaved), 0x1234u);
    EXPECT_EQ(word(r + seq::kElapsed), 0u);
    EXPECT_EQ(word(r + seq::kDelta), 0u);
    EXPECT_EQ(byte(r + seq::kLoopStart), 0u);
    EXPECT_EQ(flags(2), 0x19u);
    // Play count 2: the first end rewinds (the saved position too), the
    // second finishes.
    end(2, 0);
    EXPECT_EQ(word(r + seq::kPos), start);
    EXPECT_EQ(word(r + seq::kSaved), start);
    EXPECT_EQ(flags(2), 0x19u);
    set_half(r + seq::kStep, 0xFFF0);
    set_byte(r + seq::kPlayState, 1);
    end(2, 1);
    EXPECT_EQ(half(r + seq::kPasses), 2u);
    EXPECT_EQ(flags(2), 0x214u);
    EXPECT_EQ(byte(r + seq::kPlayState), 0u);
    EXPECT_EQ(word(r + seq::kSaved), start);
    EXPECT_EQ(word(r + seq::kDelta), 0xFFFFFFF0u) << "the tick step, sign-extended";
    EXPECT_EQ(calls_to(seq::kRelease).size(), 1u) << "released once without a chained sequence";
    // Play count -1: the first end finishes.
    end(0xFFFF, 0);
    EXPECT_EQ(flags(2), 0x214u);
}

TEST_F(SequencerEvents, AFinishedSequenceRestartsItsChainedSequence) {
    const uint32_t r = seq::record(1), chained = seq::record(3);
    set_word(r + seq::kStart, kData);
    set_half(r + seq::kPlayCount, 1);
    set_byte(r + seq::kChainSlot, 3);
    set_byte(r + seq::kChainSeq, 0);
    set_flags(1, 1);
    set_word(chained + seq::kStart, kData + 0x100);
    set_word(chained + seq::kPos, 0x5555);
    set_word(chained + seq::kDelta, 321);
    set_half(chained + seq::kPlayCount, 4);
    set_half(chained + seq::kPasses, 3);
    set_flags(3, 0x30E);
    call_routine(seq::kMeta, 1, 0, 0x2F);
    EXPECT_EQ(flags(1), 0x204u);
    EXPECT_EQ(flags(3), 0x1u);
    EXPECT_EQ(half(chained + seq::kPlayCount), 1u);
    EXPECT_EQ(half(chained + seq::kPasses), 0u);
    EXPECT_EQ(byte(chained + seq::kPlayState), 1u);
    EXPECT_EQ(word(chained + seq::kPos), kData + 0x100);
    EXPECT_EQ(word(chained + seq::kDelta), 321u) << "the restart leaves the delta counter";
    // This sequence's voices are released twice.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target, seq::kRelease);
    EXPECT_EQ(calls[0].a0, 1u);
    EXPECT_EQ(calls[1].a0, 1u);
    EXPECT_EQ(call_routine(seq::kRestart, 3, 0), 1u);
}

TEST_F(SequencerEvents, InterpreterStepAndCountdownModes) {
    // Delta times 0, 0, 20 and 50 (as read: 0, 0, 2, 5 ticks).
    const std::vector<uint8_t> events = {0xC0, 1, 0x00, 0xC0, 2, 0x00, 0xC0, 3, 0x02, 0xC0, 4, 0x05};
    struct Case {
        int16_t step, countdown;
        uint32_t delta;
        uint32_t decoded;  // program changes made
        uint32_t delta_after;
        uint16_t countdown_after;
    } cases[] = {
        {40, -1, 100, 0, 60, 0xFFFF},  // moves without decoding
        {40, -1, 10, 4, 40, 0xFFFF},   // carry 10, 10, 30, 80: d = 40
        {40, -1, 40, 3, 20, 0xFFFF},   // due now: carry 40 + 20 = 60
        {3, 2, 50, 0, 50, 1},          // countdown mode: one tick counted
        {3, 0, 50, 0, 49, 3},          // countdown run out: reloaded, d - 1
        {3, 2, 3, 3, 20, 2},           // d <= t decodes whatever the countdown
    };
    for (const Case& c : cases) {
        const uint32_t r = at_data(1, events);
        for (uint32_t ch = 0; ch < 16; ++ch) set_byte(r + seq::kProgram + ch, 0);
        set_half(r + seq::kStep, static_cast<uint16_t>(c.step));
        set_half(r + seq::kCountdown, static_cast<uint16_t>(c.countdown));
        set_word(r + seq::kDelta, c.delta);
        call_routine(seq::kInterpreter, 0x10001, 0x20000);
        EXPECT_EQ(byte(r + seq::kProgram), c.decoded) << c.step << " " << c.delta;
        EXPECT_EQ(word(r + seq::kDelta), c.delta_after) << c.step << " " << c.delta;
        EXPECT_EQ(half(r + seq::kCountdown), c.countdown_after) << c.step << " " << c.delta;
    }
}

TEST_F(SequencerEvents, AnEventThatLeavesTheDeltaCounterAddsItAgain) {
    // 0xA0 ends after its status byte: the counter's 15 is carried again.
    const uint32_t r = at_data(1, {0xA0, 0xA0, 0xC0, 9, 0x01});
    set_half(r + seq::kStep, 40);
    set_word(r + seq::kDelta, 15);
    call_routine(seq::kInterpreter, 1, 0);
    EXPECT_EQ(word(r + seq::kPos), kData + 2) << "15 + 15 + 15 reaches the step of 40";
    EXPECT_EQ(word(r + seq::kDelta), 5u);
}

}  // namespace
}  // namespace Tamarind::test
