// The voice layer's groundwork: the piecewise sample transfer, slot and
// program selection, voice allocation, the set-up of a keyed voice (sample
// address, envelope, pitch, volumes, reverb and key-on bits, the noise
// voice) and the tone pitch with a voice's bend.
#include "sound_machine.h"

namespace Tamarind::test {
namespace {

// ---- Transfer -------------------------------------------------------------------------------

class SoundTransfer : public SoundMachine {
protected:
    void SetUp() override {
        SoundMachine::SetUp();
        set_word(snd::kXferLeft, 0);
        set_half(snd::kXferSlot, 0xFFFF);
        open(3, 250, 0x1000);
        open(5, 64, 0x2000);
    }
    void open(uint32_t s, uint32_t size, uint32_t address) {
        set_byte(snd::kSlotState + s, 2);
        set_word(snd::kSlotSize + 4 * s, size);
        set_word(snd::kSlotAddr + 4 * s, address);
    }
    uint32_t piece(uint32_t slot, uint32_t bytes, uint32_t at = 0x80140000u) {
        return call_routine(snd::kTransfer, at, bytes, slot);
    }
};

TEST_F(SoundTransfer, PiecesGoOnBehindEachOtherAndTheLastMakesTheSlotReady) {
    EXPECT_EQ(piece(3, 100, 0x80140000u), 0xFFFFFFFEu);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].target, snd::kSpuXferMode);
    EXPECT_EQ(calls[0].a0, 0u);
    EXPECT_EQ(calls[1].target, snd::kSpuXferAddr);
    EXPECT_EQ(calls[1].a0, 0x1000u);
    EXPECT_EQ(calls[2].target, snd::kSpuXferWait);
    EXPECT_EQ(calls[2].a0, 1u);
    EXPECT_EQ(calls[3].target, snd::kSpuWrite);
    EXPECT_EQ(calls[3].a0, 0x80140000u);
    EXPECT_EQ(calls[3].a1, 100u);
    EXPECT_EQ(word(snd::kXferLeft), 150u);
    EXPECT_EQ(half(snd::kXferSlot), 3u);
    calls.clear();
    EXPECT_EQ(piece(3, 100), 0xFFFFFFFEu);
    EXPECT_EQ(calls.size(), 2u) << "only the first piece sets the address";
    // A second slot mid-transfer is refused and changes nothing.
    calls.clear();
    EXPECT_EQ(piece(5, 64), 0xFFFFFFFFu);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, snd::kSpuXferWait);
    EXPECT_EQ(calls[0].a0, 0u);
    EXPECT_EQ(word(snd::kXferLeft), 50u);
    EXPECT_EQ(half(snd::kXferSlot), 3u);
    // The last piece is clamped to what is left.
    calls.clear();
    EXPECT_EQ(piece(3, 0x16800), 3u);
    EXPECT_EQ(calls.back().a1, 50u);
    EXPECT_EQ(byte(snd::kSlotState + 3), 1u);
    EXPECT_EQ(word(snd::kXferLeft), 0u);
    EXPECT_EQ(half(snd::kXferSlot), 0xFFFFu);
    // A ready slot is not filled again; slot 5 can start now.
    EXPECT_EQ(piece(3, 10), 0xFFFFFFFFu);
    EXPECT_EQ(piece(5, 64), 5u);
}

TEST_F(SoundTransfer, BadSlotsAreRefused) {
    for (uint32_t slot : {17u, 0x10011u, 0xFFFFu, 4u /* state 0 */}) {
        calls.clear();
        EXPECT_EQ(piece(slot, 10), 0xFFFFFFFFu) << std::hex << slot;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a0, 0u);
    }
    open(16, 0, 0x3000);
    EXPECT_EQ(piece(16, 10), 16u) << "slot 16 loads; a size of 0 completes at once";
    EXPECT_EQ(piece(0x10003, 250), 3u) << "only the low half of the slot counts";
}

// ---- Selection ------------------------------------------------------------------------------------

class SoundSelect : public SoundMachine {
protected:
    void SetUp() override {
        SoundMachine::SetUp();
        open_slot({Tone{}}, 3, 1);
        set_half(snd::kProgramLimit, 10);
        set_byte(snd::kProgramTable + 16 * 9 + 8, 7);
    }
};

