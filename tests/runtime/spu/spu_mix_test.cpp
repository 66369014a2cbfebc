// The mixer: its clock and chunks, the output gate and queue, the CD audio
// input and capture buffers, the reverb, and real sample data through voices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "psx_irq.h"
#include "runtime/spu/spu_internal.h"
#include "runtime/spu/spu_shadow.h"
#include "runtime/spu/spu_test_support.h"

namespace Tamarind::test {
namespace {

class SpuMix : public SpuTest {
protected:
    // Voice 0 keyed on at full left volume over a block that loops on
    // itself: sound for as long as the test runs.
    void key_on_a_looping_voice() {
        std::vector<uint8_t> block(16, 0x77);
        block[1] = 0x07;  // loops on itself
        load_sound_ram(0x1000, block);
        voice_set(0, kStart, 0x1000 / 8);
        voice_set(0, kPitch, 0x1000);
        voice_set(0, kVolL, 0x3FFF);
        key_on(1);
    }
};

int s_gate_calls;
uint64_t s_gate_frames;
int s_gate_answer;
int count_gate(uint64_t, uint64_t frames) {
    s_gate_calls++;
    s_gate_frames += frames;
    return s_gate_answer;
}

TEST_F(SpuMix, FramesRenderEvery768CyclesInChunksOf2048WithOneGateCall) {
    s_gate_calls = 0;
    s_gate_frames = 0;
    s_gate_answer = 0;
    spu_set_output_gate(count_gate);
    expect_next_frame_in(768);
    spu_output_flush();
    uint64_t blocks = g_spu_render_blocks;
    s_gate_calls = 0;
    s_gate_frames = 0;
    advance_frames(10000);
    EXPECT_EQ(g_spu_render_blocks - blocks, 5u);  // 2048 x 4 + 1808
    EXPECT_EQ(s_gate_calls, 1);
    EXPECT_EQ(s_gate_frames, 10000u);
    EXPECT_EQ(spu_output_available(), 10000u);
}

TEST_F(SpuMix, AClosedGateKeepsFramesOutOfTheQueueButTimeMovesOn) {
    s_gate_answer = 1;
    spu_set_output_gate(count_gate);
    key_on_a_looping_voice();
    uint64_t traced = audio_trace_tap_total(AUDIO_TAP_SPU_OUT);
    advance_frames(100);
    EXPECT_EQ(spu_output_available(), 0u);
    EXPECT_EQ(audio_trace_tap_total(AUDIO_TAP_SPU_OUT) - traced, 100u);
    SpuDebugInfo d;
    spu_debug_info(&d);
    EXPECT_EQ(d.render_frames, 100u);
    EXPECT_GT(d.nonzero_frames, 90u);
}

// A machine built again starts its render counters and peaks from zero, the
// mixer's chunk count among them.
TEST_F(SpuMix, InitZeroesTheRenderCountersAndPeaks) {
    key_on_a_looping_voice();
    advance_frames(3000);
    SpuDebugInfo d;
    spu_debug_info(&d);
    ASSERT_GT(d.render_frames, 0u);
    ASSERT_GT(d.nonzero_frames, 0u);
    ASSERT_GT(g_spu_render_blocks, 0u);
    spu_init();
    spu_debug_info(&d);
    EXPECT_EQ(d.render_frames, 0u);
    EXPECT_EQ(d.nonzero_frames, 0u);
    EXPECT_EQ(d.peak, 0u);
    EXPECT_EQ(d.last_peak, 0u);
    EXPECT_EQ(g_spu_render_blocks, 0u);
}

TEST_F(SpuMix, APopWithNoBufferTakesNothing) {
    advance_frames(10);
    ASSERT_EQ(spu_output_available(), 10u);
    EXPECT_EQ(spu_output_pop(nullptr, 5), 0u);
    EXPECT_EQ(spu_output_available(), 10u) << "the frames stay queued";
    std::vector<int16_t> out(2u * 10u);
    EXPECT_EQ(spu_output_pop(out.data(), 10), 10u);
}

TEST_F(SpuMix, TheOutputQueueKeepsTheNewestFrames) {
    std::vector<int16_t> none(2);
    EXPECT_EQ(spu_output_pop(none.data(), 0), 0u);
    uint64_t drops = spu_output_overflow_drops();
    advance_frames(SPU_OUT_QUEUE_FRAMES);
    EXPECT_EQ(spu_output_available(), SPU_OUT_QUEUE_FRAMES);
    EXPECT_EQ(spu_output_overflow_drops(), drops);
    advance_frames(1);
    EXPECT_EQ(spu_output_available(), SPU_OUT_QUEUE_FRAMES);
    EXPECT_EQ(spu_output_overflow_drops(), drops + 1);
    spu_output_drop(100);
    EXPECT_EQ(spu_output_available(), SPU_OUT_QUEUE_FRAMES - 100);
    spu_output_flush();
    EXPECT_EQ(spu_output_available(), 0u);
}

TEST_F(SpuMix, CdAudioRingOverflowsAndUnderflowsAreCounted) {
    std::vector<int16_t> frames(2u * 400000u, 1);
    spu_cd_audio_push(frames.data(), 400000);
    SpuDebugInfo d;
    spu_debug_info(&d);
    EXPECT_EQ(d.cd_frames, 352800u);
    EXPECT_EQ(d.cd_overflow_frames, 47200u);
    EXPECT_EQ(d.cd_push_frames, 352800u);

    spu_cd_audio_reset();
    spu_cd_audio_push(frames.data(), 352795);
    spu_cd_audio_push(frames.data(), 10);
    spu_debug_info(&d);
    EXPECT_EQ(d.cd_frames, 352800u);
    EXPECT_EQ(d.cd_overflow_frames, 5u);

    // Underflow counts only with CD audio on and something pushed since the
    // last reset.
    spu_cd_audio_reset();
    spu_set(kSpuCnt, 0x8001);
    advance_frames(10);
    spu_debug_info(&d);
    EXPECT_EQ(d.cd_underflow_frames, 0u);
    spu_cd_audio_push(frames.data(), 4);
    advance_frames(10);
    spu_debug_info(&d);
    EXPECT_EQ(d.cd_underflow_frames, 6u);
}

// Frames already due when the drive pushes or resets are rendered first:
// they find the ring as it was, not the frames that arrive after them.
TEST_F(SpuMix, CdPushAndResetRenderTheFramesAlreadyDueFirst) {
    std::vector<int16_t> frames(2u * 100u, 1);
    spu_set(kSpuCnt, 0x8001);
    spu_cd_audio_push(frames.data(), 4);
    psx_cycle_count += SPU_FRAME_CYCLES * 10;  // ten frames due, none rendered yet
    spu_cd_audio_push(frames.data(), 100);
    SpuDebugInfo d;
    spu_debug_info(&d);
    EXPECT_EQ(d.cd_frames, 100u) << "the ten due frames took the first four and found nothing more";
    EXPECT_EQ(d.cd_underflow_frames, 6u);
    const uint32_t queued = spu_output_available();
    psx_cycle_count += SPU_FRAME_CYCLES * 3;
    spu_cd_audio_reset();
    EXPECT_EQ(spu_output_available(), queued + 3u) << "the reset rendered the frames due before it";
    spu_debug_info(&d);
    EXPECT_EQ(d.cd_frames, 0u);
}

// A DMA word in either direction renders the frames already due first, so
// they play the sound RAM as it was before the word.
TEST_F(SpuMix, DmaWordsRenderTheFramesAlreadyDueFirst) {
    spu_set(kSpuCnt, 0x8000);
    const uint32_t before = spu_output_available();
    psx_cycle_count += SPU_FRAME_CYCLES * 3;
    spu_dma_write(0x12345678u);
    EXPECT_EQ(spu_output_available(), before + 3u);
    psx_cycle_count += SPU_FRAME_CYCLES * 2;
    spu_dma_read();
    EXPECT_EQ(spu_output_available(), before + 5u);
}

// CD frames: mixed by the CD volumes with bit 0, consumed and captured either
// way, left alone while the processor is disabled.
TEST_F(SpuMix, CdAudioIsMixedConsumedAndCaptured) {
    struct Case {
        const char* what;
        uint16_t cnt;
        bool consumed, heard;
    };
    for (const Case& c : {Case{"enabled", 0x8001, true, true}, Case{"cd bit clear", 0x8000, true, false},
                          Case{"processor disabled", 0x0001, false, false}}) {
        SCOPED_TRACE(c.what);
        spu_init();
        spu_set(0x1F801D80, 0x3FFF);
        spu_set(0x1F801D82, 0x3FFF);
        spu_set(0x1F801DB0, 0x7FFF);
        spu_set(0x1F801DB2, 0x4000);
        spu_set(kSpuCnt, c.cnt);
        std::vector<int16_t> in;
        for (int i = 0; i < 8; ++i) {
            in.push_back(static_cast<int16_t>(1000 * (i + 1)));
            in.push_back(static_cast<int16_t>(-2000 * (i + 1)));
        }
        spu_cd_audio_push(in.data(), 8);
        std::vector<int16_t> out = render(8);
        SpuDebugInfo d;
        spu_debug_info(&d);
        EXPECT_EQ(d.cd_frames, c.consumed ? 0u : 8u);
        ASSERT_EQ(out.size(), 16u);
        // main volume 0x7FFE: out = (x * 0x7FFE) >> 15
        int32_t want_l = c.heard ? ((((0x7FFF * 3000) >> 15) * 0x7FFE) >> 15) : 0;
        int32_t want_r = c.heard ? ((((0x4000 * -6000) >> 15) * 0x7FFE) >> 15) : 0;
        EXPECT_EQ(out[4], want_l);
        EXPECT_EQ(out[5], want_r);
        uint8_t cap[4];
        spu_ram_peek(0x000 + 4, cap, 2);
        spu_ram_peek(0x400 + 4, cap + 2, 2);
        int16_t cl = static_cast<int16_t>(cap[0] | (cap[1] << 8)), cr = static_cast<int16_t>(cap[2] | (cap[3] << 8));
        EXPECT_EQ(cl, c.consumed ? 3000 : 0);
        EXPECT_EQ(cr, c.consumed ? -6000 : 0);
    }
}

TEST_F(SpuMix, TheIrqAddressInACaptureBufferFiresWhenTheCaptureReachesIt) {
    spu_set(0x1F801DA4, (0x400 + 0x10) / 8);
    spu_set(0x1F801DA6, 0x2000 / 8);
    spu_set(kSpuCnt, 0x8040);
    i_stat = 0;
    advance_frames(8);  // positions 0..14
    EXPECT_EQ((i_stat >> 9) & 1u, 0u);
    advance_frames(1);  // position 16
    EXPECT_EQ((i_stat >> 9) & 1u, 1u);
    SpuGlobalState g;
    spu_get_global_state(&g);
    EXPECT_EQ(g.capture_pos, 18u);
    EXPECT_EQ(spu_get(kSpuStat) & 0x800u, 0u);
    advance_frames(256);  // second half of the capture buffers
    EXPECT_EQ(spu_get(kSpuStat) & 0x800u, 0x800u);
}

// The reverb: with master enable the work area is written and a voice sent
// to it leaves a tail; without, the area stays frozen, the position still
// moves and the output plays what the area holds.
class SpuReverb : public SpuTest {
protected:
    static constexpr uint32_t kBase = 0x40000;
    void configure() {
        spu_set(0x1F801DA2, kBase / 8);
        const uint16_t r[32] = {
            0x0010, 0x0008,                  // all-pass distances
            0x6000,                          // reflection volume
            0x5000, 0x3000, 0x0000, 0x0000,  // comb volumes
            0x0000,                          // wall
            0x2000, 0x2000,                  // all-pass volumes
            0x0100, 0x0200,                  // same-side reflection addresses
            0x0080, 0x0180,                  // comb 1
            0x0070, 0x0170,                  // comb 2
            0x0010, 0x0020,                  // same-side sources
            0x0300, 0x0400,                  // different-side addresses
            0x0060, 0x0160,                  // comb 3
            0x0050, 0x0150,                  // comb 4
            0x0030, 0x0040,                  // different-side sources
            0x0500, 0x0600,                  // all-pass 1
            0x0700, 0x0800,                  // all-pass 2
            0x7FFF, 0x7FFF,                  // input volumes
        };
        for (int k = 0; k < 32; ++k) spu_set(0x1F801DC0 + 2u * k, r[k]);
        spu_set(0x1F801D84, 0x7FFF);
        spu_set(0x1F801D86, 0x7FFF);
    }
    // Voice 0 plays two blocks of a loud tone once, sent to the reverb.
    void burst(bool send) {
        std::vector<int16_t> tone = sine(1000, 20000, 44100, 56);
        load_sound_ram(0x1000, adpcm_encode(tone, 0x01));
        voice_set(0, kStart, 0x1000 / 8);
        voice_set(0, kPitch, 0x1000);
        voice_set(0, kVolL, 0x3FFF);
        voice_set(0, kVolR, 0x3FFF);
        spu_set(0x1F801D98, send ? 1 : 0);
        key_on(1);
    }
    static std::vector<uint8_t> work_area() {
        std::vector<uint8_t> a(SPU_RAM_BYTES - kBase);
        spu_ram_peek(kBase, a.data(), static_cast<uint32_t>(a.size()));
        return a;
    }
};

TEST_F(SpuReverb, MasterEnableAndSendDecideTheTail) {
    struct Case {
        const char* what;
        uint16_t cnt;
        bool send;
        bool tail;
    };
    for (const Case& c : {Case{"reverb on, voice sent", 0x8080, true, true},
                          Case{"reverb on, voice not sent", 0x8080, false, false},
                          Case{"master enable off", 0x8000, true, false}}) {
        SCOPED_TRACE(c.what);
        spu_init();
        spu_set(0x1F801D80, 0x3FFF);
        spu_set(0x1F801D82, 0x3FFF);
        spu_set(kSpuCnt, c.cnt);
        configure();
        burst(c.send);
        render(200);  // the burst has played out
        std::vector<int16_t> after = render(4000);
        EXPECT_EQ(peak_of(after, 0) > 50, c.tail);
        std::vector<uint8_t> area = work_area();
        bool written = std::any_of(area.begin(), area.end(), [](uint8_t b) { return b != 0; });
        EXPECT_EQ(written, c.tail);
    }
}

TEST_F(SpuReverb, AFrozenWorkAreaStillPlaysAndThePositionMoves) {
    configure();
    // Something in the comb taps' reach.
    std::vector<uint8_t> fill(0x8000);
    for (size_t i = 0; i < fill.size(); i += 2) {
        fill[i] = 0x00;
        fill[i + 1] = 0x20;  // 0x2000
    }
    load_sound_ram(kBase, fill);
    std::vector<uint8_t> before = work_area();
    SpuGlobalState g;
    spu_get_global_state(&g);
    EXPECT_EQ(g.reverb_cur, kBase);
    std::vector<int16_t> out = render(1000);
    EXPECT_EQ(work_area(), before);
    spu_get_global_state(&g);
    EXPECT_EQ(g.reverb_cur, kBase + 1000u);  // two bytes every second frame
    EXPECT_GT(peak_of(out, 0), 100);
}

// A loud input into a reflection with the strongest volumes: the difference
// of its three terms needs 18 bits, so its product with the reflection volume
// passes 32 bits and must still come out as the true product shifted by 15.
TEST_F(SpuReverb, ALoudReflectionKeepsItsWholeProduct) {
    spu_init();
    spu_set(0x1F801DA2, kBase / 8);
    uint16_t r[32] = {};
    r[2] = 0x8000;   // reflection volume -1.0
    r[7] = 0x7FFF;   // wall volume
    r[10] = 0x0100;  // same-side reflection address, left
    r[11] = 0x0200;  // same-side reflection address, right
    r[16] = 0x0010;  // same-side reflection source, left
    r[17] = 0x0020;  // same-side reflection source, right
    r[18] = 0x0300;  // different-side reflection addresses
    r[19] = 0x0400;
    r[26] = 0x0500;  // all-pass addresses
    r[27] = 0x0600;
    r[28] = 0x0700;
    r[29] = 0x0800;
    r[30] = 0x7FFF;  // input volumes
    r[31] = 0x7FFF;
    for (int k = 0; k < 32; ++k) spu_set(0x1F801DC0 + 2u * k, r[k]);
    load_sound_ram(kBase + 0x100 * 8 - 2, {0x00, 0x80});  // the reflection's last value: -32768
    load_sound_ram(kBase + 0x010 * 8, {0xFF, 0x7F});      // its source: 32767
    spu_set(0x1F801DB0, 0x7FFF);
    const int16_t cd[4] = {32767, 0, 32767, 0};
    spu_cd_audio_push(cd, 2);
    spu_set(kSpuCnt, 0x8085);  // enabled, reverb writes, CD audio into the reverb
    render(2);                 // the second frame runs the reverb step
    // in 32766, input 32765, wall term 32766: -32768 - (98299 * 32768 >> 15) held to 16 bits
    uint8_t got[2];
    spu_ram_peek(kBase + 0x100 * 8, got, 2);
    EXPECT_EQ(static_cast<int16_t>(got[0] | (got[1] << 8)), -32768);
}

// Voices idle, so the chunk takes the fast path; with the shadow tap on it
// takes the general path. Both give the same frames.
TEST_F(SpuMix, TheIdleFastPathGivesTheSameFramesAsTheGeneralPath) {
    auto run = [](bool general) {
        spu_shadow_set_enabled(general);
        spu_init();
        spu_set(0x1F801D80, 0xE010);  // main volume sweeps
        spu_set(0x1F801D82, 0x3000);
        spu_set(kSpuCnt, 0x8085 | (13 << 10));
        spu_set(0x1F801DB0, 0x6000);
        spu_set(0x1F801DB2, 0x6000);
        spu_set(0x1F801DA2, 0x60000 / 8);
        for (int k = 0; k < 32; ++k) spu_set(0x1F801DC0 + 2u * k, static_cast<uint16_t>(0x0400 + 0x0123 * k));
        spu_set(0x1F801D84, 0x4000);
        spu_set(0x1F801D86, 0x4000);
        std::vector<int16_t> cd = sine(440, 12000, 44100, 2 * 6000);
        spu_cd_audio_push(cd.data(), 6000);
        std::vector<int16_t> out = render(6000);
        SpuGlobalState g;
        spu_get_global_state(&g);
        out.push_back(static_cast<int16_t>(g.noise_lfsr));
        out.push_back(static_cast<int16_t>(g.reverb_cur));
        return out;
    };
    std::vector<int16_t> fast = run(false), general = run(true);
    spu_shadow_set_enabled(0);
    EXPECT_GT(peak_of(fast, 0), 1000);
    EXPECT_EQ(fast, general);
}

// The audio shadow's tap: with the shadow on, every frame of the chunk has
// an entry per voice (the playing one's samples around its position, phase
// and envelope; every voice's volumes, halved) and a trailer with the main
// volume, halved, and whether the processor was on. A disabled processor
// still writes the volumes and the trailer.
TEST_F(SpuMix, TheShadowTapHoldsEveryFrameOfTheChunk) {
    struct ShadowOff {
        ~ShadowOff() { spu_shadow_set_enabled(0); }
    } off;
    spu_shadow_set_enabled(1);
    spu_set(0x1F801D80, 0x3000);
    spu_set(0x1F801D82, 0x2000);
    key_on_a_looping_voice();      // 0x77 blocks: every sample (7 << 12) >> 7
    voice_set(0, kPitch, 0x1800);  // one and a half samples a frame
    voice_set(5, kVolL, 0x1234);   // a voice that does not play
    voice_set(5, kVolR, 0x0100);
    render(3);
    ASSERT_EQ(spu_shadow_tap_count(), 3u);
    const auto* tap = static_cast<const SpuTapFrame*>(spu_shadow_tap_buffer());
    const float fracs[3] = {0.0f, 0.5f, 0.0f};
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        const SpuTapVoice& v0 = tap[f].v[0];
        EXPECT_EQ(v0.active, 1);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(v0.x[k], 224);
        EXPECT_EQ(v0.frac, fracs[f]);
        EXPECT_EQ(v0.vol_l, 0x3FFF);
        EXPECT_EQ(v0.vol_r, 0);
        EXPECT_EQ(tap[f].v[5].active, 0);
        EXPECT_EQ(tap[f].v[5].x[1], 0);
        EXPECT_EQ(tap[f].v[5].vol_l, 0x1234);
        EXPECT_EQ(tap[f].v[5].vol_r, 0x0100);
        EXPECT_EQ(tap[f].main_l, 0x3000);
        EXPECT_EQ(tap[f].main_r, 0x2000);
        EXPECT_EQ(tap[f].enabled, 1u);
    }
    EXPECT_EQ(tap[0].v[0].env, 0u) << "the level of the frame's sample, before its envelope step";

