// The netplay admit barrier against a fake session: the stall limit, the
// pad it stages (devices, explicit words and the mods' controller policy,
// the headless debug pad, the mods' netplay transform), Escape while
// waiting, a stall that ends the match, the freeze heartbeat and watchdog
// around the wait, the held frame shown again, the Start diagnostics and the
// timing statistics.
#include <gtest/gtest.h>

#include <SDL.h>
#include <string>
#include <vector>

#include "host/frame/host_frame.h"
#include "host/frame/netplay_admit.h"
#include "host/startup/netplay_soft_exit.h"
#include "host/frame/present_cadence.h"
#include "host/input/input_players.h"
#include "host/input/mod_input.h"
#include "host/input/pad_input.h"
#include "host/input/psx_keybinds.h"
#include "host/startup/start_flags.h"
#include "host/video/sw_present.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_runtime_state.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/core/switches.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/netplay_config.h"

namespace Tamarind::test {
namespace {

struct Fake {
    uint32_t clock = 0;
    uint32_t step_ms = 0;  // added at every clock read
    int running = 0;
    int admit_after = -1;  // polls until admitted; -1 never
    int polls = 0;
    std::vector<PsxNetPad> staged;
    std::vector<std::string> exits;
    std::string beats;  // p paused, r resumed, f flushed, w watchdog
    int needs_sample = 1;
    int spectator = 0;
    int holds = 0;
    int present_ok = 1;
    std::vector<uint32_t> presents;  // clock readings of held presents
    struct Trace {
        int player, source, start;
        uint16_t buttons;
    };
    std::vector<Trace> traces;
    int debug_pad = 0;  // 1: the debug server holds a pad
    uint64_t counter = 0;
    std::vector<int> leads;  // the leads the passes read, in turn; empty: 0
    size_t lead_reads = 0;
} g;

NetplayAdmitSession fake_session() {
    NetplayAdmitSession s{};
    s.active = [] { return 1; };
    s.is_running = [] { return g.running; };
    s.wait_info = [](char* stall, int cap, uint32_t* tick, int* lead) {
        std::snprintf(stall, static_cast<size_t>(cap), "%s", "in");
        *tick = 7;
        *lead = g.leads.empty() ? 0 : g.leads[g.lead_reads++ % g.leads.size()];
        return 1;
    };
    s.pump = [] {};
    s.touch_peer_liveness = [] {};
    s.peer_disconnected = [](int) { return 0; };
    s.running_liveness_timeout_ms = [] { return 1500; };
    s.in_load_barrier = [] { return 0; };
    s.consume_load_apply_failed = [] { return 0; };
    s.boot_mismatch_since_ms = []() -> uint32_t { return 0; };
    s.link_diag = [](char* text, uint64_t size) { std::snprintf(text, size, "%s", "no route"); };
    s.lobby_pump = [] {};
    s.input_desync = [](uint32_t*, uint32_t*, uint32_t*) { return 0; };
    s.needs_local_sample = [] { return g.needs_sample; };
    s.tip_holding = [] { return 0; };
    s.local_slot = [] { return 0; };
    s.input_player = [] { return 0; };
    s.stage_local = [](int, const PsxNetPad* pad) { g.staged.push_back(*pad); };
    s.poll_admit = [] { return g.admit_after >= 0 && ++g.polls > g.admit_after ? 1 : 0; };
    s.wait_recv = [](int) {};
    s.now_ms = [] { return g.clock += g.step_ms; };
    s.soft_exit = [](const char* code) { g.exits.push_back(code); };
    s.is_spectator = [] { return g.spectator; };
    s.sim_tick = []() -> uint32_t { return 42; };
    s.flush_resume = [] { g.beats += 'f'; };
    s.holds_picture = [] { return g.holds; };
    s.heartbeat_paused = [](int paused) { g.beats += paused ? 'p' : 'r'; };
    s.watchdog = [] { g.beats += 'w'; };
    s.present_held = [] {
        if (g.present_ok) g.presents.push_back(g.clock);
        return g.present_ok;
    };
    s.pad_trace = [](int player, int source, int start, uint16_t buttons) {
        g.traces.push_back({player, source, start, buttons});
    };
    s.debug_pad = [](uint16_t* buttons, uint8_t* axes, uint8_t*, uint8_t*) {
        if (!g.debug_pad) return 0;
        *buttons = 0xFFF7;  // Start, the sticks left centred
        return 1;
    };
    s.counter = [] { return g.counter += 10; };
    return s;
}

class AdmitBarrier : public ::testing::Test {
protected:
    void SetUp() override {
        g = Fake{};
        psx_switches_clear();
        psx_start_diagnostics_reset();
        for (PlayerInput& p : g_players) {
            p.device = kDeviceNone;
            p.mode = kModeAnalog;
        }
        session = fake_session();
        netplay_admit_set_session(&session);
        saved_headless = g_headless;
        g_headless = 0;
    }
    void TearDown() override {
        netplay_admit_set_session(nullptr);
        psx_switches_clear();
        psx_start_diagnostics_reset();
        g_headless = saved_headless;
        g_mod_controller_policy[0] = ModControllerPolicy{};
        for (PlayerInput& p : g_players) {
            p.device = kDeviceNone;
            p.mode = kModeAnalog;
        }
    }
    NetplayAdmitSession session;
    int saved_headless = 0;
};

TEST_F(AdmitBarrier, StallLimit) {
    struct Case {
        const char* value;
        uint32_t ms;
    } cases[] = {{"1000", 20000}, {"700000", 20000}, {"2000", 2000}, {"600000", 600000}, {"5000x", 20000},
                 {"", 20000}};
    for (const Case& c : cases) {
        psx_switch_set(PSX_SW_NET_ADMIT_STALL_MS, c.value);
        EXPECT_EQ(netplay_admit_stall_limit_ms(), c.ms) << c.value;
    }
}

TEST_F(AdmitBarrier, NoDeviceStagesTheNeutralPadUntilAdmitted) {
    g.admit_after = 2;
    netplay_barrier_admit(-1);
    ASSERT_EQ(g.staged.size(), 3u);
    for (const PsxNetPad& pad : g.staged) {
        EXPECT_EQ(pad.buttons, 0xFFFF);
        for (uint8_t a : pad.axis) EXPECT_EQ(a, 0x80);
        EXPECT_EQ(pad.type, 1);
        EXPECT_EQ(pad.valid, 1);
    }
    EXPECT_TRUE(g.exits.empty());
}

TEST_F(AdmitBarrier, AnExplicitWordDrivesThePad) {
    g.admit_after = 0;
    netplay_barrier_admit(0xFFF7);  // Start held
    ASSERT_EQ(g.staged.size(), 1u);
    EXPECT_EQ(g.staged[0].buttons, 0xFFF7);
    EXPECT_EQ(g.staged[0].axis[2], 0x80);
}

TEST_F(AdmitBarrier, EscapeEndsTheMatch) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    netplay_barrier_admit(-1);
    ASSERT_EQ(g.exits.size(), 1u);
    EXPECT_EQ(g.exits[0], "netplay_barrier_escape");
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(AdmitBarrier, ARunningSessionWithoutProgressStalls) {
    g.running = 1;
    g.step_ms = 1000;
    ::testing::internal::CaptureStderr();
    netplay_barrier_admit(-1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(g.exits.size(), 1u);
    EXPECT_EQ(g.exits[0], "netplay_admit_stall");
    EXPECT_NE(err.find("tamarind: netplay admit stall timeout sim=7 stall=in lead=0 \xE2\x80\x94 returning to lobby\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("tamarind: netplay admit waiting sim=7 stall=in lead=0 ("), std::string::npos) << err;
    EXPECT_LE(g.staged.size(), 21u) << "about 20 s of one-second passes";
}

// The progress clock restarts whenever the lead grows from one pass to the
// next, also when it never passes the best lead seen: a lead that falls back
// and climbs again is progress, and the wait goes on until the admit.
TEST_F(AdmitBarrier, ALeadThatGrowsAgainAfterFallingBackIsProgress) {
    g.running = 1;
    g.step_ms = 1000;
    g.leads = {5, 3, 4};
    g.admit_after = 40;  // twice the stall limit's passes
    ::testing::internal::CaptureStderr();
    netplay_barrier_admit(-1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(g.exits.empty()) << err;
    EXPECT_EQ(err.find("admit stall timeout"), std::string::npos) << err;
    EXPECT_GT(g.polls, 40);
}

TEST_F(AdmitBarrier, TheAdmitStallSoftExitPrintsItsTextAndExitsZero) {
    netplay_set_from_lobby(false);  // a direct match: the soft exit ends the process
    g.running = 1;
    g.step_ms = 1000;
    session.soft_exit = netplay_soft_exit;
    netplay_admit_set_session(&session);
    EXPECT_EXIT(netplay_barrier_admit(-1), ::testing::ExitedWithCode(0),
                "tamarind: The match ended: the players' games stopped running in step\\.");
}

TEST_F(AdmitBarrier, NoSessionReturnsAtOnce) {
    netplay_admit_set_session(nullptr);
    netplay_barrier_admit(-1);
    EXPECT_TRUE(g.staged.empty());
    EXPECT_EQ(netplay_note_present(), 0u);
}

TEST_F(AdmitBarrier, TheHeartbeatRestsWhileWaitingAndTheWatchdogHearsEveryPass) {
    g.admit_after = 2;
    netplay_barrier_admit(-1);
    // Paused on entry; each pass not admitted lets the rollback flush with
    // the heartbeat running and beats the watchdog; resumed on leaving.
    EXPECT_EQ(g.beats, "prfpwrfpwr");
    g.beats.clear();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&escape), 1);
    g.polls = 0;
    netplay_barrier_admit(-1);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    EXPECT_EQ(g.exits, std::vector<std::string>{"netplay_barrier_escape"}) << "a quit pending at entry is dropped";
    EXPECT_EQ(g.beats, "prfpr") << "a match that ends in the wait resumes the heartbeat too";
}

TEST_F(AdmitBarrier, HeldFramesAreShownAgainAtMostOncePerGuestFrame) {
    const double saved = g_frame_period_ms;
    struct Case {
        double period_ms;
        uint32_t interval;
    } const cases[] = {{16.7, 17}, {50.0, 33}, {20.0, 20}, {5.0, 8}};
    for (const Case& c : cases) {
        netplay_admit_set_session(&session);
        g.presents.clear();
        g.clock = 1000;
        g.step_ms = 1;
        g_frame_period_ms = c.period_ms;
        for (int i = 0; i < 120; ++i) netplay_hold_last_present_tick();
        ASSERT_GE(g.presents.size(), 3u) << c.period_ms;
        for (size_t i = 1; i < g.presents.size(); ++i) {
            EXPECT_EQ(g.presents[i] - g.presents[i - 1], c.interval) << c.period_ms << " ms, present " << i;
        }
    }
    // A present that did not happen is tried again at the next call.
    netplay_admit_set_session(&session);
    g.presents.clear();
    g.present_ok = 0;
    netplay_hold_last_present_tick();
    g.present_ok = 1;
    netplay_hold_last_present_tick();
    EXPECT_EQ(g.presents.size(), 1u);
    g_frame_period_ms = saved;
}

TEST_F(AdmitBarrier, TheWaitShowsTheHeldFrameOnlyWhileTheSessionHoldsThePicture) {
    g.admit_after = 3;
    g.step_ms = 40;
    netplay_barrier_admit(-1);
    EXPECT_TRUE(g.presents.empty());
    netplay_admit_set_session(&session);
    g.polls = 0;
    g.holds = 1;
    netplay_barrier_admit(-1);
    EXPECT_EQ(g.presents.size(), 3u) << "one per pass, the passes being a frame apart";
}

int g_policy_answer = 0;
uint32_t g_policy_requested = 0;
int fixed_policy(const void* record) {
    g_policy_requested = static_cast<const PsxControllerPolicyRecord*>(record)->requested_mode;
    return g_policy_answer;
}

TEST_F(AdmitBarrier, AnExplicitWordFollowsThePadTypeAndTheControllerPolicy) {
    const uint16_t right_down = 0xFFFF & ~0x0020 & ~0x0040;
    struct Case {
        uint32_t device, mode;
        int policy;  // -1: none installed
        uint8_t ax0, ax1, type;
        uint32_t requested;
    } const cases[] = {
        {kDeviceNone, kModeAnalog, -1, 0x80, 0x80, 0, 0},
        {kDeviceKeyboard, kModeAnalog, -1, 255, 255, 2, 0},    // the D-pad drives the stick
        {kDeviceKeyboard, kModeDigital, -1, 0x80, 0x80, 0, 0},
        {kDeviceKeyboard, kModeNegcon, -1, 0x80, 0x80, 3, 0},
        {kDeviceKeyboard, kModeAnalog, 2, 0x80, 0x80, 2, 1},   // the policy keeps it analog
        {kDeviceKeyboard, kModeDigital, 1, 255, 255, 1, 2},    // the policy maps the D-pad
        {kDeviceKeyboard, kModeDigital, 7, 0x80, 0x80, 0, 2},  // an invalid answer counts as none
        {kDeviceKeyboard, kModeAnalog, 7, 255, 255, 2, 1},
    };
    for (const Case& c : cases) {
        g_players[0].device = c.device;
        g_players[0].mode = c.mode;
        g_mod_controller_policy[0].callback = c.policy >= 0 ? fixed_policy : nullptr;
        g_policy_answer = c.policy;
        g_policy_requested = 0;
        ::testing::internal::CaptureStderr();
        PsxNetPad pad{};
        netplay_admit_local_pad(right_down, &pad);
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string what = std::to_string(c.device) + "/" + std::to_string(c.mode) + "/" +
                                 std::to_string(c.policy);
        EXPECT_EQ(pad.buttons, right_down) << what;
        EXPECT_EQ(pad.axis[0], c.ax0) << what;
        EXPECT_EQ(pad.axis[1], c.ax1) << what;
        EXPECT_EQ(pad.axis[2], 0x80) << what;
        EXPECT_EQ(pad.type, c.type) << what;
        EXPECT_EQ(pad.valid, 1) << what;
        EXPECT_EQ(g_policy_requested, c.requested) << what;
        EXPECT_EQ(err.find("invalid mode") != std::string::npos, c.policy == 7) << what << ": " << err;
        if (c.policy == 7) {
            EXPECT_EQ(err, "tamarind: mod controller policy returned invalid mode 7 (player 1)\n");
        }
    }
    // Left and Up alone.
    g_players[0].device = kDeviceKeyboard;
    g_players[0].mode = kModeAnalog;
    g_mod_controller_policy[0].callback = nullptr;
    PsxNetPad pad{};
    netplay_admit_local_pad(0xFFFF & ~0x0080 & ~0x0010, &pad);
    EXPECT_EQ(pad.axis[0], 0);
    EXPECT_EQ(pad.axis[1], 0);
}

TEST_F(AdmitBarrier, HeadlessRunsStageTheDebugServersPad) {
    g_headless = 1;
    struct Case {
        int debug_pad;
        bool negotiation;
        uint16_t buttons;
        uint8_t type;
    } const cases[] = {
        {1, false, 0xFFF7, 0xFF},  // the debug server's pad, typed by the port
        {0, false, 0xFFFF, 1},  // the neutral pad
        {0, true, 0xFFFF, 0},   // nothing pressed, shaped like an explicit word
    };
    for (const Case& c : cases) {
        g.debug_pad = c.debug_pad;
        TamarindV4::mod_runtime_set_netplay_content_negotiation(c.negotiation);
        PsxNetPad pad{};
        netplay_admit_local_pad(-1, &pad);
        EXPECT_EQ(pad.buttons, c.buttons) << c.debug_pad << c.negotiation;
        if (c.type != 0xFF) {
            EXPECT_EQ(pad.type, c.type) << c.debug_pad << c.negotiation;
        }
        EXPECT_EQ(pad.valid, 1);
    }
    TamarindV4::mod_runtime_set_netplay_content_negotiation(false);
    EXPECT_TRUE(g.traces.empty()) << "only a pad taken from the devices is traced";
}

// Without a local seat the debug server's pad is typed by the first port,
// not by the input player's: here port 1 is digital and port 3 analog.
TEST_F(AdmitBarrier, AHeadlessDebugPadWithoutALocalSeatIsTypedByTheFirstPort) {
    g_headless = 1;
    g.debug_pad = 1;
    session.local_slot = [] { return -1; };
    session.input_player = [] { return 2; };
    netplay_admit_set_session(&session);
    sio_reset_all();
    sio_set_pad_type(0, SIO_PAD_DIGITAL, 128, 128, 128, 128);
    sio_set_pad_type(2, SIO_PAD_ANALOG, 128, 128, 128, 128);
    PsxNetPad pad{};
    netplay_admit_local_pad(-1, &pad);
    EXPECT_EQ(pad.buttons, 0xFFF7);
    EXPECT_EQ(pad.type, 0) << "typed by port 1 (digital)";
    sio_reset_all();
}

int g_transform_calls = 0;
int swap_to_negcon(const PSXModPadFrame* frame, PSXModPadOutput* io) {
    ++g_transform_calls;
    io->buttons = frame->buttons & ~0x4000u;  // Cross
    io->type = 3;
    io->axis[0] = 0x33;
    io->negcon_l = 0x44;
    io->negcon_i = 0x55;
    io->negcon_ii = 0x66;
    return 1;
}

TEST_F(AdmitBarrier, TheModsNetplayTransformShapesTheLocalPad) {
    TamarindV4::RuntimeMods& mods = TamarindV4::state();
    mods.plan.ok = true;
    mods.local_view_plan = true;
    TamarindV4::ModResolution::Plugin plugin;
    plugin.id = "t.input";
    plugin.netplay_input = true;
    mods.plan.plugins.push_back(plugin);
    const PSXModPadTransform transform{24, 0xF, 0, 0, swap_to_negcon};
    ASSERT_EQ(psx_mod_set_pad_transform(0, &transform), 1);
    g_transform_calls = 0;

    PsxNetPad pad{};
    netplay_admit_local_pad(0xFFFF, &pad);
    EXPECT_EQ(g_transform_calls, 1);
    EXPECT_EQ(pad.buttons, 0xBFFF);
    EXPECT_EQ(pad.type, 3);
    EXPECT_EQ(pad.axis[0], 0x33);
    EXPECT_EQ(pad.axis[1], 0x44);
    EXPECT_EQ(pad.axis[2], 0x55);
    EXPECT_EQ(pad.axis[3], 0x66);

    g.spectator = 1;
    netplay_admit_local_pad(0xFFFF, &pad);
    EXPECT_EQ(pad.buttons, 0xFFFF) << "an observer's pad goes to no seat";
    g.spectator = 0;
    session.local_slot = [] { return -1; };
    netplay_admit_set_session(&session);
    netplay_admit_local_pad(0xFFFF, &pad);
    EXPECT_EQ(g_transform_calls, 1) << "no local seat, no transform";

    mod_pad_transform_reset();
    PSXModPadOutput released{};
    const PSXModPadFrame frame{44, 0, 0xFFFF, {128, 128, 128, 128}, 0, 0, 0, 0};
    mod_pad_transform_run(0, &frame, nullptr, &released);
    mods.plan = {};
    mods.local_view_plan = false;
}

TEST_F(AdmitBarrier, ADevicePadIsTracedWithItsStartAndTheBisectLogLabelsItsLines) {
    psx_switch_set(PSX_SW_START_BISECT, "1");
    g.admit_after = 0;
    ::testing::internal::CaptureStderr();
    netplay_barrier_admit(-1);
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(g.traces.size(), 1u);
    EXPECT_EQ(g.traces[0].player, 0);
    EXPECT_EQ(g.traces[0].source, 1);
    EXPECT_EQ(g.traces[0].start, 0);
    EXPECT_EQ(g.traces[0].buttons, 0xFFFF);
    EXPECT_NE(err.find("path=cap wall_ms="), std::string::npos) << err;
    EXPECT_NE(err.find("sim=42 sdl=0 cap=0 deb=na sio=na"), std::string::npos) << err;

    // Without a sample, the spin line (only with its own switch).
    g.needs_sample = 0;
    g.polls = 0;
    g.admit_after = 0;
    ::testing::internal::CaptureStderr();
    netplay_barrier_admit(-1);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("path=spin"), std::string::npos) << err;
    psx_switch_set(PSX_SW_START_BISECT_SPIN, "1");
    psx_start_diagnostics_reset();
    g.polls = 0;
    ::testing::internal::CaptureStderr();
    netplay_barrier_admit(-1);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("path=spin wall_ms="), std::string::npos) << err;
    EXPECT_EQ(g.traces.size(), 1u);
}

TEST_F(AdmitBarrier, StartHeldReadsTheKeyboardPlayersBinding) {
    psx_keybinds_reset();
    psx_host_input_state_reset();
    // The scancode bound to player 1's Start.
    uint8_t keys[SDL_NUM_SCANCODES] = {};
    int start_key = -1;
    for (int k = 0; k < SDL_NUM_SCANCODES && start_key < 0; ++k) {
        keys[k] = 1;
        if (!(psx_keybinds_pad_word(keys, 1) & 0x0008)) start_key = k;
        keys[k] = 0;
    }
    ASSERT_GE(start_key, 0);
    g_players[0].device = kDeviceKeyboard;
    EXPECT_EQ(netplay_sdl_start_held(0), 0);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(start_key);
    psx_host_input_note_event(e);
    EXPECT_EQ(netplay_sdl_start_held(0), 1);
    EXPECT_EQ(netplay_sdl_start_held(1), 0) << "player 2 has no device";
    EXPECT_EQ(netplay_sdl_start_held(5), 0);
    EXPECT_EQ(netplay_sdl_start_held(-1), 0);
    g_players[0].device = kDeviceMouse;
    EXPECT_EQ(netplay_sdl_start_held(0), 0);
    psx_host_input_state_reset();
}

TEST_F(AdmitBarrier, TimingCountsGuestAndAdmitTimeAndPresentGaps) {
    NetplayTiming t{};
    g.admit_after = 1;
    netplay_barrier_admit(-1);
    EXPECT_FALSE(netplay_timing_take(&t)) << "timing is off";

    psx_switch_set(PSX_SW_NETPLAY_TIMING, "1");
    netplay_admit_set_session(&session);
    g.counter = 0;
    g.polls = 0;
    netplay_barrier_admit(-1);  // counter 10 at entry, 20 at admission
    EXPECT_FALSE(netplay_timing_take(&t)) << "the first admission ends no guest frame";
    g.counter = 100;            // the guest ran from 20 to 110
    g.polls = 0;
    g.admit_after = 0;
    netplay_barrier_admit(-1);  // 110 at entry, 120 at admission
    g.clock = 500;
    netplay_note_present();
    g.clock = 516;
    netplay_note_present();
    g.clock = 550;
    netplay_note_present();
    ASSERT_TRUE(netplay_timing_take(&t));
    EXPECT_EQ(t.frames, 1u);
    EXPECT_EQ(t.guest_ticks, 90u);
    EXPECT_EQ(t.admit_ticks, 20u);
    ASSERT_EQ(t.gap_count, 2u);
    EXPECT_EQ(netplay_timing_text(t, 3, 1000),
              " | guest=90.00 ms/f admit=20.00 ms/f replay=300% present_gap_p95=16 ms max=34 ms (n=2)");
    EXPECT_FALSE(netplay_timing_take(&t)) << "taking resets";
}

TEST(NetplayGapStats, NinetyFifthPercentileAndLongest) {
    uint32_t none[1] = {};
    uint32_t p95 = 1, max = 1;
    netplay_gap_stats(none, 0, &p95, &max);
    EXPECT_EQ(p95, 0u);
    EXPECT_EQ(max, 0u);
    uint32_t one[1] = {9};
    netplay_gap_stats(one, 1, &p95, &max);
    EXPECT_EQ(p95, 9u);
    EXPECT_EQ(max, 9u);
    uint32_t gaps[100];
    for (uint32_t i = 0; i < 100; ++i) gaps[i] = 100 - i;  // unsorted
    netplay_gap_stats(gaps, 100, &p95, &max);
    EXPECT_EQ(p95, 95u) << "index (100 x 95 - 95) / 100 = 94";
    EXPECT_EQ(max, 100u);
}

// The software presenter's held frame comes back after something else was
// drawn over the window (what the player sees through a long wait).
TEST(NetplayHeldFrame, TheSoftwarePresenterShowsThePictureAgain) {
    sw_present_reset();
    present_cadence_reset();
    host_frame_reset();
    netplay_admit_set_session(nullptr);
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    sdl_renderer = SDL_CreateSoftwareRenderer(window);
    ASSERT_NE(sdl_renderer, nullptr) << SDL_GetError();
    g_logical_w = 640;
    gpu_reset_state(1);
    gpu_write_gp1(0x03000000);  // display on
    gpu_write_gp1(0x08000001);  // 320 x 240, 15-bit
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) vram[y * 1024 + x] = x < 160 ? 0x001F : 0x7C00;  // red | blue
    }
    host_present_frame(false);
    const auto pixel = [&](int x, int y) {
        return static_cast<const uint32_t*>(window->pixels)[y * (window->pitch / 4) + x] & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(160, 240), 0xFF0000u);
    EXPECT_EQ(pixel(480, 240), 0x0000FFu);
    SDL_SetRenderDrawColor(sdl_renderer, 0, 255, 0, 255);
    SDL_RenderClear(sdl_renderer);
    ASSERT_EQ(pixel(160, 240), 0x00FF00u);

    netplay_hold_last_present_tick();
    EXPECT_EQ(pixel(160, 240), 0xFF0000u) << "the held picture is back";
    EXPECT_EQ(pixel(480, 240), 0x0000FFu);

    sw_present_release_texture();
    SDL_DestroyRenderer(sdl_renderer);
    sdl_renderer = nullptr;
    SDL_FreeSurface(window);
    sw_present_reset();
    present_session_reset();
    gpu_reset_state(1);
}

}  // namespace
}  // namespace Tamarind::test
