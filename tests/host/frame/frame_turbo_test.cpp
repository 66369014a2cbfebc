// Load turbo and movie skip: the decisions on their own (the drive's gate,
// the decoder and the XA stream), then whole host frames on a simulated
// clock with a scripted drive: how many vblanks are presented, how long they
// wait, what the sound does and what the game is told.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "config/runtime_config.h"
#include "debug/host_frame_reports.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/frame_fixture.h"
#include "host/frame/frame_turbo.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/frame/post_load_probe.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_hotkeys.h"
#include "host/startup/start_flags.h"
#include "host/video/host_osd.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "psx_memory.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/core/switches.h"
#include "runtime/core/video_timing.h"
#include "runtime/sio/sio_pads.h"

namespace Tamarind::test {
namespace {

// ---- The load-turbo decision ----------------------------------------------------------

TurboLoadsGate open_gate() {
    TurboLoadsGate g{};
    for (int i = 0; i < 40; ++i) turbo_loads_gate_step(&g, 1, 1, 6);
    EXPECT_EQ(g.on, 1);
    return g;
}

struct TurboCase {
    const char* name;
    bool gate_open;
    LoadTurboInput in;
    bool turbo;
    bool loading;
    int window_reads;
};

LoadTurboInput input(bool enabled, bool blocked, bool started, bool depth24, bool read, bool load, bool xa = false,
                     bool ss_wait = false, bool boot = false) {
    LoadTurboInput in;
    in.enabled = enabled;
    in.blocked = blocked;
    in.started = started;
    in.depth24 = depth24;
    in.read_now = read;
    in.load_in_progress = load;
    in.xa_mode = xa;
    in.savestate_wait = ss_wait;
    in.boot_turbo = boot;
    return in;
}

TEST(LoadTurbo, FollowsTheGateTheSwitchAndTheForcedCases) {
    const TurboCase cases[] = {
        {"open gate, drive reading", true, input(true, false, true, false, true, true), true, true, 41},
        {"closed gate, one read", false, input(true, false, true, false, true, true), false, true, 1},
        {"switch off resets the gate", true, input(false, false, true, false, true, true), false, true, 0},
        {"netplay resets the gate", true, input(true, true, true, false, true, true), false, true, 0},
        {"24-bit display leaves the gate alone", true, input(true, false, true, true, true, true), false, true, 40},
        {"not started: the hold runs on", true, input(true, false, false, false, true, true), true, false, 40},
        {"not started, closed gate", false, input(true, false, false, false, true, true), false, false, 0},
        {"savestate CD wait forces turbo", false, input(true, false, true, false, false, false, false, true), true,
         true, 0},
        {"savestate CD wait on a 24-bit display", false, input(true, false, true, true, false, false, false, true),
         true, true, 0},
        {"boot turbo with the switch off", false, input(false, false, false, false, false, false, false, false, true),
         true, false, 0},
        {"boot turbo during netplay", false, input(true, true, false, false, false, false, false, false, true), true,
         false, 0},
        {"idle drive holds the open gate", true, input(true, false, true, false, false, false), true, false, 40},
    };
    for (const TurboCase& c : cases) {
        TurboLoadsGate g = c.gate_open ? open_gate() : TurboLoadsGate{};
        const LoadTurboStep s = load_turbo_step(&g, c.in);
        EXPECT_EQ(s.turbo, c.turbo) << c.name;
        EXPECT_EQ(s.loading, c.loading) << c.name;
        EXPECT_EQ(s.window_reads, c.window_reads) << c.name;
    }
}

TEST(LoadTurbo, AnXaLoadDoesNotRefreshTheReleaseDelay) {
    // The open gate's last read set a hold of 6: an XA-mode load (a streamed
    // movie or music) lets it run out; a data load keeps refreshing it with
    // the release frames, which then run out once the drive is idle.
    const auto frames = [](TurboLoadsGate& g, const LoadTurboInput& in, int n) {
        std::string seen;
        for (int i = 0; i < n; ++i) seen += load_turbo_step(&g, in).turbo ? '1' : '0';
        return seen;
    };
    TurboLoadsGate g = open_gate();
    LoadTurboInput in = input(true, false, true, false, false, true, true);
    in.release_frames = 3;
    EXPECT_EQ(frames(g, in, 8), "11111100");
    g = open_gate();
    in.xa_mode = false;
    EXPECT_EQ(frames(g, in, 8), "11111111");
    in.load_in_progress = false;
    EXPECT_EQ(frames(g, in, 5), "11100");
}

// ---- The movie-skip decision ----------------------------------------------------------------

struct MovieCase {
    const char* name;
    const char* decodes;  // per vblank: 'd' a new decode, '.' none
    bool xa;
    bool no_xa;
    int no_xa_hold;
    const char* skips;
};

TEST(MovieSkip, DecodesAndTheXaStreamDecideEachVblank) {
    const MovieCase cases[] = {
        {"XA movie, then its end", "ddd.....", true, false, 4, "11111100"},
        {"XA movie with decodes every other vblank", "d.d.d.....", true, false, 4, "1111111100"},
        {"silent movie, no-XA skipping off", "ddd.....", false, false, 4, "00000000"},
        {"silent movie, no-XA hold of 6", "ddd........", false, true, 6, "11111111000"},
        {"XA music without a movie", "........", true, false, 4, "00000000"},
    };
    for (const MovieCase& c : cases) {
        MovieSkipState s;
        uint32_t count = 0;
        std::string seen;
        for (const char* p = c.decodes; *p; ++p) {
            if (*p == 'd') ++count;
            seen += movie_skip_step(&s, count, c.xa, c.no_xa, c.no_xa_hold) ? '1' : '0';
        }
        EXPECT_EQ(seen, c.skips) << c.name;
    }
}

TEST(MovieSkip, TheConfigurationHandsOverItsKeys) {
    host_frame_reset();
    TamarindV4::RuntimeConfig r;
    r.auto_skip_fmv = true;
    r.fmv_skip_total_table = 0x80012340;
    r.fmv_skip_movie_id = 0x80012300;
    r.fmv_skip_no_xa = true;
    r.fmv_skip_no_xa_hold = 12;
    r.fmv_skip_end_total = 0;
    host_frame_take_movie_config(r);
    EXPECT_EQ(g_auto_skip_fmv, 1);
    EXPECT_EQ(g_fmv_skip_total_table, 0x80012340u);
    EXPECT_EQ(g_fmv_skip_no_xa_hold, 12);
    EXPECT_EQ(g_fmv_skip_end_total, 3u) << "an end total of 0 keeps the default";
    EXPECT_EQ(g_turbo_audio_sink_enabled, 0);
    int auto_skip = 0, table = 0, movie = 0, hold = 0;
    debug_get_fmv_config(&auto_skip, &table, &movie, &hold, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(table), 0x80012340u);
    EXPECT_EQ(static_cast<uint32_t>(movie), 0x80012300u);
    EXPECT_EQ(hold, 12);
    r.fmv_skip_end_total = 9;
    r.turbo_audio_sink = true;
    testing::internal::CaptureStdout();
    host_frame_take_movie_config(r);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: turbo_audio_sink enabled (opt-in)\n");
    EXPECT_EQ(g_fmv_skip_end_total, 9u);
    EXPECT_EQ(g_turbo_audio_sink_enabled, 1);
    EXPECT_EQ(g_turbo_audio_sink_config_enabled, 1);
    host_frame_reset();
    host_mod_settings_reset();
    psx_host_audio_reset();
}

// ---- Whole host frames ------------------------------------------------------------------------

// The scripted drive, decoder and BIOS.
struct Script {
    bool started = true;
    bool reading = false;  // a data load reads every vblank
    bool xa = false;       // an XA stream plays
    bool movie = false;    // the decoder decodes every vblank
    bool boot = false;
    bool fail = false;     // the drive's probe throws
    uint32_t decodes = 0;
};
Script s_script;

int script_started() {
    if (s_script.fail) throw std::runtime_error("drive probe failed");
    return s_script.started;
}
int script_reading() { return s_script.reading; }
int script_xa() { return s_script.xa; }
int script_no() { return 0; }
int script_boot() { return s_script.boot; }
uint32_t script_decodes() { return s_script.movie ? ++s_script.decodes : s_script.decodes; }

class TurboFrames : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        psx_video_timing_set_pal(0);
        reset();
        s_script = Script{};
        HostLoadProbe probe;
        probe.game_started = script_started;
        probe.load_in_progress = script_reading;
        probe.data_load_read_now = script_reading;
        probe.data_read_active = script_reading;
        probe.xa_mode_enabled = script_no;
        probe.savestate_cd_wait_active = script_no;
        probe.xa_stream_active = script_xa;
        probe.movie_decode_count = script_decodes;
        probe.boot_turbo_active = script_boot;
        host_load_probe_set(&probe);
    }
    void TearDown() override {
        host_load_probe_set(nullptr);
        reset();
        MachineCoreTest::TearDown();
    }
    static void reset() {
        reset_host_frame_side();
        host_mod_settings_reset();
        psx_host_audio_reset();
    }
    // Runs n vblanks; answers how many were presented.
    int run(int n) {
        const uint64_t before = host_frame_presented_count();
        for (int i = 0; i < n; ++i) sdl_vblank_present();
        return static_cast<int>(host_frame_presented_count() - before);
    }
    SimHostClock sim_;
};

