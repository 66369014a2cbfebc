// Channel-level work on the voices (volume pair, program volume and pan,
// recomputed voice volumes, release, pitch bend) and the entries keyed by a
// voice (volume and envelope access, pitch, ramps, the noise voice).
#include "sound_machine.h"

namespace Tamarind::test {
namespace {

class SoundChannels : public SoundMachine {
protected:
    static constexpr uint32_t kChannel = 0x0301;
    void SetUp() override {
        SoundMachine::SetUp();
        start_voices();
        lay_out_channels();
        open_slot({Tone{}, Tone{}});
    }
    // Voice v as a note of a channel: owner, slot, program, tone, note.
    void own(uint32_t v, uint32_t channel, uint32_t slot = snd::kSlotNumber, uint32_t program = 0,
             uint32_t tone = 0, uint32_t note = 60) {
        set_voice_half(v, snd::kOwner, static_cast<uint16_t>(channel));
        set_voice_half(v, snd::kSlot, static_cast<uint16_t>(slot));
        set_voice_half(v, snd::kProgram, static_cast<uint16_t>(program));
        set_voice_half(v, snd::kBlock, 1);
        set_voice_half(v, snd::kTone, static_cast<uint16_t>(tone));
        set_voice_half(v, snd::kNote, static_cast<uint16_t>(note));
    }
};

TEST_F(SoundChannels, ChannelVolumeIsClampedInTheRecordAndAppliedToOwnedVoices) {
    own(2, kChannel);
    own(9, 0x0001);  // another channel of slot 1
    own(20, kChannel);
    EXPECT_EQ(call_routine(0x8006CA60u, kChannel, 200, 50, 1), kChannel);
    const uint32_t rec = channel_record(kChannel);
    EXPECT_EQ(half(rec + 0x74), 0x7Fu);
    EXPECT_EQ(half(rec + 0x76), 50u);
    for (uint32_t v : {2u, 20u}) {
        EXPECT_EQ(half(snd::shadow(v)), 25800u);
        EXPECT_EQ(half(snd::shadow(v) + 2), 6450u);
        EXPECT_EQ(byte(snd::dirty(v)), 3u);
    }
    EXPECT_EQ(byte(snd::dirty(9)), 0u);
    // Apply flag: only the low half counts; 2 touches no voice.
    set_byte(snd::dirty(2), 0);
    call_routine(0x8006CA60u, kChannel, 10, 10, 2);
    EXPECT_EQ(byte(snd::dirty(2)), 0u);
    call_routine(0x8006CA60u, kChannel, 10, 10, 0x10001);
    EXPECT_EQ(half(snd::shadow(2)), 1290u);
    // Read back, whole and by side.
    set_word(0x80170000u, 0);
    EXPECT_EQ(call_routine(0x8006CBE0u, kChannel, 0x80170000u, 0x80170002u), kChannel);
    EXPECT_EQ(word(0x80170000u), 0x000A000Au);
    EXPECT_EQ(call_routine(0x8006CC50u, kChannel), 10u);
    EXPECT_EQ(half(snd::kLastChannel), 1u) << "the left reader keeps only the slot";
    EXPECT_EQ(call_routine(0x8006CCA4u, kChannel), 10u);
    EXPECT_EQ(half(snd::kLastChannel), kChannel);
}

TEST_F(SoundChannels, WrappersBuildTheChannelIdAndApplyNothing) {
    own(4, 0x0301);
    EXPECT_EQ(call_routine(0x8006E878u, 1, 3, 100, 90), 0x0301u);
    EXPECT_EQ(half(channel_record(0x0301) + 0x74), 100u);
    EXPECT_EQ(byte(snd::dirty(4)), 0u);
    EXPECT_EQ(call_routine(0x8006E8B0u, 0x10301, 20, 30), 0x0301u);
    EXPECT_EQ(half(channel_record(0x0301) + 0x76), 30u);
    call_routine(0x8006E8E0u, 1, 0x81, 5, 6);
    EXPECT_EQ(half(snd::kLastChannel), 0x8101u) << "negative as a signed half, masked back";
    EXPECT_EQ(half(channel_record(0x8101) + 0x74), 5u);
    EXPECT_EQ(call_routine(0x8006E918u, 1, 3, 0x80170000u, 0x80170002u), 0x0301u);
    EXPECT_EQ(half(0x80170000u), 20u);
}

TEST_F(SoundChannels, ProgramVolumeAndPanAccessors) {
    EXPECT_EQ(call_routine(0x8006CE4Cu, snd::kSlotNumber, 2, 0x1C0), 0xC0u) << "nothing clamps it";
    EXPECT_EQ(byte(snd::kProgramTable + 16 * 2 + 1), 0xC0u);
    EXPECT_EQ(call_routine(0x8006CEC0u, snd::kSlotNumber, 2), 0xC0u);
    EXPECT_EQ(call_routine(0x8006CF14u, snd::kSlotNumber, 2, 20), 20u);
    EXPECT_EQ(call_routine(0x8006CF88u, snd::kSlotNumber, 2), 20u);
    EXPECT_EQ(byte(snd::kProgramTable + 16 * 2 + 4), 20u);
    set_word(snd::kPrograms, 0x12345678u);
    for (uint32_t f : {0x8006CE4Cu, 0x8006CEC0u, 0x8006CF14u, 0x8006CF88u})
        EXPECT_EQ(call_routine(f, 7, 2, 1), 0xFFFFFFFFu) << "an empty slot";
    EXPECT_EQ(word(snd::kPrograms), 0x12345678u);
}

TEST_F(SoundChannels, VolumeRecomputationOfAChannelsProgram) {
    struct Case {
        uint16_t value, velocity, mono, left_in, right_in;
        uint8_t pan;
        uint16_t left, right;
    } cases[] = {
        {127, 127, 0, 127, 127, 64, 16383, 16383},
        {100, 100, 0, 127, 127, 64, 6179, 6179},
        {127, 127, 0, 127, 127, 0, 16383, 0},
        {127, 127, 0, 127, 127, 127, 0, 16383},
        {127, 127, 1, 127, 60, 64, 16383, 16383},
    };
    // The recomputation reads the tone entry by the tone index alone, in
    // tone block 0.
    set_tone(0, 0, Tone{});
    own(5, kChannel);
    own(6, kChannel, snd::kSlotNumber, 1);  // another program
    for (const Case& c : cases) {
        set_voice_half(5, snd::kVelocity, c.velocity);
        set_half(snd::kMono, c.mono);
        set_half(channel_record(kChannel) + 0x74, c.left_in);
        set_half(channel_record(kChannel) + 0x76, c.right_in);
        stack_args({c.pan});
        EXPECT_EQ(call_routine(0x8006CFDCu, kChannel, snd::kSlotNumber, 0, c.value), 1u);
        EXPECT_EQ(half(snd::shadow(5)), c.left) << c.value << " " << int(c.pan);
        EXPECT_EQ(half(snd::shadow(5) + 2), c.right) << c.value << " " << int(c.pan);
        EXPECT_EQ(half(snd::kLastChannel), kChannel);
    }
    EXPECT_EQ(byte(snd::dirty(6)), 0u);
    own(6, kChannel, 2);  // the same channel and program in another slot
    stack_args({64});
    EXPECT_EQ(call_routine(0x8006CFDCu, kChannel, snd::kSlotNumber, 0, 127), 1u);
    own(6, kChannel);
    EXPECT_EQ(call_routine(0x8006CFDCu, kChannel, snd::kSlotNumber, 0, 127), 2u) << "two voices, counted twice";
}

TEST_F(SoundChannels, ReleaseKeysOffEveryVoiceOfTheChannel) {
    own(3, 0x8005);
    own(17, 0x8005);
    own(18, 0x0005);
    set_half(snd::kKonHi, 0x0007);
    set_half(snd::kKonLo, 0x0009);
    set_half(snd::kKoffLo, 0x0001);
    call_routine(0x8006CCF8u, 0x18005);
    EXPECT_EQ(half(snd::kKoffLo), 0x0009u);
    EXPECT_EQ(half(snd::kKonLo), 0u);
    EXPECT_EQ(half(snd::kKoffHi), 0x0002u);
    EXPECT_EQ(half(snd::kKonHi), 0x0005u);
    EXPECT_EQ(voice_half(17, snd::kSample), 0u);
    EXPECT_EQ(voice_half(17, snd::kOwner), 0x8005u) << "the owner stays";
    set_half(snd::kCurVoice, 0x55);
    call_routine(0x8006CCF8u, 0x0042);
    EXPECT_EQ(half(snd::kCurVoice), 0x55u) << "no voice of the channel: nothing written";
}

TEST_F(SoundChannels, PitchBendRetunesTheChannelsVoicesOfTheProgram) {
    own(1, kChannel, snd::kSlotNumber, 0, 0, 60);
    own(2, kChannel, snd::kSlotNumber, 0, 1, 62);
    own(3, kChannel, snd::kSlotNumber, 1, 0, 60);  // another program
    own(4, 0x21, snd::kSlotNumber, 0, 0, 60);      // a direct note
    // The pitch a bend gives, from the tone pitch itself.
    auto pitch_of = [this](uint32_t note, uint32_t fine, uint32_t tone) {
        set_byte(snd::kRqBlock, 1);
        set_byte(snd::kRqTone, static_cast<uint8_t>(tone));
        return call_routine(0x8006A694u, note, fine);
    };
    struct Case {
        uint32_t bend;
        int note;
        uint32_t fine;
    } cases[] = {{64, 0, 0}, {127, 2, 0}, {65, 0, 4}, {0, -3, 127}, {63, -1, 123}};
    for (const Case& c : cases) {
        EXPECT_EQ(call_routine(0x8006BC6Cu, kChannel, snd::kSlotNumber, 0, c.bend), 2u) << c.bend;
        EXPECT_EQ(half(snd::shadow(1) + 4), pitch_of(static_cast<uint32_t>(60 + c.note), c.fine, 0)) << c.bend;
        EXPECT_EQ(half(snd::shadow(2) + 4), pitch_of(static_cast<uint32_t>(62 + c.note), c.fine, 1)) << c.bend;
    }
    EXPECT_EQ(byte(snd::dirty(1)) & 4u, 4u);
    EXPECT_EQ(byte(snd::dirty(3)), 0u);
    EXPECT_EQ(byte(snd::dirty(4)), 0u);
    // A downward range of 0: one semitone down, fine 127.
    set_byte(snd::kToneTable + 32 * 16 + 0x0C, 0);
    call_routine(0x8006BC6Cu, kChannel, snd::kSlotNumber, 0, 10);
    EXPECT_EQ(half(snd::shadow(1) + 4), pitch_of(59, 127, 0));
    // The direct note's bend entry: only voices the direct channel owns.
    stack_args({127});
    EXPECT_EQ(call_routine(0x8006E010u, 4, snd::kSlotNumber, 0), 0u);
    EXPECT_EQ(half(snd::shadow(4) + 4), pitch_of(62, 0, 0));
    stack_args({127});
    EXPECT_EQ(call_routine(0x8006E010u, 1, snd::kSlotNumber, 0), 0xFFFFFFFFu);
    EXPECT_EQ(half(snd::kLastChannel), 0x21u);
}

TEST_F(SoundChannels, ANewNoteForAVoiceChangesOnlyItsPitch) {
    own(7, kChannel, snd::kSlotNumber, 0, 1, 60);
    set_half(snd::shadow(7), 0x1111);
    stack_args({0, 72, 16});
    EXPECT_EQ(call_routine(0x8006E0A0u, 7, snd::kSlotNumber, 0, 60), 0u);
    set_byte(snd::kRqTone, 1);
    const uint32_t want = call_routine(0x8006A694u, 72, 16);
    EXPECT_EQ(half(snd::shadow(7) + 4), want);
    EXPECT_EQ(half(snd::shadow(7)), 0x1111u);
    EXPECT_EQ(byte(snd::dirty(7)), 4u);
    EXPECT_EQ(half(snd::kKonLo), 0u) << "nothing keyed";
    EXPECT_EQ(call_routine(0x8006E0A0u, 7, snd::kSlotNumber, 0, 61), 0xFFFFFFFFu);
    EXPECT_EQ(call_routine(0x8006E0A0u, 24, snd::kSlotNumber, 0, 60), 0xFFFFFFFFu);
}

TEST_F(SoundChannels, VoiceVolumeAndEnvelopeAccess) {
    EXPECT_EQ(call_routine(0x8006E454u, 0x10005, 127, 127), 0u);
    EXPECT_EQ(half(snd::shadow(5)), 0x3FFFu);
    EXPECT_EQ(half(snd::shadow(5) + 2), 0x3FFFu);
    EXPECT_EQ(byte(snd::dirty(5)), 3u);
    call_routine(0x8006E454u, 5, 0xFFFFFFFFu, 0);
    EXPECT_EQ(half(snd::shadow(5)), 0xFF7Fu);
    EXPECT_TRUE(writes.empty()) << "setters leave the processor to the flush";
    EXPECT_EQ(call_routine(0x8006E34Cu, 5, 0x1234, 0x5678), 0u);
    EXPECT_EQ(half(snd::shadow(5) + 2), 0x5678u);
    // The 0..127 reader divides by 129 toward zero: on the processor, and
    // for the values with bit 15 (a sweep there) on registers in RAM
    // behind the base pointer.
    spu_write(0x1F801C50u, 0x3FFF);
    spu_write(0x1F801C52u, 0x3FFF);
    EXPECT_EQ(call_routine(0x8006E3C8u, 5, 0x80170000u, 0x80170002u), 0u);
    EXPECT_EQ(word(0x80170000u), 0x007F007Fu);
    set_word(snd::kRegsPtr, 0x80170100u);
    struct Case {
        uint16_t reg;
        uint16_t value;
    } cases[] = {{0x3FFF, 127}, {0x8000, 0xFF02}, {0xFF80, 0}, {0xFF7F, 0xFFFF}, {129, 1}};
    for (const Case& c : cases) {
        set_half(0x80170150u, c.reg);
        set_half(0x80170152u, c.reg);
        EXPECT_EQ(call_routine(0x8006E3C8u, 5, 0x80170000u, 0x80170002u), 0u);
        EXPECT_EQ(half(0x80170000u), c.value) << std::hex << c.reg;
        EXPECT_EQ(half(0x80170002u), c.value);
        EXPECT_EQ(call_routine(0x8006E2F4u, 5, 0x80170004u, 0x80170006u), 0u);
        EXPECT_EQ(half(0x80170004u), c.reg);
    }
    set_word(snd::kRegsPtr, snd::kRegs);
    for (uint32_t f : {0x8006E3C8u, 0x8006E454u, 0x8006E2F4u, 0x8006E34Cu, 0x8006E200u}) {
        set_byte(snd::dirty(0), 0);
        EXPECT_EQ(call_routine(f, 24, 0x80170000u, 0x80170002u), 0xFFFFFFFFu) << std::hex << f;
        EXPECT_EQ(call_routine(f, 0xFFFF, 0x80170000u, 0x80170002u), 0xFFFFFFFFu) << std::hex << f;
        EXPECT_EQ(byte(snd::dirty(0)), 0u);
    }
    // The envelope pair only while the voice plays the named sound.
    own(8, kChannel, snd::kSlotNumber, 2, 0, 61);
    stack_args({0x1234, 0x5678});
    EXPECT_EQ(call_routine(0x8006E200u, 8, snd::kSlotNumber, 2, 60), 0xFFFFFFFFu);
    EXPECT_EQ(byte(snd::dirty(8)), 0u);
    EXPECT_EQ(call_routine(0x8006E200u, 8, snd::kSlotNumber, 2, 61), 0u);
    EXPECT_EQ(half(snd::shadow(8) + 8), 0x1234u);
    EXPECT_EQ(half(snd::shadow(8) + 0xA), 0x5678u);
    EXPECT_EQ(byte(snd::dirty(8)), 0x30u);
}

TEST_F(SoundChannels, NoiseVoiceEntries) {
    for (uint32_t v = 0; v < 24; ++v) {
        set_byte(snd::voice(v) + snd::kState, 1);
        set_voice_half(v, snd::kPriority, 10);
        set_voice_half(v, snd::kLevel, 0x100);
    }
    set_voice_half(13, snd::kLevel, 0x10);
    EXPECT_EQ(call_routine(0x8006B868u, 0x2000, 0x1000, 0x80FF, 0x5FC8), 0x0000u);
    EXPECT_EQ(byte(snd::kRqPriority), 127u);
    EXPECT_EQ(byte(snd::voice(13) + snd::kState), 2u);
    EXPECT_EQ(half(snd::shadow(13)), 0x2000u);
    EXPECT_EQ(spu_read(0x1F801D94u), 1u << 13);
    // No voice to be had: only the priority byte and the current voice.
    for (uint32_t v = 0; v < 24; ++v) set_voice_half(v, snd::kPriority, 0x7FFF);
    EXPECT_EQ(call_routine(0x8006B9C4u, 0x10, 0x10), 0x5FC8u);
    EXPECT_EQ(half(snd::kCurVoice), 24u);
    EXPECT_EQ(call_routine(0x8006B868u, 0x10, 0x10, 0, 0x12345), 0x2345u);
    // Stop: every noise voice freed, noise mode off, no key-off.
    set_byte(snd::voice(2) + snd::kState, 2);
    call_routine(0x8006B900u);
    EXPECT_EQ(byte(snd::voice(13) + snd::kState), 0u);
    EXPECT_EQ(byte(snd::voice(2) + snd::kState), 0u);
    EXPECT_EQ(spu_read(0x1F801D94u), 0u);
    EXPECT_EQ(half(snd::kKoffLo) | half(snd::kKoffHi), 0u);
}

}  // namespace
}  // namespace Tamarind::test
