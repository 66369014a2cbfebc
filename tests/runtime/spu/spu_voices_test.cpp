// Voices: envelopes (ADSR phases and rates), volume sweeps, pitch and pitch
// modulation, noise, block flags and end flags, key on and key off.
#include <vector>

#include "runtime/spu/spu_internal.h"
#include "runtime/spu/spu_test_support.h"

namespace Tamarind::test {
namespace {

class SpuVoices : public SpuTest {
protected:
    // n blocks whose samples are all `nibble` with filter 0 and shift 0 (a
    // constant level of nibble << 12), flags per block as given.
    static std::vector<uint8_t> constant_blocks(const std::vector<uint8_t>& flags, uint8_t nibble = 0x4) {
        std::vector<uint8_t> out;
        for (uint8_t f : flags) {
            std::vector<uint8_t> b(16, static_cast<uint8_t>(nibble | (nibble << 4)));
            b[0] = 0x00;
            b[1] = f;
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }
    static SpuVoiceState state(int v) {
        SpuVoiceState s;
        spu_get_voice_state(v, &s);
        return s;
    }
    static uint16_t env(int v) { return voice_get(v, kEnv); }
    static int sample_index(int v) { return state(v).flags_and_index >> 8; }
    // Voice v plays a looping constant block at 0x1000 with the given ADSR.
    void play_loop(int v, uint16_t adsr_lo, uint16_t adsr_hi, uint16_t pitch = 0x1000) {
        load_sound_ram(0x1000, constant_blocks({0x04, 0x03}));
        voice_set(v, kStart, 0x1000 / 8);
        voice_set(v, kPitch, pitch);
        voice_set(v, kAdsrLo, adsr_lo);
        voice_set(v, kAdsrHi, adsr_hi);
        voice_set(v, kVolL, 0x3FFF);
        voice_set(v, kVolR, 0x3FFF);
        key_on(1u << v);
    }
};

// The envelope levels a voice goes through, frame by frame, from key-on.
TEST_F(SpuVoices, AdsrPhasesFollowTheirRatesAndModes) {
    struct Case {
        const char* what;
        uint16_t lo, hi;
        std::vector<std::pair<int, uint16_t>> env_after;  // (frames since key-on, level)
        int phase_after_last;
    };
    const std::vector<Case> cases = {
        {"linear attack at rate 0, then decay", 0x0000, 0x0000, {{1, 0x3800}, {2, 0x7000}, {3, 0x7FFF}}, 0},
        {"attack at rate 127 never rises", 0x7F00, 0x0000, {{1, 0}, {1000, 0}}, 0},
        {"attack rate 4 moves every frame by 0x1C00", 0x0400, 0x0000, {{1, 0x1C00}, {2, 0x3800}}, 0},
        {"exponential attack slows above 0x5FFF", 0x8000, 0x0000, {{1, 0x3800}, {2, 0x7000}, {3, 0x7E00}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spu_init();
        spu_set(kSpuCnt, 0x8000);
        play_loop(0, c.lo, c.hi);
        int at = 0;
        for (auto [frames, level] : c.env_after) {
            advance_frames(static_cast<uint64_t>(frames - at));
            at = frames;
            EXPECT_EQ(env(0), level) << "after " << frames << " frames";
        }
        EXPECT_EQ(state(0).env_phase, c.phase_after_last);
    }
    // The linear attack at rate 0 enters decay in the fourth frame.
    spu_init();
    spu_set(kSpuCnt, 0x8000);
    play_loop(0, 0x0000, 0x0000);
    advance_frames(4);
    EXPECT_EQ(state(0).env_phase, 1);
    EXPECT_LT(env(0), 0x7FFF);
}

// Attack, decay to the sustain level, sustain, key off, release to silence.
TEST_F(SpuVoices, AVoiceLivesThroughEveryPhaseAndFallsSilent) {
    // attack rate 0 linear; decay rate 4 (shift 1 of 15); sustain level 7
    // (0x4000); sustain: linear decrease at rate 0x7F (never moves); release
    // rate 0 linear.
    play_loop(3, 0x0017, 0x4000 | (0x7F << 6));
    advance_frames(3);
    EXPECT_EQ(state(3).env_phase, 0);
    advance_frames(1);
    EXPECT_EQ(state(3).env_phase, 1);
    advance_frames(200);
    EXPECT_EQ(state(3).env_phase, 2);
    uint16_t sustain = env(3);
    EXPECT_LT(sustain, 0x4000);
    advance_frames(100);
    EXPECT_EQ(env(3), sustain);
    key_off(1u << 3);
    EXPECT_EQ(state(3).env_phase, 3);
    advance_frames(2);
    EXPECT_EQ(env(3), 0);
    EXPECT_EQ(state(3).active, 0);
}

// Release shifts: 31 never falls; 27 to 30 fall by one step per 32,768
// frames.
TEST_F(SpuVoices, SlowestReleasesMoveOncePer32768FramesOrNever) {
    for (uint16_t shift : {27, 30, 31}) {
        SCOPED_TRACE(shift);
        SpuVoice v{};
        v.active = 1;
        v.env = 0x4000;
        v.env_phase = SPU_ENV_RELEASE;
        uint16_t regs[8] = {};
        regs[SPU_V_ADSR_HI] = shift;
        for (int i = 0; i < 32767; ++i) spu_adsr_step(&v, regs);
        EXPECT_EQ(v.env, 0x4000);
        spu_adsr_step(&v, regs);
        EXPECT_EQ(v.env, shift == 31 ? 0x4000 : 0x4000 - 8);
    }
}

// Volume sweeps, read through the current-volume registers.
TEST_F(SpuVoices, VolumeSweepsStepEveryFrame) {
    struct Case {
        const char* what;
        uint16_t fixed_first;  // 0: none
        uint16_t sweep;
        std::vector<uint16_t> levels;  // current volume after 1, 2, 3 frames
    };
    const std::vector<Case> cases = {
        {"linear increase", 0, 0x8000, {0x3800, 0x7000, 0x7FFF}},
        {"linear decrease", 0x3FFF, 0xA000, {0x3FFE, 0x0000, 0x0000}},
        {"exponential decrease halves", 0x3FFF, 0xE000, {0x3FFF, 0x1FFF, 0x0FFF}},
        {"negative phase increase", 0, 0x9000, {0xC800, 0x9000, 0x8001}},
        {"rate 127 never moves", 0x2000, 0x807F, {0x4000, 0x4000, 0x4000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spu_init();
        spu_set(kSpuCnt, 0x8000);
        if (c.fixed_first) voice_set(5, kVolL, c.fixed_first);
        voice_set(5, kVolL, c.sweep);
        spu_set(0x1F801D80, c.fixed_first ? c.fixed_first : 0);
        spu_set(0x1F801D80, c.sweep);
        for (size_t i = 0; i < c.levels.size(); ++i) {
            advance_frames(1);
            EXPECT_EQ(spu_get(0x1F801E14), c.levels[i]) << "voice, frame " << i + 1;
            EXPECT_EQ(spu_get(0x1F801DB8), c.levels[i]) << "main, frame " << i + 1;
            EXPECT_EQ(spu_get(0x1F801D80), c.levels[i]) << "main register read in sweep mode";
        }
    }
}

TEST_F(SpuVoices, PitchSetsSamplesPerFrameUpToFour) {
    struct Case {
        uint16_t pitch;
        int per_frame_x4;  // samples advanced in 4 frames
    };
    for (Case c : {Case{0x1000, 4}, Case{0x0800, 2}, Case{0x4000, 16}, Case{0xFFFF, 16}, Case{0x0000, 0}}) {
        SCOPED_TRACE(c.pitch);
        spu_init();
        spu_set(kSpuCnt, 0x8000);
        play_loop(0, 0x0000, 0x0000, c.pitch);
        advance_frames(1);  // the first frame decodes the first block
        int before = sample_index(0);
        advance_frames(4);
        EXPECT_EQ(sample_index(0) - before, c.per_frame_x4);
    }
}

// Pitch modulation by the previous voice's sample: voice 1 follows voice 0;
// voice 0's own modulation bit means nothing.
TEST_F(SpuVoices, PitchModulationScalesByThePreviousVoice) {
    struct Case {
        const char* what;
        uint16_t pmon;
        bool voice0_plays;
        int samples_in_56_frames;
    };
    for (const Case& c : {Case{"off", 0x0000, true, 56}, Case{"on, voice 0 silent", 0x0002, false, 56},
                          Case{"on, voice 0 loud", 0x0002, true, 0}, Case{"bit 0 only", 0x0001, true, 56}}) {
        SCOPED_TRACE(c.what);
        spu_init();
        spu_set(kSpuCnt, 0x8000);
        // 16 blocks of 0x7000 (loud and positive), so the walk does not loop.
        std::vector<uint8_t> flags(16, 0x00);
        flags.back() = 0x03;
        load_sound_ram(0x1000, constant_blocks(flags, 0x7));
        for (int v = 0; v < 2; ++v) {
            voice_set(v, kStart, 0x1000 / 8);
            voice_set(v, kPitch, 0x1000);
            voice_set(v, kAdsrLo, 0x0000);
        }
        spu_set(0x1F801D90, c.pmon);
        key_on(c.voice0_plays ? 0x3 : 0x2);
        advance_frames(4);  // voice 0's envelope is at the top
        uint32_t start = state(1).cur_addr * 28 / 16 + static_cast<uint32_t>(sample_index(1));
        advance_frames(56);
        uint32_t now = state(1).cur_addr * 28 / 16 + static_cast<uint32_t>(sample_index(1));
        int advanced = static_cast<int>(now) - static_cast<int>(start);
        if (c.samples_in_56_frames) EXPECT_EQ(advanced, c.samples_in_56_frames);
        else EXPECT_GT(advanced, 56 + 28);  // about 1.87 samples a frame
    }
}

// The noise generator clocks at a rate set by SPUCNT bits 8..13; a voice
// with its noise bit plays it instead of its samples.
TEST_F(SpuVoices, NoiseClockHalvesPerShiftStepAndReplacesSamples) {
    struct Case {
        uint16_t shift;
        int steps_in_64;
    };
    for (Case c : {Case{15, 64}, Case{14, 32}, Case{13, 16}, Case{12, 8}}) {
        SCOPED_TRACE(c.shift);
        spu_init();
        spu_set(kSpuCnt, static_cast<uint16_t>(0x8000 | (c.shift << 10)));
        int steps = 0;
        SpuGlobalState g;
        spu_get_global_state(&g);
        uint16_t last = g.noise_lfsr;
        for (int i = 0; i < 64; ++i) {
            advance_frames(1);
            spu_get_global_state(&g);
            steps += g.noise_lfsr != last;
            last = g.noise_lfsr;
        }
        EXPECT_EQ(steps, c.steps_in_64);
    }
    // Silent sample data: only the noise bit makes sound.
    for (bool noise : {false, true}) {
        SCOPED_TRACE(noise);
        spu_init();
        spu_set(kSpuCnt, 0x8000 | (15 << 10));
        spu_set(0x1F801D80, 0x3FFF);
        spu_set(0x1F801D82, 0x3FFF);
        spu_set(0x1F801D94, noise ? 0x0001 : 0x0000);
        load_sound_ram(0x1000, constant_blocks({0x04, 0x03}, 0x0));
        voice_set(0, kStart, 0x1000 / 8);
        voice_set(0, kPitch, 0x1000);
        voice_set(0, kVolL, 0x3FFF);
        voice_set(0, kVolR, 0x3FFF);
        key_on(1);
        std::vector<int16_t> out = render(4096);
        EXPECT_EQ(peak_of(out, 0) > 1000, noise);
    }
}

// Block flags: end without repeat stops the voice, end with repeat loops,
// loop start rewrites the repeat register; end flags latch at decode.
TEST_F(SpuVoices, BlockFlagsDecideLoopsStopsAndEndFlags) {
    struct Case {
        const char* what;
        std::vector<uint8_t> flags;  // per block at 0x1000
        bool active_after;
        uint8_t event;        // the event after the last block played out
        uint16_t loop_reg;    // repeat register after playing
    };
    const std::vector<Case> cases = {
        {"end without repeat stops", {0x00, 0x01}, false, SPU_EV_END_STOP, 0x0000},
        {"end with repeat loops to the repeat address", {0x04, 0x03}, true, SPU_EV_END_LOOP, 0x1000 / 8},
        {"loop start on the second block", {0x00, 0x04, 0x03}, true, SPU_EV_END_LOOP, 0x1010 / 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spu_init();
        spu_set(kSpuCnt, 0x8000);
        load_sound_ram(0x1000, constant_blocks(c.flags));
        voice_set(0, kStart, 0x1000 / 8);
        voice_set(0, kPitch, 0x1000);
        key_on(1);
        spu_event_reset();
        advance_frames(1 + 28 * (c.flags.size() - 1));  // the last block has just been decoded
        EXPECT_EQ(spu_get(0x1F801D9C) & 1u, 1u) << "end flag set when the end block is decoded";
        EXPECT_EQ(state(0).active, 1);
        advance_frames(28);  // the next decode handles the end
        EXPECT_EQ(state(0).active != 0, c.active_after);
        SpuEvent ev[4];
        uint32_t n = spu_event_get(ev, 4);
        ASSERT_EQ(n, 1u);
        EXPECT_EQ(ev[0].kind, c.event);
        EXPECT_EQ(voice_get(0, kLoop), c.loop_reg);
    }
}

// A silent voice with a pitch keeps walking its blocks: it still sets end
// flags and can hit the IRQ address.
TEST_F(SpuVoices, SilentVoicesWalkTheirBlocks) {
    load_sound_ram(0x1000, constant_blocks({0x00, 0x01}));
    voice_set(0, kStart, 0x1000 / 8);
    voice_set(0, kPitch, 0x1000);
    key_on(1);
    key_off(1);
    advance_frames(30);
    EXPECT_EQ(state(0).active, 0);
    EXPECT_EQ(spu_get(0x1F801D9C) & 1u, 1u);
}

TEST_F(SpuVoices, FiltersFiveToFifteenAndShiftsAboveTwelveAreClamped) {
    // Block 0: filter 1 builds a history; block 1 with filter 9 must decode as
    // filter 0 (history ignored) and shift 15 as 12.
    std::vector<uint8_t> ram(32, 0x11);
    ram[0] = 0x10;  // filter 1, shift 0
    ram[1] = 0x04;
    ram[16] = 0x9F;  // filter 9, shift 15
    ram[17] = 0x03;
    load_sound_ram(0x1000, ram);
    voice_set(0, kStart, 0x1000 / 8);
    voice_set(0, kPitch, 0x1000);
    key_on(1);
    advance_frames(29);  // the second block is decoded
    EXPECT_EQ(g_spu.voices[0].samples[3], 1);  // (1 << 12) >> 12, no prediction
    EXPECT_EQ(g_spu.voices[0].samples[30], 1);
}

}  // namespace
}  // namespace Tamarind::test