struct FrameCase {
    const char* name;
    bool turbo_loads;
    bool sink;
    bool auto_skip;
    Script script;
    int presented;  // of 60 vblanks once the gate had its 40 reads
    int audio_gate;
    int fast_forward;
    uint64_t turbo_frames;
};

TEST_F(TurboFrames, TurboAndMovieSkipDecidePresentsAndSound) {
    Script reading;
    reading.reading = true;
    Script movie;
    movie.movie = movie.xa = true;
    Script booting;
    booting.started = false;
    booting.boot = true;
    const FrameCase cases[] = {
        {"turbo off, drive reading", false, false, false, reading, 60, 0, 0, 0},
        {"turbo on, drive idle", true, false, false, Script{}, 60, 0, 0, 0},
        {"turbo on, drive reading", true, false, false, reading, 2, 0, 1, 60},
        {"turbo on with the audio sink", true, true, false, reading, 2, 2, 1, 60},
        {"boot skip, turbo off", false, false, false, booting, 2, 0, 1, 60},
        {"movie, skipping off", false, false, false, movie, 60, 0, 0, 0},
        {"movie, skipping on", false, false, true, movie, 2, 1, 1, 0},
        // Each skip lets one vblank in 30 through to the other: none of these 60.
        {"movie while loading with the sink", true, true, true, [] {
             Script s;
             s.reading = s.movie = s.xa = true;
             return s;
         }(),
         0, 1, 1, 60},
    };
    for (const FrameCase& c : cases) {
        reset();
        s_script = c.script;
        g_turbo_loads_enabled = c.turbo_loads;
        g_turbo_audio_sink_enabled = c.sink;
        g_auto_skip_fmv = c.auto_skip;
        run(40);  // the gate opens on its 40th read
        const uint64_t turbo_before = g_turbo_loads_frames;
        EXPECT_EQ(run(60), c.presented) << c.name;
        EXPECT_EQ(psx_host_audio_gate(), c.audio_gate) << c.name;
        EXPECT_EQ(psx_presentation_fast_forward(), c.fast_forward) << c.name;
        EXPECT_EQ(host_frame_load_turbo(), c.turbo_frames > 0) << c.name;
        EXPECT_EQ(host_frame_movie_skip(), c.audio_gate == 1) << c.name;
        EXPECT_EQ(g_turbo_loads_frames - turbo_before, c.turbo_frames) << c.name;
    }
}

