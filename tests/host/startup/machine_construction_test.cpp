// Steps of the start that the test discs cannot reach from outside: a netplay
// title profile that refuses the renderer and the dual raster of a match
// (no mod of this build registers a profile, and a match never reaches the
// guest without a qualified host catalog), the gamepad number the launcher
// gave each player, the mounted-disc answers mods get with a disc set, and
// game.toml's launcher offers and mod switches.
#include "config/game_toml_fixture.h"
#include "host/input/input_players.h"
#include "host/launcher/launcher_host.h"
#include "host/media/disc_roster.h"
#include "host/startup/machine_construction.h"
#include "host/startup/start_flags.h"
#include "host/video/host_osd.h"
#include "config/user_settings.h"
#include "host/startup/start_steps.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "mods/mod_disc_view.h"
#include "mods/mod_launcher_provider.h"
#include "mods/mod_runtime_state.h"
#include "host/frame/frame_turbo.h"
#include "config/runtime_settings.h"
#include "launcher/model/c_api.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/core/switches.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/dispatch/idle_skip.h"
#include "host/frame/host_frame.h"
#include "host/input/pad_input.h"
#include "runtime/validity/kernel_bless.h"
#include "state/netplay_title_profile.h"
#include "support/netplay_profile.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class RendererChoice : public ::testing::Test {
protected:
    void TearDown() override {
        psx_mod_netplay_reset_for_test();
        gl_renderer_set_cpu_auth_dual(0);
        s_netplay_gl_present = 0;
        s_netplay_sim_native_scale = 0;
        g_video_renderer = 1;
        gr_set_backend(0);
    }
    // A match of a title whose profile shares retained textures, on the
    // renderer asked for.
    static StartState match_on(int renderer) {
        PSXModNetplayProfile& p = Tamarind::test::test_netplay_profile("t.banks");
        p.texture_banks = 1;
        EXPECT_EQ(psx_mod_register_netplay_profile(&p), 1);
        StartState st;
        st.netplay.enabled = 1;
        g_video_renderer = renderer;
        return st;
    }
};

