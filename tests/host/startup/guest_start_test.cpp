// The guest CPU context as the start creates it, and the exit trace written
// after the run: its members, the function-trace tail (no more records than
// were traced) and the 40 stack words read through the context's bus entry.
#include "host/frame/host_frame.h"
#include "host/media/disc_resolve.h"
#include "host/startup/guest_start.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_services.h"
#include "psx_memory.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/interp/fntrace.h"
#include "state/netplay_services.h"
#include "state/netplay_title_profile.h"
#include "config/game_toml_fixture.h"
#include "platform/socket.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/netplay_profile.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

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

// The trace lands in the working folder, which another user or an earlier
// run may have left a link in: the name is replaced whole, never written
// through.
TEST(ExitTrace, IsWrittenWholeAndNeverThroughALinkInItsPlace) {
    Tamarind::test::TempDir dir;
    const std::filesystem::path victim = dir.path() / "victim.txt";
    const std::filesystem::path trace = dir.path() / "psx_cps_exit_trace.json";
    {
        std::FILE* f = std::fopen(victim.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("keep", f);
        std::fclose(f);
    }
    std::filesystem::create_symlink(victim, trace);
    uint32_t (*saved_ring)[9] = g_fntrace_ring;
    const uint64_t saved_seq = g_fntrace_seq;
    g_fntrace_ring = nullptr;
    g_fntrace_seq = 0;
    CPUState ctx{};
    ctx.pc = 0x80012345u;
    ctx.gpr[29] = 0x801FFF00u;
    ctx.read_word = fake_word;
    const bool written = write_exit_trace(ctx, trace);
    const std::string want = exit_trace_json(ctx);
    g_fntrace_ring = saved_ring;
    g_fntrace_seq = saved_seq;

    ASSERT_TRUE(written);
    EXPECT_FALSE(std::filesystem::is_symlink(trace)) << "the link is replaced by the trace";
    std::string text, kept;
    for (auto [path, out] : {std::pair{trace, &text}, std::pair{victim, &kept}}) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        char buf[8192];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
        std::fclose(f);
    }
    EXPECT_EQ(text, want);
    EXPECT_EQ(kept, "keep") << "the file the link led to is untouched";
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2u) << "no temporary is left beside the trace";
}