// A frame left before its load turbo is decided tells the post-load probe
// "no turbo", whatever the frame before decided.
TEST_F(TurboFrames, AFrameLeftBeforeItsTurboDecisionTellsTheProbeNoTurbo) {
    s_script.reading = true;
    g_turbo_loads_enabled = 1;
    run(41);
    ASSERT_EQ(host_frame_load_turbo(), 1);
    psx_switch_set(PSX_SW_POST_LOAD_PROBE, "1");
    post_load_probe_reset();
    post_load_probe_arm();
    s_script.fail = true;
    testing::internal::CaptureStderr();
    EXPECT_THROW(sdl_vblank_present_body(nullptr), std::runtime_error);
    const std::string err = testing::internal::GetCapturedStderr();
    s_script.fail = false;
    psx_switch_set(PSX_SW_POST_LOAD_PROBE, nullptr);
    post_load_probe_reset();
    EXPECT_NE(err.find(" turbo=0 reached=0 "), std::string::npos) << err;
}

TEST_F(TurboFrames, TurboPacesAtTheWallMultiplierAndReleasesAfterTheLoad) {
    s_script.reading = true;
    g_turbo_loads_enabled = 1;
    g_turbo_load_release_frames = 6;
    run(40);
    uint64_t t0 = sim_.now;
    EXPECT_EQ(run(60), 2);
    EXPECT_LT(static_cast<double>(sim_.now - t0) / 1e6, 3 * kNtscFramePeriodMs)
        << "uncapped turbo waits only on the vblanks it presents";

    g_turbo_load_wall_multiplier = 4;
    run(1);
    t0 = sim_.now;
    run(60);
    EXPECT_NEAR(static_cast<double>(sim_.now - t0) / 1e6, 60 * kNtscFramePeriodMs / 4, 0.05 * 60 * kNtscFramePeriodMs / 4);

    s_script.reading = false;
    run(6);
    EXPECT_EQ(host_frame_load_turbo(), 1) << "the release frames keep it on";
    EXPECT_EQ(run(30), 30) << "then every vblank is presented again";
    EXPECT_EQ(host_frame_load_turbo(), 0);
    EXPECT_EQ(psx_presentation_fast_forward(), 0);
    LoadTransition last{};
    ASSERT_TRUE(load_transition_get(load_transition_total() - 1, &last));
    EXPECT_EQ(last.turbo, 0);
    EXPECT_EQ(last.read, 0);
}

