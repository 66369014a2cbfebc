// Notes and sounds on the voices: the note-on and note off of a channel,
// the direct notes, the sound effect start, the key-on and key-offs of a
// chosen voice with the busy word, and a note keyed over a sample in sound
// RAM heard in the audio trace.
#include <cmath>

#include "runtime/spu/audio_trace.h"
#include "sound_machine.h"
#include "support/audio_signal.h"

namespace Tamarind::test {
namespace {

class SoundNotes : public SoundMachine {
protected:
    static constexpr uint32_t kChannel = 0x0201;  // slot 1, channel 2
    void SetUp() override {
        SoundMachine::SetUp();
        start_voices();
        lay_out_channels();
        // Three tones: 40..70, 60..90, 65..127.
        Tone a, b, c;
        a.lowest = 40, a.highest = 70, a.sample = 1;
        b.lowest = 60, b.highest = 90, b.sample = 2, b.mode = 4;
        c.lowest = 65, c.highest = 127, c.sample = 3;
        open_slot({a, b, c});
        // The channel's velocity divisor 127 (index 0).
        set_half(channel_record(kChannel) + 0x4E, 127);
    }
    // Voices other than those listed are busy above any request.
    void only_free(std::initializer_list<uint32_t> free) {
        for (uint32_t v = 0; v < 24; ++v) {
            set_byte(snd::voice(v) + snd::kState, 1);
            set_voice_half(v, snd::kPriority, 0x7F00);
            set_voice_half(v, snd::kLevel, 0x100);
        }
        for (uint32_t v : free) {
            set_byte(snd::voice(v) + snd::kState, 0);
            set_voice_half(v, snd::kLevel, 0);
        }
    }
};

TEST_F(SoundNotes, EveryToneWhoseRangeHoldsTheNoteGetsAVoice) {
    only_free({3, 5, 9});
    EXPECT_EQ(note_on(kChannel, snd::kSlotNumber, 0, 62, 100, 30), 0x35u);
    for (uint32_t v : {3u, 5u}) {
        EXPECT_EQ(byte(snd::voice(v) + snd::kState), 1u);
        EXPECT_EQ(voice_half(v, snd::kOwner), kChannel);
        EXPECT_EQ(voice_half(v, snd::kSlot), snd::kSlotNumber);
        EXPECT_EQ(voice_half(v, snd::kNote), 62u);
        EXPECT_EQ(voice_half(v, snd::kVelocity), 100u) << "100 x 127 / the divisor 127";
        EXPECT_EQ(byte(snd::voice(v) + snd::kPan), 30u);
        EXPECT_EQ(voice_half(v, snd::kBlock), 1u);
    }
    EXPECT_EQ(voice_half(3, snd::kSample), 1u);
    EXPECT_EQ(voice_half(5, snd::kSample), 2u);
    EXPECT_EQ(voice_half(5, snd::kTone), 1u);
    EXPECT_EQ(half(snd::kKonLo), (1u << 3) | (1u << 5));
    EXPECT_EQ(half(snd::kReverbLo), 1u << 5) << "the second tone asks for reverb";
    EXPECT_EQ(byte(snd::voice(9) + snd::kState), 0u);
    // Nothing reaches the processor before the flush.
    EXPECT_TRUE(writes.empty());
    call_routine(snd::kFlush);
    EXPECT_EQ(writes_to(0x1F801D88u, 0x1F801D8Au), (std::vector<RegWrite>{{0x1F801D88u, 0x28}}));
}

TEST_F(SoundNotes, NoToneMatchesOrNoVoiceLeft) {
    only_free({3});
    EXPECT_EQ(note_on(kChannel, snd::kSlotNumber, 0, 20, 100), 0u) << "below every range";
    EXPECT_EQ(half(snd::kKonLo), 0u);
    // The second tone's priority is below the first's: it cannot take voice
    // 3 over (an equal one could).
    set_byte(snd::kToneTable + 32 * (16 + 1), 5);
    EXPECT_EQ(note_on(kChannel, snd::kSlotNumber, 0, 62, 100), 3u) << "the second tone finds no voice";
    EXPECT_EQ(half(snd::kCurVoice), 24u) << "the refused number stays";
    EXPECT_EQ(note_on(kChannel, 16, 0, 62, 100), 0xFFFFFFFFu) << "a slot that cannot be selected";
}

TEST_F(SoundNotes, VelocityZeroReleasesTheNoteAndOneNoteOffReleasesAllItsTones) {
    only_free({2, 6, 7});
    EXPECT_EQ(note_on(kChannel, snd::kSlotNumber, 0, 66, 90), 0x267u);
    set_half(snd::kKonLo, 0xFFFF);
    EXPECT_EQ(note_on(kChannel, snd::kSlotNumber, 0, 66, 0), 0u);
    EXPECT_EQ(half(snd::kKoffLo), (1u << 2) | (1u << 6) | (1u << 7));
    EXPECT_EQ(half(snd::kKonLo), 0xFFFFu & ~((1u << 2) | (1u << 6) | (1u << 7)));
    EXPECT_EQ(byte(snd::voice(6) + snd::kState), 0u);
    EXPECT_EQ(voice_half(6, snd::kSample), 0u);
    // The note off itself counts the voices, also ones released before.
    EXPECT_EQ(call_routine(snd::kNoteOff, kChannel, snd::kSlotNumber, 0, 66), 3u);
    EXPECT_EQ(call_routine(snd::kNoteOff, kChannel, snd::kSlotNumber, 0, 0x142), 0u) << "16 bits of the note";
    EXPECT_EQ(call_routine(snd::kNoteOff, 0x0202, snd::kSlotNumber, 0, 66), 0u) << "another channel";
}

TEST_F(SoundNotes, NoteOffOfANoiseVoiceTurnsNoiseModeOff) {
    only_free({18});
    Tone noise;
    noise.sample = 255;
    set_tone(1, 0, noise);
    spu_write(0x1F801D94u, 0x00FF);
    EXPECT_EQ(note_on(kChannel, snd::kSlotNumber, 0, 50, 90), 18u);
    EXPECT_EQ(voice_half(18, snd::kSample), 255u);
    EXPECT_EQ(byte(snd::voice(18) + snd::kState), 2u);
    EXPECT_EQ(spu_read(0x1F801D96u), 0x0004u);
    EXPECT_EQ(spu_read(0x1F801D94u), 0u);
    EXPECT_EQ(call_routine(snd::kNoteOff, kChannel, snd::kSlotNumber, 0, 50), 1u);
    EXPECT_EQ(spu_read(0x1F801D96u), 0u);
    EXPECT_EQ(half(snd::kKoffHi), 0u) << "no key-off bit";
    EXPECT_EQ(voice_half(18, snd::kSample), 255u);
}

TEST_F(SoundNotes, ZeroChannelDivisorStoresTheProcessorsQuotientAndADirectNoteKeepsTheVelocityField) {
    only_free({1});
    set_half(channel_record(kChannel) + 0x4E, 0);
    note_on(kChannel, snd::kSlotNumber, 0, 45, 90);
    EXPECT_EQ(voice_half(1, snd::kVelocity), 0xFFFFu);
    only_free({1});
    set_voice_half(1, snd::kVelocity, 0x1234);
    note_on(0x21, snd::kSlotNumber, 0, 45, 90);
    EXPECT_EQ(voice_half(1, snd::kVelocity), 0x1234u);
    EXPECT_EQ(voice_half(1, snd::kOwner), 0x21u);
}

TEST_F(SoundNotes, TheToneScanStopsAtTheSizeOfItsLists) {
    // 255 tones that all match: the lists hold 128; the frame around them
    // (the program copy, the saved registers) stays intact.
    only_free({});
    open_slot(std::vector<Tone>(1), snd::kSlotNumber, 0);
    set_half(snd::kSlotHeader + 0x12, 16);
    for (uint32_t t = 0; t < 255; ++t) set_tone(0, t, Tone{});
    set_byte(snd::kProgramTable, 255);
    ctx.gpr[PSX_REG_S0] = 0x5050;
    ctx.gpr[PSX_REG_FP] = 0xF0F0;
    EXPECT_EQ(note_on(kChannel, snd::kSlotNumber, 0, 60, 90), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S0], 0x5050u);
    EXPECT_EQ(ctx.gpr[PSX_REG_FP], 0xF0F0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(SoundNotes, DirectNotesTurnAVolumePairIntoVelocityAndPan) {
    struct Case {
        uint32_t left, right, velocity, pan;
    } cases[] = {{100, 100, 100, 64}, {100, 50, 100, 32}, {50, 100, 100, 95}, {0, 80, 80, 127}, {80, 0, 80, 0}};
    for (const Case& c : cases) {
        only_free({4});
        stack_args({c.left, c.right});
        EXPECT_EQ(call_routine(snd::kDirectNote, snd::kSlotNumber, 0, 45), 4u) << c.left << " " << c.right;
        EXPECT_EQ(byte(snd::kRqVelocity), c.velocity);
        EXPECT_EQ(byte(snd::voice(4) + snd::kPan), c.pan);
        EXPECT_EQ(voice_half(4, snd::kOwner), 0x21u);
    }
    // (0, 0) is a note off; the direct note off releases direct notes only.
    only_free({4, 8});
    note_on(kChannel, snd::kSlotNumber, 0, 45, 90);  // voice 4, a sequence note
    stack_args({70, 70});
    EXPECT_EQ(call_routine(snd::kDirectNote, snd::kSlotNumber, 0, 45), 8u);
    stack_args({0, 0});
    EXPECT_EQ(call_routine(snd::kDirectNote, snd::kSlotNumber, 0, 45), 0u);
    EXPECT_EQ(half(snd::kKoffLo), 1u << 8);
    EXPECT_EQ(call_routine(snd::kDirectNoteOff, snd::kSlotNumber, 0, 45), 1u);
    EXPECT_EQ(byte(snd::voice(4) + snd::kState), 1u);
}

// ---- Sound effects and chosen voices --------------------------------------------------------------

class SoundEffects : public SoundNotes {
protected:
    uint32_t effect(uint32_t tone, uint32_t note, uint32_t left, uint32_t right, uint32_t fine = 0) {
        stack_args({fine, left, right});
        return call_routine(snd::kEffect, snd::kSlotNumber, 0, tone, note);
    }
    uint32_t key_on(uint32_t v, uint32_t tone, uint32_t note, uint32_t left, uint32_t right, uint32_t fine = 0) {
        stack_args({note, fine, left, right});
        return call_routine(snd::kKeyOnVoice, v, snd::kSlotNumber, 0, tone);
    }
};

TEST_F(SoundEffects, AnEffectTakesAVoiceUnderTheDirectChannelId) {
    struct Case {
        uint32_t left, right, velocity, pan;
    } cases[] = {{100, 50, 100, 32}, {50, 100, 100, 95}, {80, 80, 80, 64}, {0, 0, 0, 64}};
    for (const Case& c : cases) {
        only_free({11});
        EXPECT_EQ(effect(1, 64, c.left, c.right, 0x20), 11u);
        EXPECT_EQ(byte(snd::kRqVelocity), c.velocity);
        EXPECT_EQ(byte(snd::kRqPan), c.pan);
        EXPECT_EQ(voice_half(11, snd::kOwner), 0x21u);
        EXPECT_EQ(voice_half(11, snd::kSample), 2u);
        EXPECT_EQ(voice_half(11, snd::kTone), 1u);
        EXPECT_EQ(byte(0x8010EB77u), 0x20u) << "the fine pitch";
        EXPECT_EQ(word(snd::kBusy), 0u);
    }
}

TEST_F(SoundEffects, FailuresReturnMinusOneAndFreeTheBusyWord) {
    only_free({11});
    Tone silent;
    silent.sample = 0;
    set_tone(1, 2, silent);
    EXPECT_EQ(effect(2, 64, 80, 80), 0xFFFFFFFFu) << "sample number 0";
    EXPECT_EQ(word(snd::kBusy), 0u);
    only_free({});
    EXPECT_EQ(effect(0, 64, 80, 80), 0xFFFFFFFFu) << "no voice";
    EXPECT_EQ(word(snd::kBusy), 0u);
    // The allocator's 99 names no voice record: refused like the count.
    for (uint32_t v = 0; v < 24; ++v) {
        set_voice_half(v, snd::kPriority, 10);
        set_voice_half(v, snd::kLevel, 0xFFFF);
        set_voice_half(v, snd::kAge, 0);
    }
    EXPECT_EQ(effect(0, 64, 80, 80), 0xFFFFFFFFu);
    EXPECT_EQ(word(snd::kBusy), 0u);
    EXPECT_EQ(half(snd::kKonLo) | half(snd::kKonHi), 0u);
    EXPECT_EQ(call_routine(snd::kEffect, 16, 0, 0, 64), 0xFFFFFFFFu) << "a refused slot";
}

TEST_F(SoundEffects, TheBusyWordAtOneRefusesEveryVoiceOperationAndAtTwoTheyProceed) {
    only_free({6});
    set_voice_half(6, snd::kNote, 50);
    const uint32_t kon = half(snd::kKonLo), owner = voice_half(6, snd::kOwner);
    set_word(snd::kBusy, 1);
    EXPECT_EQ(effect(0, 50, 80, 80), 0xFFFFFFFFu);
    EXPECT_EQ(key_on(6, 0, 50, 80, 80), 0xFFFFFFFFu);
    stack_args({50});
    EXPECT_EQ(call_routine(snd::kKeyOffIf, 6, snd::kSlotNumber, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(call_routine(snd::kKeyOff, 6), 0xFFFFFFFFu);
    EXPECT_EQ(word(snd::kBusy), 1u);
    EXPECT_EQ(half(snd::kKonLo), kon);
    EXPECT_EQ(half(snd::kKoffLo), 0u);
    EXPECT_EQ(voice_half(6, snd::kOwner), owner);
    set_word(snd::kBusy, 2);
    EXPECT_EQ(effect(0, 50, 80, 80), 6u);
    EXPECT_EQ(word(snd::kBusy), 0u);
    set_word(snd::kBusy, 2);
    EXPECT_EQ(call_routine(snd::kKeyOff, 6), 0u);
    EXPECT_EQ(word(snd::kBusy), 0u);
}

TEST_F(SoundEffects, KeyOnOfAChosenVoiceTakesItOver) {
    only_free({});
    set_voice_half(9, snd::kOwner, kChannel);
    EXPECT_EQ(key_on(0x10009, 2, 70, 50, 100, 0x40), 9u);
    EXPECT_EQ(voice_half(9, snd::kOwner), 0x21u);
    EXPECT_EQ(voice_half(9, snd::kNote), 70u);
    EXPECT_EQ(voice_half(9, snd::kTone), 2u);
    EXPECT_EQ(voice_half(9, snd::kSample), 3u);
    EXPECT_EQ(byte(snd::kRqPan), 95u);
    EXPECT_EQ(byte(snd::kRqVelocity), 100u);
    EXPECT_EQ(half(snd::kKonLo), 1u << 9);
    EXPECT_EQ(half(snd::kKoffLo), 0u) << "no key-off for the old sound";
    EXPECT_EQ(word(snd::kBusy), 0u);
    EXPECT_EQ(key_on(24, 2, 70, 50, 100), 0xFFFFFFFFu);
    EXPECT_EQ(word(snd::kBusy), 0u);
    Tone silent;
    silent.sample = 0;
    set_tone(1, 1, silent);
    EXPECT_EQ(key_on(9, 1, 70, 50, 100), 0xFFFFFFFFu);
    EXPECT_EQ(half(snd::kRqSample), 0u);
    EXPECT_EQ(voice_half(9, snd::kTone), 2u) << "the record untouched";
}

TEST_F(SoundEffects, KeyOffsOfAChosenVoice) {
    only_free({});
    key_on(18, 0, 50, 80, 80);
    set_half(snd::kKonHi, 0x0007);
    set_half(snd::kKoffHi, 0x0001);
    // Another note: no match, nothing changed.
    stack_args({51});
    EXPECT_EQ(call_routine(snd::kKeyOffIf, 18, snd::kSlotNumber, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(half(snd::kKoffHi), 1u);
    EXPECT_EQ(word(snd::kBusy), 0u);
    // The note compared on its low half.
    stack_args({0x10032});
    EXPECT_EQ(call_routine(snd::kKeyOffIf, 18, snd::kSlotNumber, 0, 0), 0u);
    EXPECT_EQ(half(snd::kKoffHi), 0x0005u);
    EXPECT_EQ(half(snd::kKonHi), 0x0002u) << "every key-off bit leaves the key-on half";
    EXPECT_EQ(voice_half(18, snd::kSample), 0u);
    // A noise voice: noise off for all, no key-off bit; the unconditional
    // key-off keys it off like any voice.
    Tone noise;
    noise.sample = 255;
    set_tone(1, 0, noise);
    key_on(7, 0, 50, 80, 80);
    EXPECT_EQ(spu_read(0x1F801D94u), 1u << 7);
    set_half(snd::kKoffLo, 0);
    stack_args({50});
    EXPECT_EQ(call_routine(snd::kKeyOffIf, 7, snd::kSlotNumber, 0, 0), 0u);
    EXPECT_EQ(spu_read(0x1F801D94u), 0u);
    EXPECT_EQ(half(snd::kKoffLo), 0u);
    EXPECT_EQ(voice_half(7, snd::kSample), 255u);
    key_on(7, 0, 50, 80, 80);
    EXPECT_EQ(call_routine(snd::kKeyOff, 7), 0u);
    EXPECT_EQ(half(snd::kKoffLo), 1u << 7);
    EXPECT_EQ(voice_half(7, snd::kSample), 0u);
    EXPECT_EQ(spu_read(0x1F801D94u), 1u << 7) << "noise mode untouched";
    EXPECT_EQ(call_routine(snd::kKeyOff, 24), 0xFFFFFFFFu);
}

// ---- Heard -------------------------------------------------------------------------------------------

TEST_F(SoundNotes, ANoteSoundsAfterTheFlushAndDecaysAfterItsNoteOff) {
    // The sound processor on, a looping 1 kHz sine at sound RAM 0x1010
    // (sample 1 of the slot), the pitch table's first entry at the native
    // rate.
    spu_write(0x1F801DAAu, 0xC000);
    spu_write(0x1F801D80u, 0x3FFF);
    spu_write(0x1F801D82u, 0x3FFF);
    std::vector<uint8_t> adpcm = adpcm_encode(sine(1000.0, 12000.0, 44100.0, 28 * 40), 0x03, true);
    std::memcpy(spu_get_ram() + 0x1010, adpcm.data(), adpcm.size());
    Tone tone;
    tone.lowest = 0, tone.highest = 127, tone.centre = 60, tone.sample = 1;
    tone.env1 = 0x00FF;  // fastest attack, sustain at full
    tone.env2 = 0x0005;  // short linear release
    open_slot({tone});
    set_half(snd::kProgramTable + 0x0C, 0x1010 / 8);
    set_half(snd::kPitchTable, 0x1000);
    audio_trace_reset();
    only_free({0});
    EXPECT_EQ(note_on(kChannel, snd::kSlotNumber, 0, 60, 127), 0u);
    psx_cpu_charge(768 * 200);
    spu_catch_up();
    AudioTraceStats before;
    audio_trace_get_stats(&before);
    EXPECT_EQ(before.audible[AUDIO_TAP_SPU_OUT], 0u) << "nothing before the flush";
    call_routine(snd::kFlush);
    psx_cpu_charge(768 * 2000);
    spu_catch_up();
    AudioTraceStats on;
    audio_trace_get_stats(&on);
    EXPECT_GT(on.audible[AUDIO_TAP_SPU_OUT], 1500u);
    EXPECT_GT(on.peak[AUDIO_TAP_SPU_OUT], 4000);
    call_routine(snd::kNoteOff, kChannel, snd::kSlotNumber, 0, 60);
    call_routine(snd::kFlush);
    psx_cpu_charge(768 * 20000);
    spu_catch_up();
    AudioTraceStats off;
    audio_trace_get_stats(&off);
    const uint64_t audible_after = off.audible[AUDIO_TAP_SPU_OUT] - on.audible[AUDIO_TAP_SPU_OUT];
    EXPECT_GT(audible_after, 0u) << "the release still sounds a while";
    EXPECT_LT(audible_after, 15000u) << "then it has decayed";
    EXPECT_EQ(spu_read(0x1F801C0Cu), 0u) << "the envelope at silence";
    call_routine(snd::kFlush);
    EXPECT_EQ(voice_half(0, snd::kLevel), 0u);
}

}  // namespace
}  // namespace Tamarind::test