TEST_F(SoundSelect, ChecksTheSlotStateAndTheProgramLimit) {
    struct Case {
        uint32_t a0, a1, v0;
    } cases[] = {
        {3, 9, 0},      {0x10003, 9, 0}, {16, 9, ~0u},  {0x8003, 9, ~0u}, {0xFFFF, 9, ~0u},
        {3, 10, ~0u},   {3, 0x1FFFF, 0}, {2, 0, ~0u},
    };
    for (const Case& c : cases) {
        set_word(snd::kPrograms, 0x11111111u);
        set_byte(snd::kRqSlot, 0xEE);
        EXPECT_EQ(call_routine(snd::kSelect, c.a0, c.a1), c.v0) << std::hex << c.a0 << " " << c.a1;
        EXPECT_EQ(ctx.gpr[PSX_REG_A2], c.a0);
        EXPECT_EQ(ctx.gpr[PSX_REG_A3], c.a1);
        if (c.v0 == 0) {
            EXPECT_EQ(word(snd::kPrograms), snd::kProgramTable);
            EXPECT_EQ(word(snd::kHeader), snd::kSlotHeader);
            EXPECT_EQ(word(snd::kTones), snd::kToneTable);
            EXPECT_EQ(byte(snd::kRqSlot), c.a0 & 0xFF);
            EXPECT_EQ(byte(snd::kRqProgram), c.a1 & 0xFF);
        } else {
            EXPECT_EQ(word(snd::kPrograms), 0x11111111u) << "nothing written";
            EXPECT_EQ(byte(snd::kRqSlot), 0xEEu);
        }
    }
    call_routine(snd::kSelect, 3, 9);
    EXPECT_EQ(byte(snd::kRqBlock), 7u);
    set_byte(snd::kSlotState + 3, 2);
    EXPECT_EQ(call_routine(snd::kSelect, 3, 1), ~0u) << "an opened slot is not ready";
}

// ---- Allocation ---------------------------------------------------------------------------------

class SoundAllocate : public SoundMachine {
protected:
    struct V {
        uint8_t state;
        uint16_t level;
        int16_t priority;
        uint16_t age;
    };
    uint32_t allocate(const std::vector<V>& voices, uint8_t request) {
        start_voices(static_cast<uint32_t>(voices.size()));
        for (uint32_t v = 0; v < voices.size(); ++v) {
            set_byte(snd::voice(v) + snd::kState, voices[v].state);
            set_voice_half(v, snd::kLevel, voices[v].level);
            set_voice_half(v, snd::kPriority, static_cast<uint16_t>(voices[v].priority));
            set_voice_half(v, snd::kAge, voices[v].age);
        }
        set_byte(snd::kRqPriority, request);
        return call_routine(snd::kAllocate);
    }
};

TEST_F(SoundAllocate, ChoosesByFreedomPriorityLevelAndAge) {
    struct Case {
        const char* what;
        std::vector<V> voices;
        uint8_t request;
        uint32_t chosen;
    } cases[] = {
        {"the first free silent voice", {{1, 9, 0, 5}, {0, 0, 0, 1}, {0, 0, 0, 9}}, 5, 1},
        {"free but sounding is not free", {{0, 7, 4, 1}, {1, 9, 3, 1}}, 5, 1},
        {"all above the request: the count", {{1, 9, 6, 1}, {1, 9, 9, 1}}, 5, 2},
        {"equal priority: the lower level", {{1, 9, 5, 1}, {1, 3, 5, 1}, {1, 5, 5, 90}}, 5, 1},
        {"equal level: the greater age", {{1, 9, 5, 1}, {1, 9, 5, 7}, {1, 9, 5, 3}}, 5, 1},
        {"equal ages keep the earlier voice", {{1, 9, 5, 7}, {1, 9, 5, 7}}, 5, 0},
        {"a lower priority later wins", {{1, 1, 5, 50}, {1, 9, 2, 1}, {1, 0, 3, 0}}, 5, 1},
        {"an age of 0x8000 never wins the tie", {{1, 9, 5, 10}, {1, 9, 5, 0x8000}}, 5, 0},
        {"a best voice kept at 0x8000 is not displaced", {{1, 9, 5, 0x9000}, {1, 9, 5, 0x7000}}, 5, 0},
        {"no best voice recorded: 99", {{1, 0xFFFF, 5, 0}, {1, 0xFFFF, 5, 0x8000}}, 5, 99},
        {"no voices: 0", {}, 5, 0},
    };
    for (const Case& c : cases) {
        const uint32_t got = allocate(c.voices, c.request);
        EXPECT_EQ(got, c.chosen) << c.what;
        for (uint32_t v = 0; v < c.voices.size(); ++v) {
            if (got < c.voices.size())
                EXPECT_EQ(voice_half(v, snd::kAge), v == got ? 0u : (c.voices[v].age + 1u) & 0xFFFFu) << c.what;
            else
                EXPECT_EQ(voice_half(v, snd::kAge), c.voices[v].age) << c.what << ": nothing written";
        }
        if (got < c.voices.size()) { EXPECT_EQ(voice_half(got, snd::kPriority), c.request) << c.what; }
    }
    EXPECT_TRUE(calls_to(snd::kSpuNoise).empty());
}