TEST_F(RendererChoice, ATitleProfileRefusesARendererWithoutRetainedTextures) {
    StartState st = match_on(0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(choose_renderer(st), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: this title's netplay profile requires OpenGL retained textures; select the OpenGL "
              "renderer\n");
    // Offline the profile has no say.
    st.netplay.enabled = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(choose_renderer(st), -1);
    testing::internal::GetCapturedStdout();
}

// A match on OpenGL keeps the software rasteriser as the authority and
// presents through OpenGL; the next start, offline, switches that off.
TEST_F(RendererChoice, AMatchOnOpenGlSwitchesTheDualRasterOnAndOfflineOff) {
    StartState st = match_on(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(choose_renderer(st), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("tamarind: renderer backend requested: opengl (netplay dual-raster)\n"), std::string::npos)
        << out;
    EXPECT_EQ(gl_renderer_cpu_auth_dual(), 1);
    EXPECT_EQ(s_netplay_gl_present, 1);
    st.netplay.enabled = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(choose_renderer(st), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gl_renderer_cpu_auth_dual(), 0);
    EXPECT_EQ(s_netplay_gl_present, 0);
}

// A match on the software renderer simulates at native scale on the
// software backend; offline, a Vulkan request ends as OpenGL and the
// headless modes choose their backend and name it.
TEST_F(RendererChoice, EachRequestEndsOnItsBackendWithItsLine) {
    psx_mod_netplay_reset_for_test();
    const int headless = g_headless, headless_gl = g_headless_opengl;
    const struct {
        int netplay, renderer, headless, headless_gl;
        const char* line;
        int sim_native;
    } cases[] = {
        {1, 0, 0, 0, "tamarind: renderer backend requested: software (netplay sim)\n", 1},
        {0, 2, 0, 0, "tamarind: renderer backend requested: opengl\n", 0},
        {0, 1, 1, 0, "tamarind: renderer backend requested: software (headless)\n", 0},
        {0, 0, 1, 0, "tamarind: renderer backend requested: software\n", 0},
        {0, 0, 1, 1, "tamarind: renderer backend requested: opengl (hidden context)\n", 0},
        {0, 0, 0, 0, "tamarind: renderer backend requested: software\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        StartState st;
        st.netplay.enabled = c.netplay;
        g_video_renderer = c.renderer;
        g_headless = c.headless;
        g_headless_opengl = c.headless_gl;
        testing::internal::CaptureStdout();
        EXPECT_EQ(choose_renderer(st), -1);
        const std::string out = testing::internal::GetCapturedStdout();
        // The backend module logs its own line as well.
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_EQ(out.find("Vulkan renderer is not available") != std::string::npos, c.renderer == 2) << out;
        EXPECT_EQ(s_netplay_sim_native_scale, c.sim_native);
        EXPECT_EQ(s_netplay_gl_present, 0);
        EXPECT_EQ(gl_renderer_cpu_auth_dual(), 0);
    }
    g_headless = headless;
    g_headless_opengl = headless_gl;
}

// The disc the session starts on is measured against what the launcher
// recorded of the game's disc: a disc whose boot file names no serial takes
// the region of the game id (a PAL id gives the PAL power-on standard); a
// direct start records nothing, and such a disc has no region.
TEST(StartedDisc, ADiscWithoutASerialTakesTheRegionOfTheGameIdTheLauncherRecorded) {
    Tamarind::test::TempDir dir;
    const std::string cnf = Tamarind::test::system_cnf("HELLO.EXE");
    const Tamarind::test::NativeBootDisc& hello = Tamarind::test::native_boot_disc("hello", {"FOREVER"});
    const std::filesystem::path cue = Tamarind::test::make_boot_disc(
        dir.path(), {{"SYSTEM.CNF", std::vector<uint8_t>(cnf.begin(), cnf.end())}, {"HELLO.EXE", hello.exe}});
    const std::string serial = g_lnch_expected_serial;
    const uint32_t crc = g_lnch_expected_crc;
    const bool has_crc = g_lnch_has_crc;

    g_lnch_expected_serial = "SLES-00001";
    g_lnch_expected_crc = 0x12345678u;
    g_lnch_has_crc = true;
    TamarindV4::DiscIdentity id = started_disc_identity(cue);
    EXPECT_EQ(id.serial, "");
    EXPECT_TRUE(id.expected_serial_given);
    EXPECT_TRUE(id.crc_check);
    EXPECT_EQ(id.region, "PAL");

    g_lnch_expected_serial.clear();
    g_lnch_expected_crc = 0;
    g_lnch_has_crc = false;
    id = started_disc_identity(cue);
    EXPECT_FALSE(id.expected_serial_given);
    EXPECT_FALSE(id.crc_check);
    EXPECT_EQ(id.region, "");

    g_lnch_expected_serial = serial;
    g_lnch_expected_crc = crc;
    g_lnch_has_crc = has_crc;
}

// A change to another disc reaches the host: the session's disc becomes the
// new one, the player's settings remember it (the rest of the file kept), and
// the player is told; a settings file that does not read is left as it is.
TEST(DiscTrayHost, ANewDiscIsTheSessionsAndIsRemembered) {
    Tamarind::test::TempDir dir;
    host_osd_reset();
    host_osd_set_ticks_source([]() -> uint32_t { return 1000; });
    StartState st;
    st.settings_path = dir / "settings.toml";
    Tamarind::test::write_file(st.settings_path, "[video]\nrenderer = \"software\"\n");
    const std::filesystem::path two = dir / "Disc 2.cue";
    disc_tray_host_changed(&st, 2, two.string().c_str());
    EXPECT_EQ(st.disc_number, 2);
    EXPECT_EQ(st.disc, two);
    const TamarindV4::UserSettings s = TamarindV4::load_user_settings(st.settings_path);
    ASSERT_FALSE(s.load_failed);
    EXPECT_TRUE(s.has_disc_selected);
    EXPECT_EQ(s.disc_selected, 2);
    EXPECT_EQ(s.disc_path, std::filesystem::path("Disc 2.cue")) << "kept relative to the settings folder";
    EXPECT_TRUE(s.has_renderer);
    EXPECT_EQ(s.renderer, 0) << "the rest of the file is kept";
    EXPECT_STREQ(host_osd_notice(), "Disc 2 inserted");

    const std::string damaged = "[disc\nselected = \n";
    Tamarind::test::write_file(st.settings_path, damaged);
    testing::internal::CaptureStderr();
    disc_tray_host_changed(&st, 1, (dir / "Disc 1.cue").string().c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(st.disc_number, 1);
    EXPECT_EQ(Tamarind::test::read_file(st.settings_path), damaged);
    EXPECT_STREQ(host_osd_notice(), "Disc 1 inserted");
    host_osd_set_ticks_source(nullptr);
    host_osd_reset();
}

// Memory comes up with nothing known of the code of an earlier image (the
// construction resets both before memory_init, which sits below them), and a
// BIOS image memory cannot load ends the start with its line and status 1.
TEST(MemoryStartUp, ForgetsTheOldImagesCodeStateAndEndsOnAnUnloadableImage) {
    Tamarind::test::TempDir dir;
    psx_runtime_reset_all();
    dirty_ram_mark_executable_range(0x20000, 0x1000);
    kbless_enabled = 1;
    // The page's own mark, whatever the text-image bounds say of it.
    const auto marked = [] { return (dirty_ram_bitmap[0x20000 >> 17] >> ((0x20000 >> 12) & 31u)) & 1u; };
    ASSERT_EQ(marked(), 1u);
    StartState st;
    st.bios = dir / "absent.bin";
    testing::internal::CaptureStderr();
    const int rc = construct_machine(st);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("FATAL: cannot open BIOS file: " + st.bios.string() + "\n"), std::string::npos) << err;
    EXPECT_EQ(marked(), 0u);
    EXPECT_EQ(psx_kernel_bless_state(), -1);
    psx_runtime_reset_all();
}

// The launcher's gamepad number (1-based, 0 any) pins that controller.
TEST(PlayerInputs, TheLaunchersGamepadNumberPinsTheController) {
    StartState st;
    st.pad_device[0] = "gamepad";
    st.pad_device[1] = "gamepad";
    st.pad_number[0] = 2;
    st.pad_number[1] = 0;
    st.pad_deadzone[0] = 5000;
    player_inputs(st);
    EXPECT_EQ(g_players[0].device, kDeviceGamepad);
    EXPECT_EQ(g_players[0].pinned_instance, 1u);
    EXPECT_EQ(g_players[1].pinned_instance, kNoInstance);
    EXPECT_EQ(g_players[0].deadzone, 5000);
    input_players_reset();
}

// With a disc set, a mod asking which disc is in the drive, or reading a
// file of it, gets the drive's disc, also after a change of disc.
TEST(MountedDisc, ModsReadTheDiscInTheDrive) {
    Tamarind::test::TempDir dir;
    const std::filesystem::path one = Tamarind::test::make_serial_disc(dir / "one", "SLUS_999.01");
    const std::filesystem::path two = Tamarind::test::make_serial_disc(dir / "two", "SLUS_999.02");
    const std::string paths[2] = {one.string(), two.string()};
    const char* roster[2] = {paths[0].c_str(), paths[1].c_str()};
    cdrom_init(paths[1].c_str());
    cdrom_disc_roster_set(roster, 2, 2);
    install_mounted_disc_resolvers();
    EXPECT_EQ(psx_mod_mounted_disc(), 2);
    uint32_t size = 0;
    ASSERT_EQ(psx_mod_read_disc_file("SYSTEM.CNF", nullptr, 0, &size), 1);
    std::string text(size, '\0');
    ASSERT_EQ(psx_mod_read_disc_file("SYSTEM.CNF", text.data(), size, &size), 1);
    EXPECT_NE(text.find("SLUS_999.02"), std::string::npos) << text;
    mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
    cdrom_disc_roster_set(nullptr, 0, 0);
    cdrom_init(nullptr);
}

// game.toml's screen-XY fold chains reach the widescreen layer at start: a
// fold word at its place is known by its vertex register while the chain's
// other words and its branch stand as written.
uint32_t s_fold_words[16];
uint32_t fold_reader(uint32_t address) { return s_fold_words[(address & 0x3Fu) / 4]; }

TEST(GameConfigHandoff, TheScreenXyFoldChainsReachTheWidescreenLayer) {
    Tamarind::test::GameTomlProject project;
    const TamarindV4::GameConfig c = project.load(Tamarind::test::minimal_game(
        "", "",
        "[widescreen]\n[widescreen.cull]\n"
        "[[widescreen.cull.sxy]]\nkind = \"quad\"\nvertex_regs = [4, 5, 6, 9]\n"
        "fold_addresses = [\"0x80020000\", \"0x80020008\", \"0x80020010\", \"0x80020014\"]\n"
        "fold_expected = [\"0x00874024\", \"0x00A84024\", \"0x00C84024\", \"0x01284024\"]\n"
        "consumer_address = \"0x8002001C\"\nconsumer_expected = \"0x15000005\"\n"));
    ASSERT_EQ(c.sxy_sites.size(), 1u);
    const uint32_t words[] = {0x00874024u, 0, 0x00A84024u, 0, 0x00C84024u, 0x01284024u, 0, 0x15000005u};
    for (size_t i = 0; i < 8; ++i) s_fold_words[i] = words[i];
    GameConfigHandoff h;
    testing::internal::CaptureStdout();
    game_config_handoff(c, h);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_psx_ws_sxy_cull_n, 1u);
    EXPECT_EQ(psx_ws_sxy_cull_vertex_reg(0x00020014u, 0x01284024u, fold_reader), 9u) << "any segment of the site";
    EXPECT_EQ(psx_ws_sxy_cull_vertex_reg(0x80020000u, 0x00874024u, fold_reader), 4u);
    s_fold_words[7] = 0x11000005u;  // the branch is no longer the one the entry names
    EXPECT_EQ(psx_ws_sxy_cull_vertex_reg(0x80020014u, 0x01284024u, fold_reader), 0u);
    gpu_ws_sites_reset();
}

// game.toml's launcher offers, quick controls, the hidden mod features and
// the switches the start keeps for later steps.
TEST(GameConfigHandoff, LauncherOffersAndModSwitchesReachTheirOwners) {
    Tamarind::test::GameTomlProject project;
    const TamarindV4::GameConfig c = project.load(Tamarind::test::minimal_game(
        "", "",
        "[video]\noffer_render_pipeline = false\noffer_frame_interpolation = true\npgxp_mod_only = true\n"
        "[launcher]\nquick_controls = true\n[runtime]\nhide_hidden_mod_features = true\nfast_loading_optout = true\n"));
    GameConfigHandoff h;
    g_offer_render_pipeline = 1;
    g_offer_frame_interpolation = 0;
    g_launcher_quick_controls = 0;
    testing::internal::CaptureStdout();
    game_config_handoff(c, h);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_offer_render_pipeline, 0);
    EXPECT_EQ(g_offer_frame_interpolation, 1);
    EXPECT_EQ(g_launcher_quick_controls, 1);
    EXPECT_EQ(TamarindV4::mod_runtime_launcher_provider()->hide_hidden_features, 1u);
    EXPECT_EQ(g_runtime_settings.video_pgxp_mod_only, 1);
    EXPECT_EQ(g_fast_loading_optout, 1);
    TamarindV4::mod_runtime_set_hide_hidden_features(false);
    g_runtime_settings.video_pgxp_mod_only = 0;
    g_fast_loading_optout = 0;
}

// game.toml's [video] fov_scale is read as the hand-off sets the projection
// scale: a value out of range leaves the default.
TEST(GameConfigHandoff, TheFieldOfViewScaleIsReadFromGameToml) {
    const struct {
        const char* video;
        double scale;
    } cases[] = {{"fov_scale = 1.25\n", 1.25}, {"fov_scale = 9\n", 1.0}, {"", 1.0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.video);
        Tamarind::test::GameTomlProject project;
        const TamarindV4::GameConfig c =
            project.load(Tamarind::test::minimal_game("", "", std::string("[video]\n") + k.video));
        GameConfigHandoff h;
        g_runtime_settings.fov_scale = 3.0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        game_config_handoff(c, h);
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_runtime_settings.fov_scale, k.scale);
    }
    g_runtime_settings.fov_scale = 1.0;
}