    spu_set(kSpuCnt, 0x0000);
    render(2);
    ASSERT_EQ(spu_shadow_tap_count(), 2u);
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(tap[f].v[0].active, 0) << "the chunk's part of the tap starts empty";
        EXPECT_EQ(tap[f].v[0].vol_l, 0x3FFF);
        EXPECT_EQ(tap[f].v[5].vol_l, 0x1234);
        EXPECT_EQ(tap[f].main_l, 0x3000);
        EXPECT_EQ(tap[f].enabled, 0u);
    }
}

// The sample files from a hardware sound test through voices: each stereo
// pair on two voices, left and right, at their 24,000 Hz rate.
TEST_F(SpuMix, RealSampleFilesPlayThroughVoicesSaneAndUnclipped) {
    for (const char* pair : {"spu/voice_1", "spu/voice_2"}) {
        SCOPED_TRACE(pair);
        spu_init();
        spu_set(kSpuCnt, 0x8000);
        spu_set(0x1F801D80, 0x3FFF);
        spu_set(0x1F801D82, 0x3FFF);
        uint32_t addr = 0x1000;
        for (int v = 0; v < 2; ++v) {
            std::string f = hardware_file(std::string(pair) + (v ? "_right.vag" : "_left.vag"));
            ASSERT_EQ(f.size(), 18192u);
            uint32_t rate = (uint8_t(f[16]) << 24) | (uint8_t(f[17]) << 16) | (uint8_t(f[18]) << 8) | uint8_t(f[19]);
            ASSERT_EQ(rate, 24000u);
            std::vector<uint8_t> body(f.begin() + 48, f.end());
            load_sound_ram(addr, body);
            voice_set(v, kStart, static_cast<uint16_t>(addr / 8));
            voice_set(v, kPitch, static_cast<uint16_t>(24000 * 4096 / 44100));
            voice_set(v, kAdsrLo, 0x00FF);  // instant attack, sustain at the top
            voice_set(v, kAdsrHi, 0x0000);
            voice_set(v, kVolL, v == 0 ? 0x3FFF : 0);
            voice_set(v, kVolR, v == 1 ? 0x3FFF : 0);
            addr += (static_cast<uint32_t>(body.size()) + 15u) & ~15u;
        }
        spu_event_reset();
        key_on(0x3);
        std::vector<int16_t> out = render(44100 * 3 / 2);  // the files hold 1.32 s
        // Both voices met their end block and stopped.
        SpuGlobalState g;
        spu_get_global_state(&g);
        EXPECT_EQ(g.active_mask, 0u);
        EXPECT_EQ(g.endx & 0x3u, 0x3u);
        SpuEvent ev[16];
        uint32_t n = spu_event_get(ev, 16);
        EXPECT_EQ(std::count_if(ev, ev + n, [](const SpuEvent& e) { return e.kind == SPU_EV_END_STOP; }), 2);
        for (int ch = 0; ch < 2; ++ch) {
            SCOPED_TRACE(ch);
            double rms = rms_of(out, ch);
            EXPECT_GT(rms, 1000.0);  // not silent
            int peak = peak_of(out, ch);
            EXPECT_GT(peak, 8000);
            EXPECT_LT(peak, 32767);  // never at the rails
            double mean = 0;
            for (size_t i = 0; i < out.size() / 2; ++i) mean += out[2 * i + ch];
            mean /= static_cast<double>(out.size() / 2);
            EXPECT_LT(std::fabs(mean), rms / 4);  // no large offset
        }
        // The pair is a pair, not one signal twice.
        double diff = 0;
        for (size_t i = 0; i < out.size() / 2; ++i) diff += std::fabs(double(out[2 * i]) - out[2 * i + 1]);
        EXPECT_GT(diff / static_cast<double>(out.size() / 2), 10.0);
    }
}

