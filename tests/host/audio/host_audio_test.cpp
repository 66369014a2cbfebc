// Host audio output on SDL's dummy audio driver: start-up, the pumps, mutes
// for movie skips, sinking, the legacy path, and a headless run whose output
// is written as a WAV that sox reads.
#include "host/audio/psx_sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/audio/host_volume.h"
#include "host/frame/host_time.h"
#include "host/frame/present_cadence.h"
#include "platform/process.h"
#include "psx_cycles.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu.h"
#include "support/audio_signal.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

constexpr uint64_t kFrameCycles = 33868800 / 60;

std::vector<int16_t> s_captured;
void capture(const int16_t* frames, uint32_t count) { s_captured.insert(s_captured.end(), frames, frames + 2 * count); }

class HostAudio : public MachineCoreTest {
protected:
    // A legacy-mode device, paused so that what is queued stays; 0 when none
    // could be opened.
    static SDL_AudioDeviceID start_paused_legacy() {
        setenv("TAMARIND_AUDIO_LEGACY", "1", 1);
        psx_host_audio_reset();
        const SDL_AudioDeviceID id = psx_host_audio_start(false, 180);
        if (id) psx_sdl_audio_set_paused(id, 1);
        return id;
    }
    void SetUp() override {
        MachineCoreTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("TAMARIND_AUDIO_LEGACY");
        psx_host_audio_reset();
        audio_trace_reset();
        s_captured.clear();
        host_volume_set(100);
        spu_init();
        spu_write(0x1F801DAA, 0x8000);
        spu_write(0x1F801D80, 0x3FFF);
        spu_write(0x1F801D82, 0x3FFF);
    }
    void TearDown() override {
        psx_host_audio_reset();
        psx_audio_sync_reset();
        psx_set_midframe_audio_pump(nullptr);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        unsetenv("TAMARIND_AUDIO_LEGACY");
        host_volume_set(100);
        audio_trace_reset();
        MachineCoreTest::TearDown();
    }
    // A voice playing a looping 441 Hz tone.
    static void play_tone() {
        std::vector<uint8_t> adpcm = adpcm_encode(sine(441, 14000, 44100, 2800), 0x03, true);
        std::memcpy(spu_get_ram_ptr() + 0x1000, adpcm.data(), adpcm.size());
        spu_write(0x1F801C06, 0x1000 / 8);
        spu_write(0x1F801C04, 0x1000);
        spu_write(0x1F801C08, 0x00FF);
        spu_write(0x1F801C00, 0x3FFF);
        spu_write(0x1F801C02, 0x3FFF);
        spu_write(0x1F801D88, 1);
    }
    // One host frame: guest time moves a sixtieth of a second, then the host
    // frame runs.
    static void host_frame(const PsxAudioFrame& f = PsxAudioFrame{}) {
        psx_cycle_count += kFrameCycles;
        sdl_audio_update_frame(f);
    }
    // A frame of tone, then the frame a movie is skipped on.
    static void skip_a_movie_after_a_tone() {
        play_tone();
        host_frame();
        skip_a_movie();
    }
    static void skip_a_movie() {
        PsxAudioFrame skip;
        skip.movie_skip = true;
        host_frame(skip);
    }
    static uint64_t pushed() {
        RabBuffer* b = psx_host_audio_buffer();
        return b ? b->frames_pushed : 0;
    }
    static int last_event_kind() {
        AudioTraceEvent e;
        uint64_t n = audio_trace_events_total();
        if (n == 0) return 0;
        audio_trace_events_get(&e, 1);
        return e.kind;
    }
};