// A split screen's view: the width sites, the renderer path (native-wide
// unless the projection one is asked for) and the guest state gate.
TEST(GameConfigHandoff, TheSplitScreenViewReachesTheWidescreenLayer) {
    struct Case {
        const char* renderer;
        int projection, native;
    };
    const Case cases[] = {{"projection", 1, 0}, {"native_wide", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        Tamarind::test::GameTomlProject project;
        const bool projection = c.projection != 0;
        const TamarindV4::GameConfig config = project.load(Tamarind::test::minimal_game(
            "", "",
            std::string("[netplay]\nlocal_viewport = \"vertical_split\"\nlocal_viewport_renderer = \"") + c.renderer +
                "\"\n" + (projection ? "local_viewport_width_sites = [\"0x80012340\"]\n" : "")));
        GameConfigHandoff h;
        testing::internal::CaptureStdout();
        game_config_handoff(config, h);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_netplay_local_viewport, 1);
        EXPECT_EQ(g_netplay_local_viewport_projection, c.projection);
        EXPECT_EQ(gpu_ws_local_viewport_native(), c.native);
        EXPECT_EQ(psx_ws_is_local_viewport_width_site(0x80012340u), c.projection);
    }
    gpu_ws_set_local_viewport_width_sites(nullptr, 0);
    gpu_ws_set_local_viewport_native_wide(0);
    g_netplay_local_viewport = g_netplay_local_viewport_projection = 0;
}

