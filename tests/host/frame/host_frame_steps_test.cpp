// Steps of the host frame that follow the game's start, run headless: the
// geometry coprocessor's projection (nothing before the game starts, then
// the field-of-view scale and, by projection mode, the display aspect; a
// reset game returns to 4:3), the automatic multitap, and the stack profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "config/runtime_settings.h"
#include "debug/debug_server.h"
#include "debug/host_frame_reports.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/host_frame.h"
#include "host/frame/post_load_probe.h"
#include "host/input/host_input.h"
#include "host/input/pad_input.h"
#include "host/input/rumble.h"
#include "host/menus/pause_stack.h"
#include "host/startup/start_flags.h"
#include "host/video/sdl_shim.h"
#include "host/video/window.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "mods/mod_runtime.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_vblank.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_internal.h"
#include "runtime/interp/fntrace.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/replay_session.h"
#include "state/rewind.h"
#include "state/self_check.h"
#include "state/session_services.h"
#include "state/state_hooks.h"

namespace Tamarind::test {
namespace {

using Tamarind::GTE::g_projection;

class GameFrames : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        host_frame_reset();
        video_settings_reset();
        // An earlier test may leave host input behind, the input guard a
        // pause armed among it (it holds pads neutral for a while by the clock).
        host_input_reset_all();
        g_headless = 1;
        g_runtime_settings.fov_scale = 1.0;
        gte_set_display_aspect(0, 0);
        gte_set_fov_scale(1, 1);
    }
    void TearDown() override {
        fntrace_restore_game_started(0);
        host_frame_reset();
        video_settings_reset();
        host_input_reset_all();
        g_headless = 0;
        g_offline_pad_count = 2;
        g_runtime_settings.fov_scale = 1.0;
        gte_set_display_aspect(0, 0);
        gte_set_fov_scale(1, 1);
        MachineCoreTest::TearDown();
    }
};

int g_mod_frame_calls = 0;
void count_mod_frame() { ++g_mod_frame_calls; }

// Each host frame runs the frame hooks mods registered.
TEST_F(GameFrames, RunsTheModsFrameHooks) {
    mod_frame_hooks_clear_for_tests();
    g_mod_frame_calls = 0;
    mod_register_frame_hook(count_mod_frame);
    sdl_vblank_present();
    sdl_vblank_present();
    EXPECT_EQ(g_mod_frame_calls, 2);
    mod_frame_hooks_clear_for_tests();
}

void throwing_mod_frame() { throw std::runtime_error("mod frame hook failed"); }

// A frame left by an exception still ends with its exit step: the armed
// post-load probe counts that vblank as one that did not reach the present.
TEST_F(GameFrames, AFrameLeftByAnExceptionStillTicksThePostLoadProbe) {
    psx_switch_set(PSX_SW_POST_LOAD_PROBE, "1");
    post_load_probe_reset();
    testing::internal::CaptureStderr();
    post_load_probe_arm();
    mod_frame_hooks_clear_for_tests();
    mod_register_frame_hook(throwing_mod_frame);
    EXPECT_THROW(sdl_vblank_present_body(nullptr), std::runtime_error);
    mod_frame_hooks_clear_for_tests();
    const std::string err = testing::internal::GetCapturedStderr();
    psx_switch_set(PSX_SW_POST_LOAD_PROBE, nullptr);
    EXPECT_EQ(post_load_probe_left(), 299);
    EXPECT_NE(err.find("post_load_probe #1: "), std::string::npos) << err;
    EXPECT_NE(err.find(" reached=0 "), std::string::npos) << err;
    post_load_probe_reset();
}

TEST_F(GameFrames, TheStartValuesAreEngagedAndNativeWide) {
    EXPECT_EQ(g_ws_engaged, 1);
    EXPECT_EQ(g_ws_native_wide, 1);
}