TEST_F(HostAudio, StartOpensTheDeviceAndThePumpFeedsTheBuffer) {
    SDL_AudioDeviceID id = psx_host_audio_start(false, 180);
    ASSERT_NE(id, 0u) << SDL_GetError();
    EXPECT_EQ(audio_legacy_mode(), 0);
    ASSERT_NE(psx_host_audio_buffer(), nullptr);
    EXPECT_EQ(g_audio_host_rate, 44100);
    EXPECT_EQ(audio_trace_tap_rate(AUDIO_TAP_HOST), 44100u);
    EXPECT_EQ(audio_bridge_inits, 1u);
    // A second stream is refused.
    PsxSdlAudioSpec spec;
    EXPECT_EQ(psx_sdl_audio_open(&spec, nullptr), 0u);
    play_tone();
    for (int i = 0; i < 10; ++i) host_frame();
    psx_sdl_audio_lock(id);
    EXPECT_EQ(pushed(), 10u * 735u);
    psx_sdl_audio_unlock(id);
    double fill = 0, target = 0, adjust = 0;
    uint64_t underruns = 0, overflow = 0;
    int legacy = -1, rate = 0;
    EXPECT_EQ(psx_audio_out_stats(&fill, &target, &underruns, &overflow, &adjust, &legacy, &rate), 1);
    EXPECT_EQ(target, 180.0);
    EXPECT_EQ(legacy, 0);
    EXPECT_EQ(rate, 44100);
    // The device's pull traces what it played.
    std::vector<uint8_t> buf(4 * 256);
    psx_sdl_audio_lock(id);
    sdl_drc_callback(nullptr, buf.data(), static_cast<int>(buf.size()));
    psx_sdl_audio_unlock(id);
    EXPECT_GE(audio_trace_tap_total(AUDIO_TAP_HOST), 256u);
    psx_sdl_audio_close(id);
    EXPECT_EQ(psx_host_audio_buffer(), nullptr);
    EXPECT_EQ(audio_host_closes, 1u);
}

// The buffer steers to the fill the start is given (the session start's
// audio synchronisation target), not to a fixed one.
TEST_F(HostAudio, TheBufferSteersToTheTargetTheStartIsGiven) {
    for (int target : {240, 90}) {
        SCOPED_TRACE(target);
        SDL_AudioDeviceID id = psx_host_audio_start(false, target);
        ASSERT_NE(id, 0u) << SDL_GetError();
        double fill = 0, steer = 0, adjust = 0;
        uint64_t underruns = 0, overflow = 0;
        int legacy = -1, rate = 0;
        EXPECT_EQ(psx_audio_out_stats(&fill, &steer, &underruns, &overflow, &adjust, &legacy, &rate), 1);
        EXPECT_EQ(steer, double(target));
        psx_sdl_audio_close(id);
    }
}

// Without a device (a capture runs) every pump still drains the queue, at
// most 2048 frames at a time, into the capture.
TEST_F(HostAudio, WithoutADeviceThePumpDrainsIntoTheCapture) {
    EXPECT_EQ(psx_host_audio_start(true, 180), 0u);
    PsxHostAudioHooks hooks;
    hooks.capture_audio = capture;
    psx_host_audio_set_hooks(&hooks);
    play_tone();
    host_frame();
    EXPECT_EQ(s_captured.size(), 2u * 735u);
    psx_cycle_count += 768 * 3000;
    sdl_audio_update_frame(PsxAudioFrame{});
    EXPECT_EQ(s_captured.size(), 2u * (735u + 2048u));
    EXPECT_EQ(spu_output_available(), 0u);  // the excess was dropped
    EXPECT_GT(peak_of(s_captured, 0), 10000);
}

// A movie skip of one frame: a fade out, nine muted frames, then a 40 ms
// fade in.
TEST_F(HostAudio, AMovieSkipMutesForNineFramesAndFadesBackIn) {
    ASSERT_NE(psx_host_audio_start(false, 180), 0u);
    skip_a_movie_after_a_tone();
    EXPECT_EQ(last_event_kind(), AUDIO_EV_MUTE);
    EXPECT_EQ(psx_host_audio_gate(), 1);
    EXPECT_EQ(spu_output_suppressed(0, 0), 1);
    uint64_t before = pushed();
    for (int i = 0; i < 8; ++i) {
        host_frame();
        EXPECT_EQ(psx_host_audio_gate(), 1) << i;
        sdl_audio_pump_midframe();  // the mid-frame pump does nothing while muted
        spu_catch_up();             // as the guest's register accesses do
    }
    EXPECT_EQ(pushed(), before);
    EXPECT_EQ(spu_output_available(), 0u);  // the gate kept the frames out of the queue
    host_frame();
    EXPECT_EQ(psx_host_audio_gate(), 0);
    AudioTraceEvent ev[4];
    uint32_t n = audio_trace_events_get(ev, 4);
    bool unmuted = false;
    for (uint32_t i = 0; i < n; ++i) unmuted |= ev[i].kind == AUDIO_EV_UNMUTE && ev[i].a == 1764;
    EXPECT_TRUE(unmuted);
    EXPECT_EQ(pushed(), before + 735u);
}