// A sine encoded with our encoder, played at several pitches, comes out at
// the source frequency times the pitch.
TEST_F(SpuMix, AnEncodedSineComesOutAtThePitchedFrequency) {
    // 441 Hz at 44,100 Hz: 100 samples a period; 2,800 samples loop seamlessly.
    std::vector<int16_t> tone = sine(441, 16000, 44100, 2800);
    std::vector<uint8_t> encoded = adpcm_encode(tone, 0x03, true);
    for (uint16_t pitch : {0x1000, 0x0800, 0x1800, 0x2D00}) {
        SCOPED_TRACE(pitch);
        spu_init();
        load_sound_ram(0x2000, encoded);
        spu_set(kSpuCnt, 0x8000);
        spu_set(0x1F801D80, 0x3FFF);
        spu_set(0x1F801D82, 0x3FFF);
        voice_set(7, kStart, 0x2000 / 8);
        voice_set(7, kPitch, pitch);
        voice_set(7, kAdsrLo, 0x00FF);
        voice_set(7, kVolL, 0x3FFF);
        voice_set(7, kVolR, 0x3FFF);
        key_on(1u << 7);
        render(4410);  // settle
        std::vector<int16_t> out = render(44100);
        double want = 441.0 * pitch / 4096.0;
        EXPECT_NEAR(zero_crossing_hz(out, 0, 44100), want, want * 0.002);
        EXPECT_NEAR(zero_crossing_hz(out, 1, 44100), want, want * 0.002);
        EXPECT_GT(peak_of(out, 0), 12000);
    }
}

}  // namespace
}  // namespace Tamarind::test