// The overlay region floor: the game's text end (0x80010000 + 0x1000 here),
// replaced by PSX_OVERLAY_REGION_FLOOR only when the whole value is one
// unsigned number with a bit from 16 to 28.
TEST(GameConfigHandoff, TheOverlayFloorVariableTakesOnlyAWholeNumber) {
    struct Case {
        const char* value;
        uint32_t floor;
    };
    const Case cases[] = {{nullptr, 0x11000u},     {"0x8000", 0x11000u},      {"0x80120000", 0x120000u},
                          {"1179648", 0x120000u},  {"04400000", 0x120000u},   {"0x120000 ", 0x11000u},
                          {"0x12000O", 0x11000u},  {"-0x120000", 0x11000u},   {"", 0x11000u}};
    Tamarind::test::GameTomlProject project;
    const TamarindV4::GameConfig config = project.load(Tamarind::test::minimal_game());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        psx_switch_set(PSX_SW_OVERLAY_REGION_FLOOR, c.value);
        g_overlay_region_floor = 0x98000u;
        GameConfigHandoff h;
        testing::internal::CaptureStdout();
        game_config_handoff(config, h);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_overlay_region_floor, c.floor);
        char line[96];
        std::snprintf(line, sizeof line, "tamarind: overlay_region_floor = 0x%05X (game text end), text_image_lo = 0x%05X\n",
                      c.floor, g_text_image_lo);
        EXPECT_NE(out.find(line), std::string::npos) << out;
    }
    psx_switch_set(PSX_SW_OVERLAY_REGION_FLOOR, nullptr);
    g_overlay_region_floor = 0x98000u;
    g_text_image_lo = 0x10000u;
}