// A device whose resampling buffer could not be set up: a movie skip still
// mutes, and its fade-out goes nowhere, as the pump's frames do then. (An
// earlier start leaves the closed buffer's settings behind, as a buffer
// refused part-way through its set-up does: pushing into it then writes
// through its missing ring.)
TEST_F(HostAudio, AMovieSkipWithoutTheResamplingBufferMutesAndPushesNothing) {
    psx_sdl_audio_close(psx_host_audio_start(false, 180));
    const uint64_t inits = audio_bridge_inits;
    psx_host_audio_refuse_bridge_for_test(1);
    const SDL_AudioDeviceID id = psx_host_audio_start(false, 180);
    ASSERT_NE(id, 0u) << SDL_GetError();
    ASSERT_EQ(psx_host_audio_buffer(), nullptr);
    EXPECT_EQ(audio_bridge_inits, inits);
    skip_a_movie_after_a_tone();
    EXPECT_EQ(last_event_kind(), AUDIO_EV_MUTE);
    EXPECT_EQ(psx_host_audio_gate(), 1);
    EXPECT_EQ(psx_host_audio_buffer(), nullptr);
    EXPECT_EQ(psx_sdl_audio_queued_size(id), 0u) << "nothing queued on the device's stream";
}

// Load turbo with the sink on: frames are taken and discarded; leaving it
// fades back in.
TEST_F(HostAudio, TheTurboSinkDiscardsAndFadesBackIn) {
    ASSERT_NE(psx_host_audio_start(false, 180), 0u);
    g_turbo_audio_sink_enabled = 1;
    play_tone();
    PsxAudioFrame turbo;
    turbo.load_turbo = true;
    for (int i = 0; i < 5; ++i) host_frame(turbo);
    EXPECT_EQ(psx_host_audio_gate(), 2);
    EXPECT_EQ(g_turbo_audio_sink_active, 1);
    EXPECT_EQ(g_turbo_audio_sink_frames, 5u * 735u);
    EXPECT_EQ(pushed(), 0u);
    host_frame();
    EXPECT_EQ(psx_host_audio_gate(), 0);
    EXPECT_EQ(g_turbo_audio_sink_active, 0);
    EXPECT_EQ(pushed(), 735u);
}

// A frame that runs a period late after an underrun sinks what the buffer
// holds beyond its target, judged on the clock the pacer keeps its
// deadlines on; a frame on time does not.
uint64_t s_fake_now = 0;
uint64_t fake_counter() { return s_fake_now; }
void fake_sleep(uint64_t ns) { s_fake_now += ns; }