TEST_F(TurboFrames, ASkippedMovieIsToldItEnded) {
    // Without a table START is held on port 1.
    g_auto_skip_fmv = 1;
    s_script.movie = s_script.xa = true;
    run(1);
    EXPECT_EQ(sio_get_pad_buttons_slot(0) & 0x8, 0) << "START pressed (active low)";

    // With a table the movie's entry gets the end total.
    g_fmv_skip_total_table = 0x80010000;
    g_fmv_skip_movie_id = 0x80010100;
    g_fmv_skip_end_total = 3;
    psx_host_write_byte(0x80010100, 5);
    psx_host_write_half(0x80010000 + 2 * 5, 0x1234);
    psx_host_write_half(0x80010000 + 2 * 4, 0x1234);
    run(1);
    EXPECT_EQ(psx_read_half(0x80010000 + 2 * 5), 3u);
    EXPECT_EQ(psx_read_half(0x80010000 + 2 * 4), 0x1234u) << "only the playing movie's entry";
}

TEST_F(TurboFrames, DecodesSeenWhileSkippingWasOffAreNoNews) {
    s_script.movie = true;
    run(5);
    s_script.movie = false;
    s_script.xa = true;  // XA music, no movie
    g_auto_skip_fmv = 1;
    run(1);
    EXPECT_EQ(host_frame_movie_skip(), 0);
}

}  // namespace
}  // namespace Tamarind::test