TEST_F(SoundAllocate, TakingTheNoiseVoiceTurnsNoiseOffForAll) {
    EXPECT_EQ(allocate({{1, 9, 9, 1}, {2, 0, 3, 1}}, 5), 1u);
    ASSERT_EQ(calls_to(snd::kSpuNoise).size(), 1u);
    EXPECT_EQ(calls_to(snd::kSpuNoise)[0].a0, 0u);
    EXPECT_EQ(calls_to(snd::kSpuNoise)[0].a1, 0x00FFFFFFu);
    EXPECT_EQ(byte(snd::voice(1) + snd::kState), 2u) << "the caller sets the use state";
}

// ---- Voice set-up ---------------------------------------------------------------------------------

// The pitch of a note by the pitch table the fixture lays down: row r,
// column f holds 0x1000 + 0x40 r + 2 f; octave q shifts it by q - 5.
uint16_t table_pitch(int n, int column) {
    const int q = n / 12, r = n % 12;
    uint32_t p = 0x1000u + 0x40u * static_cast<uint32_t>(r) + 2u * static_cast<uint32_t>(column);
    const int k = q - 5;
    if (k > 0) p <<= k;
    if (k < 0) p >>= -k;
    return static_cast<uint16_t>(p);
}

class SoundSetUp : public SoundMachine {
protected:
    static constexpr uint32_t kV = 4;
    void SetUp() override {
        SoundMachine::SetUp();
        start_voices();
        lay_out_channels();
        open_slot({Tone{}, Tone{}});
        call_routine(snd::kSelect, snd::kSlotNumber, 0);
        request(60, 127, 64);
        set_half(snd::kCurVoice, kV);
        set_half(snd::kLastChannel, 0x21);
    }
    void request(uint8_t note, uint8_t velocity, uint8_t pan, uint8_t tone = 0) {
        set_byte(snd::kRqNote, note);
        set_byte(snd::kRqVelocity, velocity);
        set_byte(snd::kRqPan, pan);
        set_byte(snd::kRqTone, tone);
        const uint32_t e = snd::kToneTable + 32 * (16 + tone);
        set_byte(snd::kRqToneVol, byte(e + 2));
        set_byte(snd::kRqTonePan, byte(e + 3));
        set_byte(snd::kRqCentre, byte(e + 4));
        set_byte(snd::kRqCentreFine, byte(e + 5));
        set_byte(snd::kRqMode, byte(e + 1));
        set_byte(snd::kRqProgVol, 127);
        set_byte(snd::kRqProgPan, 64);
    }
};

TEST_F(SoundSetUp, SampleAddressEnvelopeAndLevel) {
    struct Case {
        uint16_t sample;
        uint16_t start;
    } cases[] = {{1, 0x220}, {2, 0x240}, {3, 0x260}, {255, 0x200 + 0x20 * 255}};
    set_half(snd::kEnv2Offset, 2);
    for (uint32_t k = 0; k < 16; ++k) set_word(snd::kSilence + 4 * k, 0xFFFFFFFFu);
    for (const Case& c : cases) {
        set_half(snd::kRqSample, c.sample);
        set_byte(snd::dirty(kV), 0);
        call_routine(0x80069D00u);
        EXPECT_EQ(half(snd::shadow(kV) + 6), c.start) << c.sample;
        EXPECT_EQ(half(snd::shadow(kV) + 8), 0x80FFu);
        EXPECT_EQ(half(snd::shadow(kV) + 0xA), 0x5FCAu) << "plus the envelope-2 offset";
        EXPECT_EQ(byte(snd::dirty(kV)), 0x38u);
        EXPECT_EQ(voice_half(kV, snd::kLevel), 0x7FFFu);
        EXPECT_EQ(half(0x8010EB90u), kV * 8);
        EXPECT_EQ(half(0x8010EB92u), 16u);
    }
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(word(snd::kSilence + 4 * k), ~(1u << kV));
}