TEST_F(HostAudio, ALateFrameAfterAnUnderrunSinksTheSurplus) {
    SDL_AudioDeviceID id = psx_host_audio_start(false, 180);
    ASSERT_NE(id, 0u);
    psx_sdl_audio_set_paused(id, 1);  // this test is the only reader of the buffer
    psx_audio_sync_set_enabled(1);
    const PsxHostClock clock = {fake_counter, 1000000000u, fake_sleep};
    psx_host_time_set_clock(&clock);
    struct Restore {
        double period = g_frame_period_ms;
        uint64_t pacer = s_frame_pacer;
        ~Restore() {
            psx_host_time_set_clock(nullptr);
            g_frame_period_ms = period;
            s_frame_pacer = pacer;
            psx_audio_sync_set_enabled(0);
        }
    } restore;
    g_frame_period_ms = 1000.0 / 60.0;
    const uint64_t period = 16666666u;
    // Far from any real counter, so only the pacer's clock can place "now".
    s_fake_now = uint64_t{1} << 62;
    RabBuffer* b = psx_host_audio_buffer();
    ASSERT_NE(b, nullptr);
    std::vector<int16_t> frames(2 * 9000, 1000), out(2 * 9000);
    const struct {
        const char* name;
        uint64_t late;  // how far now lies past the pacer's deadline
        int gate;
    } cases[] = {
        {"on time", period / 2, 0},
        {"a period late", 2 * period, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_frame_pacer = s_fake_now - c.late;
        sdl_audio_update();  // the underrun count is taken as seen
        psx_sdl_audio_lock(id);
        const uint64_t before = b->underruns;
        rab_push(b, frames.data(), 8000);     // past the target: primed
        rab_pull(b, out.data(), 9000);        // more than it holds: an underrun
        rab_push(b, frames.data(), 9000);     // back above the target
        const uint64_t after = b->underruns;
        psx_sdl_audio_unlock(id);
        ASSERT_GT(after, before);
        sdl_audio_update();
        EXPECT_EQ(psx_host_audio_gate(), c.gate);
        EXPECT_EQ(g_turbo_audio_sink_active, c.gate == 2 ? 1 : 0);
        psx_sdl_audio_lock(id);
        rab_pull(b, out.data(), 9000);  // drain: next case starts under the target
        psx_sdl_audio_unlock(id);
    }
}

// The buffer's diagnostics line comes at most once a second of the counter,
// and never from a counter that reports no frequency.
TEST_F(HostAudio, TheBufferDiagnosticsLineComesOnceASecond) {
    ASSERT_NE(psx_host_audio_start(false, 180), 0u) << SDL_GetError();
    psx_audio_sync_set_enabled(1);
    psx_audio_sync_set_diagnostics(1);
    struct Tick {
        uint64_t now, per_second;
        bool line;
    };
    const Tick ticks[] = {{5000, 1000, true}, {5999, 1000, false}, {6000, 1000, true}, {9000, 0, false}};
    for (const Tick& t : ticks) {
        testing::internal::CaptureStderr();
        audio_buffer_diagnostics_tick(t.now, t.per_second);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("audio-buffer time_ms=", 0) == 0, t.line) << t.now << ": " << err;
        if (t.line) {
            EXPECT_NE(err.find(" configured_target_ms=70 active_target_ms=180.0 fill_ms="), std::string::npos) << err;
            EXPECT_NE(err.find(" device_closes=0 stream_clears=0 bridge_initializations=1\n"), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    psx_audio_sync_reset();
}

// In legacy mode a movie skip's fade-out is queued as it is: the host tap
// and the delivered-audio note are the pump's alone.
TEST_F(HostAudio, ALegacyMovieSkipQueuesItsFadeOutUntraced) {
    const SDL_AudioDeviceID id = start_paused_legacy();
    ASSERT_NE(id, 0u) << SDL_GetError();
    play_tone();
    host_frame();
    const uint32_t queued = psx_sdl_audio_queued_size(id);
    ASSERT_EQ(queued, 4u * 735u);
    const uint64_t traced = audio_trace_tap_total(AUDIO_TAP_HOST);
    skip_a_movie();
    EXPECT_EQ(psx_sdl_audio_queued_size(id), queued + 4u * 735u);  // the frame's sound, faded out
    EXPECT_EQ(audio_trace_tap_total(AUDIO_TAP_HOST), traced);
}

// The fade-out is not the pump's delivery either: a queue that is empty when
// the pump next runs, after only a movie skip's fade, is no underrun.
TEST_F(HostAudio, ALegacyMovieSkipFadeOutIsNotAudioDelivered) {
    const SDL_AudioDeviceID id = start_paused_legacy();
    ASSERT_NE(id, 0u) << SDL_GetError();
    play_tone();
    skip_a_movie();
    ASSERT_EQ(psx_sdl_audio_queued_size(id), 4u * 735u) << "the fade-out was queued";
    psx_sdl_audio_clear();
    const uint64_t underruns = g_legacy_underruns;
    for (int i = 0; i < 9; ++i) host_frame();  // the hangover, then the unmuted pump
    // The hangover held the sound back; the pump takes its most, 2048 frames.
    EXPECT_EQ(psx_sdl_audio_queued_size(id), 4u * 2048u) << "the unmuted frame was pumped";
    EXPECT_EQ(g_legacy_underruns, underruns);
}

TEST_F(HostAudio, TheLegacySwitchAndItsQueueLimit) {
    struct Case {
        const char* value;
        int legacy;
    };
    for (Case c : {Case{"0", 0}, Case{"1", 1}, Case{"yes", 1}, Case{"", 0}}) {
        setenv("TAMARIND_AUDIO_LEGACY", c.value, 1);
        psx_host_audio_reset();
        EXPECT_EQ(audio_legacy_mode(), c.legacy) << c.value;
    }
    setenv("TAMARIND_AUDIO_LEGACY", "1", 1);
    psx_host_audio_reset();
    SDL_AudioDeviceID id = psx_host_audio_start(false, 180);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(psx_host_audio_buffer(), nullptr);
    psx_sdl_audio_set_paused(id, 1);  // keep what is queued
    std::vector<uint8_t> silence(40000);
    ASSERT_EQ(psx_sdl_audio_queue(id, silence.data(), 40000), 0);
    play_tone();
    host_frame();
    EXPECT_EQ(psx_sdl_audio_queued_size(id), 40000u);
    AudioTraceStats s;
    audio_trace_get_stats(&s);
    EXPECT_EQ(s.pump_skips, 1u);
    psx_sdl_audio_clear();
    host_frame();
    EXPECT_EQ(psx_sdl_audio_queued_size(id), 4u * 735u);
}

TEST_F(HostAudio, VolumeScalesWhatIsDelivered) {
    ASSERT_NE(psx_host_audio_start(false, 180), 0u);
    PsxHostAudioHooks hooks;
    hooks.capture_audio = capture;
    psx_host_audio_set_hooks(&hooks);
    host_volume_set(50);
    play_tone();
    host_frame();
    RabBuffer* b = psx_host_audio_buffer();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(s_captured.size(), 2u * 735u);
    for (uint32_t i = 0; i < 735; i += 50) {
        EXPECT_NEAR(b->ring[2 * i] * 32768.0f, s_captured[2 * i] * 0.5f, 1.0f) << i;
    }
}

// A headless run: the tone through the processor and the host pump for two
// seconds of guest time; the processor's output written as a WAV that sox
// reads at 44,100 Hz, two channels, 88,200 frames, at the tone's frequency.
TEST_F(HostAudio, AHeadlessRunWritesAWavThatSoxReads) {
    TempDir dir;
    ASSERT_NE(psx_host_audio_start(false, 180), 0u);
    play_tone();
    for (int i = 0; i < 120; ++i) host_frame();
    const std::string wav = (dir / "spu_out.wav").string();
    ASSERT_EQ(audio_trace_dump_wav(AUDIO_TAP_SPU_OUT, wav.c_str(), -1, 0), 88200);
    auto soxi = [&](const char* flag) {
        platform::ProcessResult r = platform::run_process({"soxi", flag, wav});
        EXPECT_TRUE(r.succeeded()) << platform::describe(r) << r.err;
        return r.out;
    };
    EXPECT_EQ(soxi("-r"), "44100\n");
    EXPECT_EQ(soxi("-c"), "2\n");
    EXPECT_EQ(soxi("-s"), "88200\n");
    EXPECT_EQ(soxi("-b"), "16\n");
    // sox's rough frequency of the left channel alone (on interleaved stereo
    // it measures the steps between the channels too).
    platform::ProcessResult stat = platform::run_process({"sox", wav, "-n", "remix", "1", "stat"});
    ASSERT_TRUE(stat.succeeded()) << stat.err;
    size_t at = stat.err.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << stat.err;
    double hz = std::strtod(stat.err.c_str() + at + 18, nullptr);
    EXPECT_NEAR(hz, 441.0, 441.0 * 0.02);
}

}  // namespace
}  // namespace Tamarind::test