TEST_F(GameFrames, EngagesOnceTheGameRunsAndDisengagesOnReset) {
    g_ws_native_wide = 0;  // the x-scale projection
    g_ws_engaged = 0;      // as the video start leaves it for a wide aspect
    g_video_aspect_num = 16;
    g_video_aspect_den = 9;
    g_runtime_settings.fov_scale = 1.25;
    sdl_vblank_present();
    EXPECT_EQ(g_ws_engaged, 0);
    EXPECT_EQ(g_projection.h_den, 1) << "the BIOS is projected as it is";

    fntrace_restore_game_started(1);
    sdl_vblank_present();
    EXPECT_EQ(g_ws_engaged, 1);
    EXPECT_EQ(g_ws_projection_mode, 1);
    EXPECT_EQ(g_projection.h_num * 1250, g_projection.h_den * 1000);
    EXPECT_EQ(g_projection.ws_xnum * 4, g_projection.ws_xden * 3) << "4:3 squeezed into 16:9";

    fntrace_restore_game_started(0);
    sdl_vblank_present();
    EXPECT_EQ(g_ws_engaged, 0);
    EXPECT_EQ(g_ws_projection_mode, -1);
    EXPECT_EQ(g_projection.ws_xnum, g_projection.ws_xden);
}

TEST_F(GameFrames, TheModeFollowsTheAspectAndNativeWide) {
    struct Case {
        int num, den, native_wide, mode, xnum, xden;
    } const cases[] = {
        {4, 3, 0, 0, 1, 1},
        {4, 3, 1, 0, 1, 1},
        {16, 9, 0, 1, 3, 4},
        {21, 9, 0, 1, 4, 7},
        {16, 9, 1, 2, 1, 1},
    };
    fntrace_restore_game_started(1);
    g_ws_engaged = 1;
    for (const Case& c : cases) {
        g_video_aspect_num = c.num;
        g_video_aspect_den = c.den;
        g_ws_native_wide = c.native_wide;
        g_ws_projection_mode = -1;
        EXPECT_TRUE(refresh_widescreen_projection());
        EXPECT_EQ(g_ws_projection_mode, c.mode) << c.num << ":" << c.den << " native wide " << c.native_wide;
        EXPECT_EQ(g_projection.ws_xnum, c.xnum) << c.num << ":" << c.den << " native wide " << c.native_wide;
        EXPECT_EQ(g_projection.ws_xden, c.xden) << c.num << ":" << c.den << " native wide " << c.native_wide;
    }
}

// A mod's adaptive aspect follows the window each frame: the window's own
// ratio while it is wider than 4:3, the mod's widest aspect once the window
// reaches it, 4:3 otherwise.
TEST_F(GameFrames, AnAdaptiveAspectFollowsTheWindow) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    sdl_window = SDL_CreateWindow("adaptive", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
    ASSERT_NE(sdl_window, nullptr) << SDL_GetError();
    fntrace_restore_game_started(1);
    g_ws_native_wide = 0;
    g_video_aspect_num = 4;
    g_video_aspect_den = 3;
    sdl_vblank_present();
    EXPECT_EQ(g_video_aspect_num, 4) << "no adaptive view asked for";

    ASSERT_EQ(psx_mod_set_adaptive_display_aspect(0, 0), 1);
    sdl_vblank_present();
    EXPECT_EQ(g_video_aspect_num, 16);
    EXPECT_EQ(g_video_aspect_den, 9);
    EXPECT_EQ(g_ws_projection_mode, 1) << "the projection follows the new aspect in the same frame";
    EXPECT_EQ(g_projection.ws_xnum * 4, g_projection.ws_xden * 3);
    SDL_SetWindowSize(sdl_window, 640, 480);
    sdl_vblank_present();
    EXPECT_EQ(g_video_aspect_num, 4);
    EXPECT_EQ(g_video_aspect_den, 3);
    SDL_DestroyWindow(sdl_window);
    sdl_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    struct Case {
        int w, h, max_num, max_den, num, den;
    } const cases[] = {
        {1280, 720, 0, 0, 16, 9},    {1000, 600, 0, 0, 5, 3},  {2560, 1080, 16, 9, 16, 9},
        {1280, 720, 21, 9, 16, 9},   {2520, 1080, 21, 9, 21, 9}, {641, 480, 0, 0, 4, 3},
        {640, 480, 0, 0, 4, 3},      {800, 800, 16, 9, 4, 3},
    };
    g_ws_native_wide = 0;
    for (const Case& c : cases) {
        g_ws_adaptive_max_num = c.max_num;
        g_ws_adaptive_max_den = c.max_den;
        int num = 0, den = 0;
        const bool wide = adaptive_view_aspect(c.w, c.h, &num, &den);
        EXPECT_EQ(num, c.num) << c.w << "x" << c.h;
        EXPECT_EQ(den, c.den) << c.w << "x" << c.h;
        EXPECT_EQ(wide, c.num * 3 != c.den * 4) << c.w << "x" << c.h;
    }
}