TEST_F(SoundSetUp, NotePitchReadsTheTableByOctave) {
    struct Case {
        uint8_t note, centre_fine;
        uint16_t pitch;
    } cases[] = {
        {60, 7, table_pitch(60, 0)},    {72, 0, table_pitch(72, 0)},  {59, 0, table_pitch(59, 0)},
        {61, 0x48, table_pitch(61, 9)}, {60, 0x90, table_pitch(60, 15)}, {60, 0xFF, table_pitch(60, 15)},
        {96, 0, table_pitch(96, 0)},
    };
    for (const Case& c : cases) {
        set_byte(snd::kRqNote, c.note);
        set_byte(snd::kRqCentreFine, c.centre_fine);
        EXPECT_EQ(call_routine(0x8006A5D8u), c.pitch) << int(c.note) << " " << int(c.centre_fine);
    }
}

TEST_F(SoundSetUp, ToneVolumesFollowASquareLawAndQueueTheKeyOn) {
    struct Case {
        uint8_t velocity, tone_pan, pan;
        uint16_t mono;
        uint16_t left, right;
    } cases[] = {
        {127, 64, 64, 0, 0x3FFF, 0x3FFF},
        {100, 64, 64, 0, 129 * 100 * 129 * 100 / 16383, 129 * 100 * 129 * 100 / 16383},
        {127, 0, 64, 0, 0x3FFF, 0},
        {127, 0, 64, 1, 0x3FFF, 0x3FFF},
        {127, 64, 127, 0, 0, 0x3FFF},
    };
    for (const Case& c : cases) {
        set_byte(snd::kRqVelocity, c.velocity);
        set_byte(snd::kRqTonePan, c.tone_pan);
        set_byte(snd::kRqPan, c.pan);
        set_half(snd::kMono, c.mono);
        set_half(snd::kLastChannel, 0x21);
        call_routine(0x80069810u, 1, 0x1234);
        EXPECT_EQ(half(snd::shadow(kV)), c.left) << int(c.velocity) << " " << int(c.tone_pan) << " " << int(c.pan);
        EXPECT_EQ(half(snd::shadow(kV) + 2), c.right);
    }
    EXPECT_EQ(half(snd::shadow(kV) + 4), 0x1234u);
    EXPECT_EQ(voice_half(kV, snd::kPitch), 0x1234u);
    EXPECT_EQ(byte(snd::voice(kV) + snd::kState), 1u);
    EXPECT_EQ(byte(snd::dirty(kV)) & 7u, 7u);
}

TEST_F(SoundSetUp, ChannelVolumesScaleASequenceNote) {
    const uint32_t id = 0x0301;
    set_half(channel_record(id) + 0x74, 100);
    set_half(channel_record(id) + 0x76, 50);
    set_half(snd::kLastChannel, id);
    call_routine(0x80069810u, 1, 0x1000);
    const uint32_t l = 16383 * 100 / 127, r = 16383 * 50 / 127;
    EXPECT_EQ(half(snd::shadow(kV)), l * l / 16383);
    EXPECT_EQ(half(snd::shadow(kV) + 2), r * r / 16383);
}

TEST_F(SoundSetUp, KeyOnBitsReverbBitsAndOtherVoicesPendingKeyOffs) {
    set_half(snd::kKoffLo, 0x0003);  // voice 1 waits for a key-off and a key-on
    set_half(snd::kKonLo, 0x0002);
    set_half(snd::kReverbLo, 0x0010);
    set_half(snd::kCurVoice, 18);
    set_byte(snd::kRqMode, 4);
    call_routine(0x80069810u, 1, 0x1000);
    EXPECT_EQ(half(snd::kKonHi), 0x0004u);
    EXPECT_EQ(half(snd::kReverbHi), 0x0004u);
    EXPECT_EQ(half(snd::kKoffLo), 0x0001u) << "voice 1's key-off dropped for its pending key-on";
    set_byte(snd::kRqMode, 0);
    set_half(snd::kCurVoice, 4);
    call_routine(0x80069810u, 1, 0x1000);
    EXPECT_EQ(half(snd::kReverbLo), 0u) << "a tone without reverb clears the voice's bit";
    EXPECT_EQ(half(snd::kKonLo), 0x0012u);
}

