// The guest CPU context as the start creates it, and the exit trace written
// after the run: its members, the function-trace tail (no more records than
// were traced) and the 40 stack words read through the context's bus entry.
#include "host/media/disc_resolve.h"
#include "host/startup/guest_start.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_services.h"
#include "psx_memory.h"
#include "runtime/interp/fntrace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

uint32_t fake_word(uint32_t address) { return address ^ 0xA5A5A5A5u; }

TEST(GuestContext, StartsZeroedWithNoLoadInFlightOnTheBus) {
    CPUState ctx;
    ctx.pc = 0x1234;
    ctx.gpr[5] = 7;
    guest_cpu_context_create(ctx);
    EXPECT_EQ(ctx.pc, 0u) << "0 starts at the entry";
    EXPECT_EQ(ctx.gpr[5], 0u);
    EXPECT_EQ(ctx.load_pending_reg, PSX_LOAD_NO_REG);
    EXPECT_EQ(ctx.read_word, &psx_read_word);
    EXPECT_EQ(ctx.write_byte, &psx_write_byte);
}

TEST(ExitTrace, ListsTheTracedCallsAndFortyStackWords) {
    static uint32_t ring[3][9];
    for (uint32_t i = 0; i < 3; ++i) {
        ring[i][0] = 10 + i;           // frame
        ring[i][1] = 0x80010000u + i;  // target
        ring[i][2] = 0x80020000u + i;  // return address
        ring[i][3] = i;                // a0
        ring[i][4] = 100 + i;          // a1
        ring[i][8] = 0x801FFF00u;      // stack pointer
    }
    uint32_t (*saved_ring)[9] = g_fntrace_ring;
    const uint64_t saved_seq = g_fntrace_seq;
    g_fntrace_ring = ring;
    g_fntrace_seq = 3;
    CPUState ctx{};
    ctx.pc = 0x80012345u;
    ctx.gpr[31] = 0x8001ABCDu;
    ctx.gpr[29] = 0x801FFF02u;
    ctx.read_word = fake_word;
    const std::string text = exit_trace_json(ctx);
    g_fntrace_ring = saved_ring;
    g_fntrace_seq = saved_seq;

    EXPECT_EQ(text.rfind("{\n  \"final_pc\": \"0x80012345\",\n  \"final_ra\": \"0x8001ABCD\",\n"
                         "  \"final_sp\": \"0x801FFF02\",\n  \"fntrace_seq\": 3,\n  \"tail\": [\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("    {\"seq\":2,\"frame\":12,\"target\":\"0x80010002\",\"ra\":\"0x80020002\","
                        "\"sp\":\"0x801FFF00\",\"a0\":\"0x00000002\",\"a1\":\"0x00000066\"}\n  ],\n"),
              std::string::npos)
        << text;
    const nlohmann::json j = nlohmann::json::parse(text);
    ASSERT_EQ(j["tail"].size(), 3u) << "as many records as were traced";
    EXPECT_EQ(j["tail"][0]["seq"], 0);
    ASSERT_EQ(j["stack"].size(), 40u);
    const uint32_t base = (0x801FFF02u - 64u) & ~3u;
    char want[16];
    std::snprintf(want, sizeof want, "0x%08X", base);
    EXPECT_EQ(j["stack"][0]["addr"], want);
    std::snprintf(want, sizeof want, "0x%08X", fake_word(base + 4 * 39));
    EXPECT_EQ(j["stack"][39]["val"], want) << "read through the context's bus entry";
    EXPECT_EQ(text.substr(text.size() - 6), "  ]\n}\n") << "closing brackets on their own lines";
}

TEST(NetplayDiscExpectation, EachDiscOfTheRosterMayNameItsOwnFingerprint) {
    const auto saved_roster = g_disc_metadata_roster;
    const auto saved_expect = g_netplay_disc_expect;
    const auto saved_fps = g_netplay_disc_fps;
    g_disc_metadata_roster = {"/games/ruckus/disc1.cue", "/games/ruckus/disc2.cue", "/games/ruckus/disc3.cue"};
    g_netplay_disc_expect = {};
    g_netplay_disc_expect.require_cue = true;
    g_netplay_disc_expect.fingerprint = "game-wide";
    g_netplay_disc_fps = {"", "second"};
    struct Case {
        const char* disc;
        const char* fingerprint;
    } const cases[] = {
        {"/games/ruckus/disc1.cue", "game-wide"},  // an empty entry keeps the game's
        {"/games/ruckus/disc2.cue", "second"},
        {"/games/ruckus/disc3.cue", "game-wide"},  // past the list
        {"/elsewhere/other.cue", "game-wide"},     // not in the roster
        {"", "game-wide"},
    };
    for (const Case& c : cases) {
        const TamarindV4::NetplayDiscExpect e = netplay_expect_for_disc(c.disc);
        EXPECT_EQ(e.fingerprint, c.fingerprint) << c.disc;
        EXPECT_TRUE(e.require_cue) << "the rest of the expectation is the game's";
    }
    g_disc_metadata_roster = saved_roster;
    g_netplay_disc_expect = saved_expect;
    g_netplay_disc_fps = saved_fps;
}

}  // namespace

namespace {

// A match's content plan is the mods' session plan when the match
// negotiates content; without negotiation it is empty.
TEST(NetplayContentPlan, IsTheModsSessionPlanWhenTheMatchNegotiatesContent) {
    const std::string fp(64, 'e');
    TamarindV4::mod_runtime_set_session_plan_fp(fp);
    PsxNetplayConfig config{};
    std::snprintf(config.content_fingerprint, sizeof config.content_fingerprint, "%s", "stale");
    TamarindV4::mod_runtime_set_netplay_content_negotiation(true);
    netplay_content_plan(config);
    EXPECT_EQ(std::string(config.content_fingerprint), fp);
    TamarindV4::mod_runtime_set_netplay_content_negotiation(false);
    netplay_content_plan(config);
    EXPECT_EQ(std::string(config.content_fingerprint), "") << "cleared first";
    TamarindV4::mod_runtime_set_session_plan_fp("");
}

}  // namespace