TEST_F(GameFrames, MoreThanTwoPlayersGetTheMultitapOnceTheGameRuns) {
    g_offline_pad_count = 3;
    for (int slot = 0; slot < 5; ++slot) sio_set_pad_analog(slot, 1, 128, 128, 128, 128);
    sdl_vblank_present();
    EXPECT_EQ(sio_get_multitap(), 0) << "not before the game runs";
    fntrace_restore_game_started(1);
    sdl_vblank_present();
    EXPECT_EQ(sio_get_multitap(), 1);
    for (int slot = 0; slot < 5; ++slot) {
        if (sio_pad_on_multitap(static_cast<unsigned>(slot))) EXPECT_EQ(sio_get_pad_analog(slot), 0) << slot;
        else EXPECT_EQ(sio_get_pad_analog(slot), 1) << "the pad beside the multitap keeps its mode";
    }
}

// Without a window the pads follow the debug server: its forced word drives
// port 1, its host pad drives port 1 through the pad adapter with port 2 idle,
// and with neither both ports idle, whatever they held before.
TEST_F(GameFrames, HeadlessPadsFollowTheDebugServer) {
    struct Case {
        const char* command;  // null: no input from the debug server
        uint32_t port0, port1;
    };
    const Case cases[] = {
        {nullptr, 0xFFFF, 0xFFFF},
        {R"({"cmd":"set_input","buttons":"0xBFFF"})", 0xBFFF, 0x0000},
        {R"({"cmd":"set_input","layer":"host","buttons":"0xBFFF"})", 0xBFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        debug_server_run_command(R"({"cmd":"clear_input"})");
        if (c.command) debug_server_run_command(c.command);
        sio_set_pad_state_slot(0, 0);
        sio_set_pad_state_slot(1, 0);
        sdl_vblank_present();
        EXPECT_EQ(static_cast<uint32_t>(sio_get_pad_buttons_slot(0)), c.port0) << (c.command ? c.command : "none");
        EXPECT_EQ(static_cast<uint32_t>(sio_get_pad_buttons_slot(1)), c.port1) << (c.command ? c.command : "none");
    }
    debug_server_run_command(R"({"cmd":"clear_input"})");
}

// A machine for the self-check whose snapshot is nothing and whose recorded
// pads are only counted: the window's phases follow the frames alone.
int g_selfcheck_pads_applied = 0;
uint64_t g_selfcheck_host_frame = 1000;
SelfcheckMachine still_machine() {
    SelfcheckMachine m{};
    m.hle_scheduler = [] { return 1; };
    m.idle_skip = [](int) { return 0; };
    m.game_started = [] { return 1; };
    m.display_24bit = [] { return 0; };
    m.savestate_queued = [] { return 0; };
    m.netplay = [] { return 0; };
    m.overlay_freeze = [](int) {};
    m.digests = [](const CPUState*, SelfcheckDigests* d) { *d = SelfcheckDigests{}; };
    m.pick_pc = [](CPUState*, uint32_t hint) { return hint; };
    m.save = [](CPUState*, uint32_t, uint32_t, uint8_t** data, size_t* size) {
        *data = static_cast<uint8_t*>(std::malloc(4));
        *size = 4;
        return 1;
    };
    m.load = [](const uint8_t*, size_t, uint32_t, uint32_t, CPUState*) { return 1; };
    m.cycles_since_vblank = [] { return 0u; };
    m.host_frame = [] { return g_selfcheck_host_frame; };
    m.cycle = [] { return uint64_t{0}; };
    m.ambient = [](uint32_t, int, const char*) {};
    m.after_load = [](CPUState*, uint32_t, uint64_t) {};
    m.irq_context = [](const char*) {};
    m.pad_apply = [](unsigned, const SelfcheckPad*) { ++g_selfcheck_pads_applied; };
    m.snap_loaded = [] {};
    m.resume = [](uint32_t) {};
    return m;
}

// Once the self-check re-runs its window with the recorded input, the frame
// writes no live or debug-server input into the pads; while it only records,
// the frame's input is what it records. The replay front end sits out every
// frame the self-check owns.
TEST_F(GameFrames, TheSelfChecksRecordedInputIsNotOverwrittenByLiveInput) {
    const SelfcheckMachine m = still_machine();
    psx_selfcheck_reset_for_test();
    psx_selfcheck_set_machine(&m);
    psx_switch_set(PSX_SW_RB_SELFCHECK, "1");
    psx_switch_set(PSX_SW_RB_SELFCHECK_SPAN, "4");
    psx_switch_set(PSX_SW_RB_SELFCHECK_PRIME, "0");
    CPUState cpu{};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    psx_selfcheck_init(&cpu, 0, 0x80010000u);
    debug_server_run_command(R"({"cmd":"set_input","buttons":"0xBFFF"})");
    replay_frontend_reset();
    int recorded_frames = 0, replayed_frames = 0;
    for (int i = 0; i < 1200 && replayed_frames < 3; ++i) {
        const bool replaying = psx_selfcheck_replay_input() != 0;
        const bool locked = psx_selfcheck_input_locked() != 0;
        const int64_t replay_frame = replay_frontend_frame_signed();
        sio_set_pad_state_slot(0, 0x1234);
        sdl_vblank_present_body(nullptr);
        // The replay front end counts only the frames the self-check does not own.
        EXPECT_EQ(replay_frontend_frame_signed(), locked ? replay_frame : replay_frame + 1) << "frame " << i;
        if (replaying) {
            EXPECT_EQ(static_cast<uint32_t>(sio_get_pad_buttons_slot(0)), 0x1234u) << "frame " << i;
            ++replayed_frames;
        } else if (psx_selfcheck_phase() == 3) {
            EXPECT_EQ(static_cast<uint32_t>(sio_get_pad_buttons_slot(0)), 0xBFFFu) << "frame " << i;
            ++recorded_frames;
        }
        psx_selfcheck_flush_load();
        psx_selfcheck_poll(&cpu, 0x80010100u);
        ++g_selfcheck_host_frame;
    }
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    debug_server_run_command(R"({"cmd":"clear_input"})");
    psx_selfcheck_reset_for_test();
    replay_frontend_reset();
    for (PsxSwitchId id : {PSX_SW_RB_SELFCHECK, PSX_SW_RB_SELFCHECK_SPAN, PSX_SW_RB_SELFCHECK_PRIME})
        psx_switch_set(id, nullptr);
    EXPECT_GT(recorded_frames, 0);
    EXPECT_EQ(replayed_frames, 3);
}

// More than two pads without a multitap cannot be recorded, so the frame
// vetoes the self-check's windows; with two pads a window opens.
TEST_F(GameFrames, ThreePadsWithoutAMultitapKeepTheSelfChecksWindowsShut) {
    const SelfcheckMachine m = still_machine();
    CPUState cpu{};
    auto highest_phase = [&](int pads) {
        psx_selfcheck_reset_for_test();
        psx_selfcheck_set_machine(&m);
        psx_switch_set(PSX_SW_RB_SELFCHECK, "1");
        psx_switch_set(PSX_SW_RB_SELFCHECK_SPAN, "4");
        psx_switch_set(PSX_SW_RB_SELFCHECK_PRIME, "0");
        psx_selfcheck_init(&cpu, 0, 0x80010000u);
        g_offline_pad_count = pads;
        sio_set_multitap(0);
        int highest = 0;
        for (int i = 0; i < 1200 && highest < 3; ++i) {
            sdl_vblank_present_body(nullptr);
            psx_selfcheck_flush_load();
            psx_selfcheck_poll(&cpu, 0x80010100u);
            ++g_selfcheck_host_frame;
            highest = std::max(highest, psx_selfcheck_phase());
        }
        return highest;
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int three = highest_phase(3);
    const int two = highest_phase(2);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    psx_selfcheck_reset_for_test();
    for (PsxSwitchId id : {PSX_SW_RB_SELFCHECK, PSX_SW_RB_SELFCHECK_SPAN, PSX_SW_RB_SELFCHECK_PRIME})
        psx_switch_set(id, nullptr);
    EXPECT_EQ(sio_get_multitap(), 0) << "the game never started, so no multitap went in";
    EXPECT_EQ(three, 1) << "three pads without a multitap: no window";
    EXPECT_GE(two, 2) << "two pads: a window opens";
}

// A session start and the end of a host pause both restart presentation:
// a present the vblank deferred is dropped and the audio fade-in is cleared.
TEST_F(GameFrames, ASessionStartAndLeavingAPauseDropTheDeferredPresentAndTheFadeIn) {
    struct Case {
        const char* name;
        void (*restart)();
    };
    const Case cases[] = {
        {"session start", [] { present_session_reset(); }},
        {"pause left",
         [] {
             ASSERT_EQ(psx_host_pause_push("debug"), 1);
             host_pause_set_pass_observer([](int) { psx_host_pause_pop(); });
             host_pause_loop();
             host_pause_set_pass_observer(nullptr);
             // Leaving the pause armed the input guard; later frames must see live pads.
             g_savestate_input_guard_min_until = g_savestate_input_guard_max_until = 0;
         }},
    };
    for (const Case& c : cases) {
        gpu_vblank_arm_deferred_present();
        sdl_audio_fadein_left = 500;
        c.restart();
        EXPECT_EQ(gpu_vblank_present_pending(), 0) << c.name;
        EXPECT_EQ(sdl_audio_fadein_left, 0) << c.name;
    }
    EXPECT_EQ(psx_host_pause_depth(), 0);
}

// Without a window the rumble runs only when PSX_RUMBLE_TRACE is present
// (whatever its value), so its trace can be read from a headless run.
TEST_F(GameFrames, HeadlessRumbleRunsOnlyWithTheTraceSwitchPresent) {
    const struct {
        const char* trace;
        uint32_t frames_run;
    } cases[] = {{nullptr, 0}, {"1", 3}, {"0", 3}};
    for (const auto& c : cases) {
        psx_switch_set(PSX_SW_RUMBLE_TRACE, c.trace);
        host_frame_reset();
        rumble_reset();
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) sdl_vblank_present();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_rumble_vblank, c.frames_run) << (c.trace ? c.trace : "unset");
    }
    psx_switch_set(PSX_SW_RUMBLE_TRACE, nullptr);
    rumble_reset();
}