TEST_F(SoundSetUp, TheNoiseVoiceTakesTheMarkAndNoiseModeForItselfAlone) {
    set_half(channel_record(0x21) + 0x74, 0);  // the direct channel id's record is read too
    set_half(snd::kLastChannel, 0x0001);
    set_half(channel_record(1) + 0x74, 100);
    set_half(channel_record(1) + 0x76, 127);
    set_byte(snd::voice(2) + snd::kState, 2);
    set_byte(snd::voice(3) + snd::kState, 3);
    spu_write(0x1F801DAAu, 0xC0FF);
    spu_write(0x1F801D94u, 0xFFFF);
    set_byte(snd::kRqNote, 59);  // one below the centre: clock field 0x3F
    call_routine(0x80069F3Cu, 20);
    EXPECT_EQ(half(snd::shadow(20)), 100u * 129u) << "129 x the channel volume, no square law";
    EXPECT_EQ(half(snd::shadow(20) + 2), 127u * 129u);
    EXPECT_EQ(voice_half(20, snd::kPitch), 10u);
    EXPECT_EQ(byte(snd::voice(20) + snd::kState), 2u);
    EXPECT_EQ(byte(snd::voice(2) + snd::kState), 0u);
    EXPECT_EQ(byte(snd::voice(3) + snd::kState), 1u);
    EXPECT_EQ(half(snd::kKonHi), 0x0010u);
    EXPECT_EQ(spu_read(0x1F801DAAu), 0xFFFFu) << "bits 8..13 hold the clock";
    EXPECT_EQ(spu_read(0x1F801D94u), 0u);
    EXPECT_EQ(spu_read(0x1F801D96u), 0x0010u);
}

TEST_F(SoundSetUp, NoiseKeyOnWithVolumesInRegisterFormat) {
    set_half(snd::kKoffHi, 0x00FF);
    set_half(snd::kKonHi, 0x0001);
    set_byte(snd::voice(7) + snd::kState, 2);
    EXPECT_EQ(call_routine(0x8006A418u, 0x10016, 0x1234, 0x0567), 0x00BEu) << "v0 = the new key-off high half";
    EXPECT_EQ(half(snd::shadow(22)), 0x1234u);
    EXPECT_EQ(half(snd::shadow(22) + 2), 0x0567u);
    EXPECT_EQ(byte(snd::voice(22) + snd::kState), 2u);
    EXPECT_EQ(byte(snd::voice(7) + snd::kState), 0u);
    EXPECT_EQ(half(snd::kKonHi), 0x0041u);
    EXPECT_EQ(spu_read(0x1F801D96u), 0x0040u);
}

TEST_F(SoundSetUp, TonePitchCarriesTheFineSumAndBendsTurnIntoNotesAndFines) {
    // Fine sums of 128 or more carry one semitone.
    EXPECT_EQ(call_routine(0x8006A694u, 60, 7), table_pitch(60, 0));
    EXPECT_EQ(call_routine(0x8006A694u, 60, 0x88), table_pitch(61, 1));
    EXPECT_EQ(call_routine(0x8006A694u, 60 + 12 * 16, 0), 0u) << "shifted out";
    // A voice's bend: bend amount, expected note offset and fine.
    struct Case {
        int bend, note, fine;
    } cases[] = {{0, 0, 0}, {127, 2, 0}, {-1, -1, 127}, {-127, -3, 125}, {1, 0, 2}};
    set_voice_half(kV, snd::kBlock, 1);
    set_voice_half(kV, snd::kTone, 0);
    set_voice_half(kV, snd::kNote, 64);
    for (const Case& c : cases) {
        set_byte(snd::dirty(kV), 0);
        EXPECT_EQ(call_routine(0x8006A794u, kV, static_cast<uint32_t>(c.bend)), 4u);
        const int fine = c.fine;
        const int step = fine >> 3;
        const uint16_t want = table_pitch(64 + c.note + (step > 15 ? 1 : 0), step > 15 ? step - 16 : step);
        EXPECT_EQ(half(snd::shadow(kV) + 4), want) << c.bend;
    }
    EXPECT_EQ(call_routine(0x8006A794u, 24, 5), 0u);
}

}  // namespace
}  // namespace Tamarind::test
