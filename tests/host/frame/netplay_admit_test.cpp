// The netplay admit barrier against a fake session: the stall limit, the
// pad it stages without devices, Escape while waiting, and a stall that ends
// the match.
#include <gtest/gtest.h>

#include <SDL.h>
#include <string>
#include <vector>

#include "host/frame/netplay_admit.h"
#include "host/input/input_players.h"
#include "host/startup/start_flags.h"
#include "runtime/core/switches.h"
#include "state/host_frame_state.h"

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
} g;

NetplayAdmitSession fake_session() {
    NetplayAdmitSession s{};
    s.active = [] { return 1; };
    s.is_running = [] { return g.running; };
    s.wait_info = [](char* stall, int cap, uint32_t* tick, int* lead) {
        std::snprintf(stall, static_cast<size_t>(cap), "%s", "in");
        *tick = 7;
        *lead = 0;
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
    s.needs_local_sample = [] { return 1; };
    s.tip_holding = [] { return 0; };
    s.local_slot = [] { return 0; };
    s.input_player = [] { return 0; };
    s.stage_local = [](int, const PsxNetPad* pad) { g.staged.push_back(*pad); };
    s.poll_admit = [] { return g.admit_after >= 0 && ++g.polls > g.admit_after ? 1 : 0; };
    s.wait_recv = [](int) {};
    s.now_ms = [] { return g.clock += g.step_ms; };
    s.soft_exit = [](const char* code) { g.exits.push_back(code); };
    return s;
}

class AdmitBarrier : public ::testing::Test {
protected:
    void SetUp() override {
        g = Fake{};
        psx_switches_clear();
        for (PlayerInput& p : g_players) p.device = kDeviceNone;
        session = fake_session();
        netplay_admit_set_session(&session);
        saved_headless = g_headless;
        g_headless = 0;
    }
    void TearDown() override {
        netplay_admit_set_session(nullptr);
        psx_switches_clear();
        g_headless = saved_headless;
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

TEST_F(AdmitBarrier, TheAdmitStallSoftExitPrintsItsTextAndExitsZero) {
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

}  // namespace
}  // namespace Tamarind::test