TEST_F(GameFrames, TwoPlayersKeepThePortsAsTheyAre) {
    fntrace_restore_game_started(1);
    sdl_vblank_present();
    EXPECT_EQ(sio_get_multitap(), 0);
}

TEST_F(GameFrames, TheStackProfileSamplesEvery128thFrameAndItsJsonFitsTheBuffer) {
    const uint64_t seq_before = g_stack_prof_seq;
    for (int i = 0; i < 256; ++i) sdl_vblank_present();
    EXPECT_EQ(g_stack_prof_seq - seq_before, 2u);
    EXPECT_GT(g_stack_used_max_kb, 0u);
    EXPECT_EQ(g_stack_prof[(g_stack_prof_seq - 1) % kStackProfileRing].frame % kStackProfileStride, 0u);

    g_stack_prof_seq = 600;  // the ring wrapped
    char big[32768];
    const int n = stack_profile_json(big, sizeof big);
    const std::string all(big, static_cast<size_t>(n));
    EXPECT_NE(all.find("\"stride\":128,\"count\":512,\"samples\":[{"), std::string::npos) << all.substr(0, 120);
    EXPECT_EQ(all.substr(all.size() - 2), "]}");
    char small[160];
    const std::string cut(small, static_cast<size_t>(stack_profile_json(small, sizeof small)));
    EXPECT_LT(cut.size(), sizeof small);
    EXPECT_EQ(cut.substr(cut.size() - 2), "]}") << "whole samples only: " << cut;
}