// What game.toml's values become once handed on: a multitap switched off
// keeps four players to two pads, "auto" resolution is dynamic, frame
// generation stays off, the title's direct shortcut is a pad code, and the
// start-up switches take only the values they accept.
TEST(GameConfigHandoff, TheTitlesValuesAndTheSwitchesReachTheRuntime) {
    Tamarind::test::GameTomlProject project;
    const TamarindV4::GameConfig c = project.load(Tamarind::test::minimal_game(
        "players = 4", "",
        "[runtime]\nidle_skip = true\n[timing]\nguest_cycle_scale = 2\n"
        "[video]\ninternal_resolution = \"auto\"\ndynamic_resolution = false\nframe_generation = true\n"
        "[controller]\nmultitap = false\ndirect_shortcut = \"fast_forward\"\ndirect_shortcut_button = \"back\"\n"));
    struct Case {
        const char* idle_skip;
        const char* scale;
        int idle_on;
        uint32_t scale_out;
    };
    const Case cases[] = {{nullptr, nullptr, 1, 2u}, {"yes", "0", 0, 2u}, {"1x", "x", 1, 2u}, {"0", "3", 0, 3u}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.idle_skip ? k.idle_skip : "-") + " / " + (k.scale ? k.scale : "-"));
        psx_switch_set(PSX_SW_IDLE_SKIP, k.idle_skip);
        psx_switch_set(PSX_SW_GUEST_CYCLE_SCALE, k.scale);
        g_frame_generation = 1;
        GameConfigHandoff h;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        game_config_handoff(c, h);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_offline_pad_count, 2);
        EXPECT_TRUE(g_runtime_settings.video_dynres);
        EXPECT_EQ(g_frame_generation, 0);
        EXPECT_EQ(g_hotkey_pad_fast_forward, 1000 + 16);
        EXPECT_EQ(g_idle_skip_enabled, k.idle_on);
        EXPECT_EQ(psx_guest_cycle_scale_config(), k.scale_out);
    }
    psx_switch_set(PSX_SW_IDLE_SKIP, nullptr);
    psx_switch_set(PSX_SW_GUEST_CYCLE_SCALE, nullptr);
    psx_idle_skip_configure(0, 0);
    psx_guest_cycle_scale_set(1);
    g_offline_pad_count = 1;
    g_runtime_settings.video_dynres = false;
    g_hotkey_pad_fast_forward = 0;
    g_title_direct_shortcut = -1;
    g_title_direct_button = 0;
    g_overlay_region_floor = 0x98000u;
    g_text_image_lo = 0x10000u;
}

}  // namespace