// A match's host profile is named only a built-in BIOS translation: a backend
// registered at run time (a BIOS module) names none, which the profile
// refuses.
TEST(NetplayProfileBios, OnlyABuiltInBackendIsNamed) {
    ASSERT_GT(psx_bios_builtin_registry_count, 0u);
    const PsxBiosBackend* const saved_active = psx_bios_active;
    static PsxBiosImage module_image{};
    static PsxBiosBackend module{};
    module = *psx_bios_builtin_registry[0];
    module.image = &module_image;
    ASSERT_EQ(psx_bios_register(&module), 1);
    psx_bios_active = psx_bios_builtin_registry[0];
    EXPECT_EQ(netplay_profile_bios_backend(), psx_bios_builtin_registry[0]);
    psx_bios_active = &module;
    EXPECT_EQ(netplay_profile_bios_backend(), nullptr) << "a registered module is not a built-in translation";
    psx_bios_active = nullptr;
    EXPECT_EQ(netplay_profile_bios_backend(), nullptr);
    psx_bios_active = saved_active;
    psx_bios_registry_reset_for_test();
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

// The cycle scale folded into a plan: only its last 8 digits change, the
// same way for every peer, differently for the two batch profiles; a plan
// of another length first becomes the build's fixed one.
TEST(NetplayPlan, TheGuestCycleScaleChangesOnlyThePlansLastDigits) {
    const std::string plan(64, 'a');
    EXPECT_EQ(netplay_plan_with_cycle_scale(plan, 1, false), plan) << "unscaled";
    const std::string two = netplay_plan_with_cycle_scale(plan, 2, false);
    ASSERT_EQ(two.size(), 64u);
    EXPECT_EQ(two.substr(0, 56), plan.substr(0, 56));
    EXPECT_NE(two.substr(56), plan.substr(56));
    EXPECT_EQ(two.find_first_not_of("0123456789abcdef"), std::string::npos) << two;
    EXPECT_EQ(netplay_plan_with_cycle_scale(plan, 2, false), two) << "every peer computes the same";
    EXPECT_NE(netplay_plan_with_cycle_scale(plan, 3, false), two);
    EXPECT_NE(netplay_plan_with_cycle_scale(plan, 2, true), two) << "the batch profile counts";
    // Folding again undoes the tag: the digits are exclusive-ored.
    EXPECT_EQ(netplay_plan_with_cycle_scale(two, 2, false), plan);
    const std::string fixed = netplay_plan_with_cycle_scale("", 0, false);
    ASSERT_EQ(fixed.size(), 64u);
    EXPECT_EQ(fixed.substr(56), "00000000") << "a scale of 0 has the tag 0";
    EXPECT_EQ(netplay_plan_with_cycle_scale("abc", 0, true), fixed);
    EXPECT_EQ(netplay_plan_with_cycle_scale(fixed, 2, false).substr(0, 56), fixed.substr(0, 56));
}

// The digits every peer of any build must reach: the fixed plan is "0c"
// repeated with eight zeros at the end, and the tag is the scale in the low
// bits under a high byte of 0x6C, or 0x6D with the batch profile.
TEST(NetplayPlan, TheFixedPlanAndTheTagAreTheSharedOnes) {
    std::string fixed;
    for (int i = 0; i < 28; ++i) fixed += "0c";
    fixed += "00000000";
    EXPECT_EQ(netplay_plan_with_cycle_scale("", 0, false), fixed);
    EXPECT_EQ(netplay_plan_with_cycle_scale("short", 2, false), fixed.substr(0, 56) + "6c000002");
    EXPECT_EQ(netplay_plan_with_cycle_scale(std::string(65, '1'), 2, true), fixed.substr(0, 56) + "6d000002");
    EXPECT_EQ(netplay_plan_with_cycle_scale(std::string(64, 'a'), 2, false), std::string(56, 'a') + "c6aaaaa8");
    EXPECT_EQ(netplay_plan_with_cycle_scale(std::string(64, '0'), 0x1234, true).substr(56), "6d001234");
    // The two profiles' tags differ in their high byte, the scale's bits
    // below it alike.
    for (const uint32_t scale : {2u, 64u}) {
        SCOPED_TRACE(scale);
        const std::string off = netplay_plan_with_cycle_scale(std::string(64, '0'), scale, false).substr(56);
        const std::string on = netplay_plan_with_cycle_scale(std::string(64, '0'), scale, true).substr(56);
        EXPECT_NE(off.substr(0, 2), on.substr(0, 2));
        EXPECT_EQ(off.substr(2), on.substr(2));
    }
}

// A match of a title whose profile shares retained texture banks stops
// before the guest runs when the backend has none (software here); offline,
// or without such a profile, the start goes on.
TEST(NetplayTextureBanks, AProfileThatSharesThemNeedsABackendThatHasThem) {
    gr_set_backend(0);
    StartState st;
    st.netplay.enabled = 1;
    EXPECT_EQ(netplay_texture_banks_check(st), -1) << "no profile";
    PSXModNetplayProfile& p = Tamarind::test::test_netplay_profile("t.banks");
    p.texture_banks = 1;
    ASSERT_EQ(psx_mod_register_netplay_profile(&p), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(netplay_texture_banks_check(st), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: this title's netplay profile requires OpenGL retained texture banks; the backend is "
              "unavailable\n");
    st.netplay.enabled = 0;
    EXPECT_EQ(netplay_texture_banks_check(st), -1) << "offline";
    psx_mod_netplay_reset_for_test();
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

// The match's plan starts the presentation's record of the ticks it showed
// again: a watermark left high would hide the new match's first rollback
// frames.
TEST(NetplayContentPlan, StartsThePresentedTickWatermarkAgain) {
    present_raise_sim_watermark(present_sim_watermark() + 40);
    ASSERT_NE(present_sim_watermark(), 0u);
    PsxNetplayConfig config{};
    netplay_content_plan(config);
    EXPECT_EQ(present_sim_watermark(), 0u);
}

// A lobby that reports the match's capabilities agrees the content itself;
// a LAN match has no lobby, so its plan is the mods' whatever the lobby says.
TEST(NetplayContentPlan, ALanMatchTakesThePlanEvenBesideALobbyMatch) {
    const std::string fp(64, 'c');
    TamarindV4::mod_runtime_set_session_plan_fp(fp);
    TamarindV4::mod_runtime_set_netplay_content_negotiation(true);
    PsxLobbyMatchCaps caps{};
    caps.valid = 1;
    psx_lobby_set_match_caps_for_test(&caps);
    const struct {
        int32_t transport;
        std::string want;
    } cases[] = {{PSX_NET_TRANSPORT_AUTO, ""}, {PSX_NET_TRANSPORT_ICE, ""}, {PSX_NET_TRANSPORT_LAN, fp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transport);
        PsxNetplayConfig config{};
        config.transport = c.transport;
        netplay_content_plan(config);
        EXPECT_EQ(std::string(config.content_fingerprint), c.want);
    }
    psx_lobby_set_match_caps_for_test(nullptr);
    TamarindV4::mod_runtime_set_netplay_content_negotiation(false);
    TamarindV4::mod_runtime_set_session_plan_fp("");
}

}  // namespace

namespace {

// Savestates are scoped by the disc the session starts on: a program of a
// set names the set's roster position, a multi-disc game its disc number, a
// single-disc game none.
TEST(SavestateDiscScope, FollowsTheProgramSetOrTheRoster) {
    struct Case {
        std::vector<int> program;
        size_t roster;
        int disc, scope;
    };
    const Case cases[] = {
        {{}, 1, 1, 0}, {{}, 1, 2, 0}, {{}, 3, 2, 2}, {{}, 3, 1, 1},
        {{2, 3}, 3, 1, 2}, {{2, 3}, 3, 2, 3}, {{2, 3}, 3, 5, 2}, {{2, 3}, 3, 0, 2},
    };
    for (const Case& c : cases) {
        g_program_discs = c.program;
        g_disc_metadata_roster.assign(c.roster, std::filesystem::path("d.cue"));
        EXPECT_EQ(savestate_disc_scope_at_start(c.disc), c.scope)
            << "roster " << c.roster << ", program set " << c.program.size() << ", disc " << c.disc;
    }
    g_program_discs.clear();
    g_disc_metadata_roster.clear();
}

// Through the program: a two-disc game started on its second disc (the
// player's settings remember it) scopes savestates by that disc before their
// folder is configured, so the slots taken before per-disc naming are
// reported there.
TEST(SavestateDiscScope, TheProgramStartsOnTheRememberedDiscsScope) {
    Tamarind::test::TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const Tamarind::test::NativeBootDisc& hello = Tamarind::test::native_boot_disc("hello");
    const std::string sheet = Tamarind::test::read_file(hello.cue);
    for (const std::string stem : {"one", "two"}) {
        std::filesystem::copy_file(hello.cue.parent_path() / "boot.bin", dir / (stem + ".bin"));
        std::string text = sheet;
        text.replace(text.find("boot.bin"), 8, stem + ".bin");
        Tamarind::test::write_file(dir / (stem + ".cue"), text);
    }
    Tamarind::test::write_file(dir / "game.toml", Tamarind::test::minimal_game("discs = [\"one.cue\", \"two.cue\"]\n",
                                                                               "bios_config = \"bios.toml\""));
    Tamarind::test::write_file(dir / "settings.toml", "[disc]\nselected = 2\n");
    for (const char* bios : {"zovirarodu", "scph1001"}) {
        std::filesystem::create_directories(dir / bios);
        Tamarind::test::write_file(dir / bios / "state_80010000_slot00.pst", std::string(64, 'x'));
    }
    const Tamarind::test::GameRun r =
        Tamarind::test::run_game_program(dir.path(), {"--headless", "--exit-at-frame", "2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("savestate(s) in "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" predate per-disc naming and are not listed"), std::string::npos) << r.out;
}

// Through the program: start-up installs the boot-phase report, so a run
// prints its one line (at game entry or, failing that, at exit), never two.
TEST(BootPhaseReport, TheProgramPrintsItsOneLine) {
    Tamarind::test::TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const Tamarind::test::NativeBootDisc& hello = Tamarind::test::native_boot_disc("hello");
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--headless", "--exit-at-frame", "2", "--disc", hello.cue.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string prefix = "tamarind: bios phase: end=";
    const size_t at = r.out.find(prefix);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_TRUE(at == 0 || r.out[at - 1] == '\n') << r.out;
    EXPECT_EQ(r.out.find(prefix, at + 1), std::string::npos) << "one line only\n" << r.out;
}

// Through the program: PSX_PARITY_TRACE arms the parity trace and then the
// device-event trace once the CPU context exists, each said once, with or
// without the debug server.
TEST(ParityTraceStart, TheProgramArmsBothTracesOnceInOrder) {
    const Tamarind::test::NativeBootDisc& hello = Tamarind::test::native_boot_disc("hello");
    const std::string parity = "tamarind: parity trace ARMED tcb=0xA000E35C trigger=0x800CD3F8 (2 watch)\n";
    const std::string device = "tamarind: device-event trace ARMED\n";
    for (const bool server : {false, true}) {
        Tamarind::test::TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        std::vector<std::string> env = {"PSX_PARITY_TRACE=1", "PSX_PARITY_WATCH=0x80010000,,0x80010004"};
        std::vector<std::string> args = {"--headless", "--exit-at-frame", "2", "--disc", hello.cue.string()};
        if (server) {
            env.push_back("PSX_DEBUG_SERVER=1");
            args.insert(args.end(), {"--debug-port", std::to_string(Tamarind::platform::tcp_free_loopback_port())});
        }
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(dir.path(), args, env);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const size_t p = r.out.find(parity);
        ASSERT_NE(p, std::string::npos) << (server ? "with" : "without") << " the server\n" << r.out;
        EXPECT_EQ(r.out.find(parity, p + 1), std::string::npos) << "said once\n" << r.out;
        const size_t d = r.out.find(device);
        ASSERT_NE(d, std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(device, d + 1), std::string::npos) << "said once\n" << r.out;
        EXPECT_LT(p, d) << "the parity trace first\n" << r.out;
        EXPECT_LT(r.out.find("tamarind runtime: executing from PC="), p) << "once the context exists\n" << r.out;
    }
}

// Through the program: a disc the native boot cannot lay out ends the start
// with the boot's own reason and status 1 before any guest code runs; a
// disc it can lay out reaches the entry line.
TEST(NativeBootStart, ADiscTheKernelCannotHoldEndsTheStartWithItsReason) {
    struct Case {
        const char* name;
        std::string event;
        uint32_t load;
        const char* said;
    };
    const Case cases[] = {
        {"five events fit", "5", 0x80010000u, "tamarind: native kernel boot entry=0x"},
        {"four events", "4", 0x80010000u,
         "tamarind: native kernel startup: SYSTEM.CNF kernel tables do not fit in native kernel RAM"},
        {"text in the kernel area", "10", 0x80008000u,
         "tamarind: native kernel startup: disc executable or initial stack lies outside contiguous game RAM"},
    };
    const Tamarind::test::NativeBootDisc& hello = Tamarind::test::native_boot_disc("hello");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tamarind::test::TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        Tamarind::test::GuestProgram program = hello.program;
        program.entry = program.entry - hello.program.load + c.load;
        program.load = c.load;
        const std::vector<uint8_t> exe = Tamarind::test::make_psx_exe(program);
        const std::string cnf = Tamarind::test::system_cnf("TEST_000.01", "4", c.event);
        const std::filesystem::path cue = Tamarind::test::make_boot_disc(
            dir / "disc", {{"SYSTEM.CNF", std::vector<uint8_t>(cnf.begin(), cnf.end())}, {"TEST_000.01", exe}});
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
            dir.path(), {"--headless", "--exit-at-frame", "2", "--disc", cue.string()});
        const std::string said = r.out + r.err;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        const bool refused = std::string(c.said).find("startup:") != std::string::npos;
        EXPECT_EQ(r.status, refused ? 1 : 0) << said;
        if (refused) {
            EXPECT_EQ(said.find("native kernel boot entry"), std::string::npos) << "no guest run\n" << said;
            EXPECT_EQ(said.find("tamarind runtime: executing from PC="), std::string::npos) << said;
        }
    }
}

}  // namespace