// Rewind's frame note sits in the host input step: a headless frame counts a
// rewind frame (and so makes a capture due) only while the debug server
// supplies a host pad.
TEST_F(GameFrames, HeadlessFramesNoteRewindFramesOnlyWithADebugHostPad) {
    psx_rewind_reset_for_test();
    psx_rewind_set_enabled(1);
    testing::internal::CaptureStdout();
    psx_rewind_configure(0, 0x80010000u);
    testing::internal::GetCapturedStdout();
    const int enabled = psx_rewind_enabled();
    debug_server_run_command(R"({"cmd":"clear_input"})");
    sdl_vblank_present();
    sdl_vblank_present();
    const int due_without_pad = psx_rewind_capture_due();
    debug_server_run_command(R"({"cmd":"set_input","layer":"host","buttons":"0xFFFF"})");
    sdl_vblank_present();
    const int due_with_pad = psx_rewind_capture_due();
    const int opened = psx_rewind_is_open();
    debug_server_run_command(R"({"cmd":"clear_input"})");
    psx_rewind_reset_for_test();
    ASSERT_EQ(enabled, 1);
    EXPECT_EQ(due_without_pad, 0) << "no host input read: no rewind frame";
    EXPECT_EQ(due_with_pad, 1) << "the debug host pad's frame counts one";
    EXPECT_EQ(opened, 0) << "nothing pressed opens the strip";
}

}  // namespace
}  // namespace Tamarind::test
