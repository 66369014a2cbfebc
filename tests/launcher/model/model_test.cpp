#include "launcher/model/model.h"
#include "launcher/model/setting_ops.h"
#include "launcher/model/setup_files.h"
#include "launcher/model/system_profiles.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

// A PlayStation host record as this build fills it, with every option
// offered that the normalisations below read.
RecompLauncherCGameInfo psx_host() {
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.platform_name = "PLAYSTATION";
    g.platform_key = "psx";
    g.media_noun = "Disc";
    g.player_count = 2;
    g.rewind_offered = 1;
    g.deadzone_offered = 1;
    g.window_sizes_offered = 1;
    g.vsync_offered = 1;
    g.frame_interpolation_offered = 1;
    g.fast_forward_min = 10;
    g.fast_forward_max = 50;
    g.fast_forward_fixed = 10;
    return g;
}

struct Model {
    std::unique_ptr<LauncherModel> m = std::make_unique<LauncherModel>();
    LauncherModel* operator->() { return m.get(); }
    LauncherModel* get() { return m.get(); }
};

Model init(const RecompLauncherCGameInfo* g, const RecompLauncherCSettings& s, const char* path = nullptr) {
    Model m;
    launcher_model_init(m.get(), &s, g, path);
    return m;
}

}  // namespace

// The stored values the model corrects at initialisation, each in the
// setting it belongs to.
TEST(LauncherModelInit, NormalisesStoredSettingsByTable) {
    struct Case {
        const char* what;
        std::function<void(RecompLauncherCGameInfo&, RecompLauncherCSettings&)> set;
        std::function<void(const LauncherModel&)> check;
    };
    const Case cases[] = {
        {"rewind interval 30 becomes 15", [](auto&, auto& s) { s.rewind_interval = 30; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.rewind_interval, 15); }},
        {"rewind interval 12 stays", [](auto&, auto& s) { s.rewind_interval = 12; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.rewind_interval, 12); }},
        {"rewind depth 75 becomes 50", [](auto&, auto& s) { s.rewind_depth = 75; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.rewind_depth, 50); }},
        {"players 0 gives 2", [](auto& g, auto&) { g.player_count = 0; },
         [](const LauncherModel& m) { EXPECT_EQ(m.player_count, 2); }},
        {"players 12 gives 8", [](auto& g, auto&) { g.player_count = 12; },
         [](const LauncherModel& m) { EXPECT_EQ(m.player_count, 8); }},
        {"players -3 gives 1", [](auto& g, auto&) { g.player_count = -3; },
         [](const LauncherModel& m) { EXPECT_EQ(m.player_count, 1); }},
        {"PlayStation 2 limits players to 2",
         [](auto& g, auto&) {
             g.platform_name = "playstation 2";
             g.player_count = 6;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.player_count, 2); }},
        {"dead zone 27 becomes 25 for players 1 and 2",
         [](auto&, auto& s) {
             s.deadzone[0] = 27;
             s.deadzone[1] = 3;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.deadzone[0], 25);
             EXPECT_EQ(m.settings.deadzone[1], 25);
         }},
        {"dead zone -3 becomes 0", [](auto&, auto& s) { s.deadzone[0] = -3; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.deadzone[0], 0); }},
        {"dead zone 80 becomes 50", [](auto&, auto& s) { s.deadzone[0] = 80; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.deadzone[1], 50); }},
        {"width 1024 becomes 960", [](auto&, auto& s) { s.window_size = 1024; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.window_size, 960); }},
        {"width 1600 stays", [](auto&, auto& s) { s.window_size = 1600; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.window_size, 1600); }},
        {"width untouched when sizes are not offered",
         [](auto& g, auto& s) {
             g.window_sizes_offered = 0;
             s.window_size = 1024;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.window_size, 1024); }},
        {"60 Hz allows only the display refresh", [](auto& g, auto& s) {
             g.display_refresh_hz = 60;
             s.interpolation_rate = 144;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.interpolation_rate, 0); }},
        {"144 Hz keeps 144", [](auto& g, auto& s) {
             g.display_refresh_hz = 144;
             s.interpolation_rate = 144;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.interpolation_rate, 144); }},
        {"vsync 4 without variable refresh becomes 1", [](auto&, auto& s) { s.vsync = 4; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.vsync, 1); }},
        {"vsync 4 with variable refresh stays",
         [](auto& g, auto& s) {
             g.vrr_allowed = 1;
             s.vsync = 4;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.vsync, 4); }},
        {"fast forward below the minimum", [](auto&, auto& s) { s.fast_forward_speed = 3; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.fast_forward_speed, 10); }},
        {"fast forward above the maximum", [](auto&, auto& s) { s.fast_forward_speed = 90; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.fast_forward_speed, 50); }},
        {"a disabled card slot reads 0, an enabled one 1",
         [](auto&, auto& s) {
             s.memcard_enabled[0] = -1;
             s.memcard_enabled[1] = 5;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.memcard_enabled[0], 0);
             EXPECT_EQ(m.settings.memcard_enabled[1], 1);
         }},
        {"a netplay match from an earlier run is cleared",
         [](auto&, auto& s) {
             s.netplay_launch.active = 1;
             s.netplay_launch.session = 77;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.netplay_launch.active, 0u);
             EXPECT_EQ(m.settings.netplay_launch.session, 0u);
         }},
        {"record replay off when not offered", [](auto&, auto& s) { s.record_replay = 1; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.record_replay, 0); }},
        {"a locked controller type is every player's",
         [](auto& g, auto& s) {
             g.controller_types_offered = 1;
             g.locked_controller_type = 7;
             s.controller_type[3] = 1;
         },
         [](const LauncherModel& m) {
             for (int t : m.settings.controller_type) EXPECT_EQ(t, 2);
         }},
        {"a changeable type outside the profile's table is repaired",
         [](auto& g, auto& s) {
             g.controller_types_offered = 1;
             g.controller_types_changeable = 1;
             g.negcon_allowed = 1;
             s.controller_type[0] = 2;
             s.controller_type[1] = 3;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.controller_type[0], 1);
             EXPECT_EQ(m.settings.controller_type[1], 3) << "negCon is allowed on the PlayStation";
         }},
        {"an aspect the mask lacks becomes 16:9",
         [](auto& g, auto& s) {
             g.aspect_mask = 2;
             s.display_aspect = 2;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.display_aspect, 1); }},
        {"4:3 stays while the mask offers only 16:9: 4:3 is always offered",
         [](auto& g, auto& s) {
             g.aspect_mask = 2;
             s.display_aspect = 0;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.display_aspect, 0); }},
        {"4:3 stored while the mask offers only 21:9 becomes 4:3",
         [](auto& g, auto& s) {
             g.aspect_mask = 4;
             s.display_aspect = 0;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.display_aspect, 0); }},
        {"a mouse sensitivity of 0 resets the mouse group",
         [](auto& g, auto& s) {
             g.mouse_pairing_offered = 1;
             s.mouse_sensitivity = 0.0f;
             s.input_source[0] = 2;
             s.mouse_pairing = 0;
             s.mouse_invert_x = 1;
             s.mouse_invert_y = 0;
             s.mouse_buttons[0] = s.mouse_buttons[1] = s.mouse_buttons[2] = 5;
         },
         [](const LauncherModel& m) {
             const RecompLauncherCSettings& s = m.settings;
             EXPECT_EQ(s.input_source[0], 1);
             EXPECT_EQ(s.mouse_pairing, 1);
             EXPECT_FLOAT_EQ(s.mouse_sensitivity, 0.06f);
             EXPECT_EQ(s.mouse_invert_x, 0);
             EXPECT_EQ(s.mouse_invert_y, 1);
             EXPECT_EQ(s.mouse_buttons[0], 0);
             EXPECT_EQ(s.mouse_buttons[1], 2);
             EXPECT_EQ(s.mouse_buttons[2], -1);
         }},
        {"a mouse sensitivity of 0.9 becomes 0.5",
         [](auto& g, auto& s) {
             g.mouse_pairing_offered = 1;
             s.mouse_sensitivity = 0.9f;
         },
         [](const LauncherModel& m) { EXPECT_FLOAT_EQ(m.settings.mouse_sensitivity, 0.5f); }},
        {"a gyro sensitivity of 0 gives 1",
         [](auto& g, auto& s) {
             g.gyro_offered = 1;
             s.gyro_sensitivity = 0.0f;
         },
         [](const LauncherModel& m) { EXPECT_FLOAT_EQ(m.settings.gyro_sensitivity, 1.0f); }},
        {"a gyro sensitivity of 9 becomes 4",
         [](auto& g, auto& s) {
             g.gyro_offered = 1;
             s.gyro_sensitivity = 9.0f;
         },
         [](const LauncherModel& m) { EXPECT_FLOAT_EQ(m.settings.gyro_sensitivity, 4.0f); }},
        {"movie filter 7 becomes 4",
         [](auto& g, auto& s) {
             g.movie_filter_offered = 1;
             s.movie_filter = 7;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.movie_filter, 4); }},
        {"movie filter 2 stays",
         [](auto& g, auto& s) {
             g.movie_filter_offered = 1;
             s.movie_filter = 2;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.movie_filter, 2); }},
        {"sharp fractional goes off while the linear filter is on",
         [](auto& g, auto& s) {
             g.sharp_fractional_offered = 1;
             s.linear_filter = 5;
             s.sharp_fractional = 3;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.linear_filter, 1);
             EXPECT_EQ(m.settings.sharp_fractional, 0);
         }},
        {"frame blend 7 reads 1, run-ahead 9 reads 4",
         [](auto& g, auto& s) {
             g.frame_blend_offered = 1;
             g.run_ahead_offered = 1;
             s.frame_blend = 7;
             s.run_ahead = 9;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.frame_blend, 1);
             EXPECT_EQ(m.settings.run_ahead, 4);
         }},
        {"run-ahead -2 reads 0",
         [](auto& g, auto& s) {
             g.run_ahead_offered = 1;
             s.run_ahead = -2;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.run_ahead, 0); }},
        {"supersampling 0 gives 1",
         [](auto& g, auto& s) {
             g.internal_resolution_offered = 1;
             s.supersampling = 0;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.supersampling, 1); }},
        {"supersampling 9 gives 4",
         [](auto& g, auto& s) {
             g.internal_resolution_offered = 1;
             s.supersampling = 9;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.supersampling, 4); }},
        {"Genesis widescreen cells: 0 gives 8",
         [](auto& g, auto& s) {
             g.platform_name = "SEGA GENESIS";
             s.widescreen_cells = 0;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.widescreen_cells, 8); }},
        {"Genesis widescreen cells: 40 gives 16",
         [](auto& g, auto& s) {
             g.platform_name = "SEGA GENESIS";
             s.widescreen_cells = 40;
         },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.widescreen_cells, 16); }},
        {"PlayStation widescreen cells are left alone",
         [](auto&, auto& s) { s.widescreen_cells = 40; },
         [](const LauncherModel& m) { EXPECT_EQ(m.settings.widescreen_cells, 40); }},
        {"a screen kind past the profile's kinds is the last",
         [](auto& g, auto& s) {
             g.screen_kinds_offered = 1;
             s.screen_kind = 99;
         },
         [](const LauncherModel& m) {
             EXPECT_EQ(m.settings.screen_kind, launcher_model_screen_kind_count(&m) - 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecompLauncherCGameInfo g = psx_host();
        RecompLauncherCSettings s{};
        s.rewind_depth = 100;
        s.rewind_interval = 4;
        s.fast_forward_speed = 20;
        s.vsync = 2;
        c.set(g, s);
        Model m = init(&g, s);
        c.check(*m.get());
    }
}

TEST(LauncherModelInit, WithoutRecordsGivesTheDefaults) {
    Model m;
    std::memset(m.get(), 0x5A, sizeof(LauncherModel));
    launcher_model_init(m.get(), nullptr, nullptr, nullptr);
    EXPECT_STREQ(m->title, "Unknown Game");
    EXPECT_STREQ(m->media_noun, "ROM");
    EXPECT_EQ(m->player_count, 2);
    EXPECT_EQ(m->direct_assist, -1);
    EXPECT_EQ(m->disc_selected, -1);
    // Without a host nothing bounds fast forward or names a refresh rate.
    EXPECT_EQ(m->fast_forward_min, 0);
    EXPECT_EQ(m->fast_forward_max, 0);
    EXPECT_EQ(m->fast_forward_fixed, 0);
    EXPECT_EQ(m->settings.fast_forward_speed, 0);
    EXPECT_EQ(m->refresh_class, 0);
    EXPECT_EQ(m->system_profile, &kSystemProfileSnes);
    EXPECT_FALSE(launcher_model_start_from_available(m.get()));
    EXPECT_EQ(m->settings.rewind_depth, 50);
    EXPECT_EQ(m->settings.rewind_interval, 15);
    EXPECT_EQ(m->view, 0);
    EXPECT_EQ(m->exit_request, 0);
}

// Under a locale of another codeset the launcher says, once a process, that
// paths with characters beyond ASCII may not open; under UTF-8 it says
// nothing. Each case runs in a fresh process: the note is the process's.
namespace {

int codeset_notes_after_two_starts(const char* locale) {
    setenv("LC_ALL", locale, 1);
    testing::internal::CaptureStderr();
    Model m;
    launcher_model_init(m.get(), nullptr, nullptr, nullptr);
    launcher_model_init(m.get(), nullptr, nullptr, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    std::fputs(err.c_str(), stderr);
    int notes = 0;
    for (size_t at = err.find("[launcher] process codeset"); at != std::string::npos;
         at = err.find("[launcher] process codeset", at + 1))
        ++notes;
    return notes;
}

}  // namespace

TEST(LauncherModelInitDeath, ALocaleOfAnotherCodesetIsNamedOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(codeset_notes_after_two_starts("C")), testing::ExitedWithCode(1),
                "\\[launcher\\] process codeset is ANSI_X3\\.4-1968, not UTF-8; paths with non-ASCII characters may "
                "not open\n");
    EXPECT_EXIT(std::_Exit(codeset_notes_after_two_starts("C.UTF-8")), testing::ExitedWithCode(0), "");
}

TEST(LauncherModelInit, ZeroRecordApartFromTheTitleOffersNothing) {
    RecompLauncherCGameInfo g{};
    g.title = "T";
    RecompLauncherCSettings s{};
    s.window_size = 1024;
    s.vsync = 9;
    s.rewind_interval = 4;
    Model m = init(&g, s);
    EXPECT_STREQ(m->title, "T");
    EXPECT_EQ(m->player_count, 2);
    EXPECT_STREQ(m->media_noun, "ROM");
    EXPECT_FALSE(m->setup_enabled);
    EXPECT_EQ(m->rebuild, nullptr);
    EXPECT_EQ(m->settings.window_size, 1024) << "not offered: kept as stored";
    EXPECT_EQ(m->settings.vsync, 9);
    EXPECT_EQ(m->system_profile, &kSystemProfileSnes);
}

int job_never_called(const char*, char*, size_t, char*, size_t, RecompLauncherCProgress, void*) {
    ADD_FAILURE() << "the rebuild must not be reachable";
    return 0;
}

// A host title with no text names no game, as a missing one does.
TEST(LauncherModelInit, AnEmptyTitleIsNoTitle) {
    const struct {
        const char* title;
        const char* shown;
    } cases[] = {{nullptr, "Unknown Game"}, {"", "Unknown Game"}, {"Ruckus", "Ruckus"}};
    for (const auto& c : cases) {
        RecompLauncherCGameInfo g = psx_host();
        g.title = c.title;
        Model m = init(&g, RecompLauncherCSettings{});
        EXPECT_STREQ(m->title, c.shown) << (c.title ? c.title : "(none)");
    }
}

TEST(LauncherModelInit, HostListsAndSetupActionsNeedTheirGates) {
    RecompLauncherCGameInfo g = psx_host();
    const char* const languages[] = {"English", "Français"};
    g.languages = languages;
    g.language_count = 0;  // a pointer without a count is no list
    g.display_layout_count = 3;  // and a count without a pointer neither
    g.rebuild = job_never_called;
    RecompLauncherCSettings s{};
    s.language = 1;
    Model m = init(&g, s);
    EXPECT_EQ(m->languages, nullptr);
    EXPECT_EQ(m->language_count, 0);
    EXPECT_EQ(m->display_layout_count, 0);
    EXPECT_EQ(m->rebuild, nullptr) << "setup not enabled";
    g.setup_enabled = 1;
    g.language_count = 2;
    Model with = init(&g, s);
    EXPECT_EQ(with->rebuild, job_never_called);
    EXPECT_EQ(with->language_count, 2);
    EXPECT_EQ(with->settings.language, 1);
}

TEST(LauncherModelInit, DiscRosterCountsLeadingDiscsWithPaths) {
    RecompLauncherCGameInfo g = psx_host();
    const RecompLauncherCDisc discs[] = {{0, nullptr, "/d/one.cue"}, {2, "Second", ""}, {3, nullptr, "/d/three.cue"}};
    g.discs = discs;
    g.disc_count = 3;
    RecompLauncherCSettings s{};
    s.remembered_disc = 5;
    Model m = init(&g, s);
    EXPECT_EQ(launcher_model_disc_count(m.get()), 1);
    EXPECT_EQ(launcher_model_disc_selected(m.get()), 0) << "remembered disc 5 clamped into the roster";
}

TEST(LauncherModelInit, UserFolderFromTheConfigurationPath) {
    RecompLauncherCGameInfo g = psx_host();
    RecompLauncherCSettings s{};
    g.config_path = "C:\\games\\ruckus/sub\\config.ini";
    EXPECT_STREQ(init(&g, s)->user_dir, "C:\\games\\ruckus/sub\\");
    TempDir dir;
    ScopedCwd cwd(dir.path());
    g.config_path = "config.ini";
    const std::string here = std::filesystem::current_path().string() + "/";
    EXPECT_EQ(std::string(init(&g, s)->user_dir), here);
    g.config_path = nullptr;
    EXPECT_STREQ(init(&g, s)->user_dir, "");
}

TEST(LauncherModelInit, ContentFallsBackToTheRememberedPath) {
    TempDir dir;
    // The remembered-path files are looked for beside the program.
    launcher_setup_files_set_program_folder(dir.path().string().c_str());
    RecompLauncherCGameInfo g = psx_host();
    const std::string disc = (dir / "ruckus.cue").string();
    const std::string first = (dir / "first.cue").string();
    write_file(disc, "x");
    write_file(first, "x");
    write_file(dir / "disc.cfg", disc + "\r\n");
    RecompLauncherCSettings s{};
    // A path the host names that is gone stays named (the page says it is
    // gone): a remembered older one does not take its place unseen.
    EXPECT_STREQ(launcher_model_rom_path(init(&g, s, "/no/such/disc.cue").get()), "/no/such/disc.cue");
    EXPECT_EQ(launcher_model_rom_path(init(&g, s, "").get()), disc);
    write_file(dir / "rom.cfg", first + "\n");
    EXPECT_EQ(launcher_model_rom_path(init(&g, s, nullptr).get()), first) << "rom.cfg comes first";
    // A remembered path whose file is gone is passed over.
    write_file(dir / "rom.cfg", "/no/such/remembered.cue\n");
    EXPECT_EQ(launcher_model_rom_path(init(&g, s, nullptr).get()), disc);
    write_file(dir / "disc.cfg", "/no/such/remembered.cue\n");
    EXPECT_STREQ(launcher_model_rom_path(init(&g, s, nullptr).get()), "");
    const std::string real = (dir / "real.cue").string();
    write_file(real, "x");
    EXPECT_EQ(launcher_model_rom_path(init(&g, s, real.c_str()).get()), real) << "a path that opens wins";
    g.content_locked = 1;
    EXPECT_STREQ(launcher_model_rom_path(init(&g, s, "/no/such/disc.cue").get()), "/no/such/disc.cue");
    launcher_setup_files_set_program_folder(nullptr);
}

TEST(LauncherModelInit, AssistDefaultsFillEmptyBindings) {
    RecompLauncherCGameInfo g = psx_host();
    int32_t keys[16] = {4, 5, 6, 7};
    int32_t pads[16] = {1272, 2040, 1528, 9};
    g.assist_key_defaults = keys;
    g.assist_pad_defaults = pads;
    g.assist_count = 4;
    g.direct_assist = 2;
    RecompLauncherCSettings s{};
    s.assist_keys[1] = 99;
    s.assist_pads[5] = 11;
    Model m = init(&g, s);
    EXPECT_EQ(m->settings.assist_keys[0], 4);
    EXPECT_EQ(m->settings.assist_keys[1], 99) << "a stored binding stays";
    EXPECT_EQ(m->settings.assist_pads[3], 9);
    EXPECT_EQ(m->settings.assist_pads[5], 11) << "past the count: untouched";
    EXPECT_EQ(m->assist_pad_defaults[2], 1528);
    EXPECT_EQ(m->direct_assist, 1);
    g.direct_assist = 5;
    EXPECT_EQ(init(&g, s)->direct_assist, -1) << "past the count";
}

// The commit writes back exactly the working record: every byte the pages
// changed and every byte the host gave that no normalisation touched.
TEST(LauncherModelCommit, WritesBackExactlyTheWorkingSettings) {
    RecompLauncherCGameInfo g = psx_host();
    RecompLauncherCSettings s{};
    s.rewind_depth = 100;
    s.rewind_interval = 30;
    std::snprintf(s.bios_path, sizeof s.bios_path, "/bios/x.bin");
    std::snprintf(s.audio_device, sizeof s.audio_device, "Speakers");
    s.key_bindings[7][23] = 42;
    Model m = init(&g, s);
    m->settings.volume = 33;
    RecompLauncherCSettings out;
    std::memset(&out, 0x77, sizeof out);
    launcher_model_commit(m.get(), &out);
    EXPECT_EQ(std::memcmp(&out, &m->settings, sizeof out), 0);
    EXPECT_EQ(out.volume, 33);
    EXPECT_EQ(out.rewind_interval, 15);
    EXPECT_STREQ(out.bios_path, "/bios/x.bin");
    EXPECT_STREQ(out.audio_device, "Speakers");
    EXPECT_EQ(out.key_bindings[7][23], 42);
    launcher_model_commit(m.get(), nullptr);  // nothing to write into
    launcher_model_commit(nullptr, &out);
}

namespace {
const char* const kLanguages[] = {"English", "Deutsch", "Français"};
const char* const kLayouts[] = {"Single", "Split"};
const char* const kFilterNames[] = {"Nearest", "Bilinear", "xBR"};
const int32_t kFilterValues[] = {0, 3, 7};
const char* const kRegions[] = {"Europe", "America"};
}  // namespace

// The lists the host names bound the stored choices; the ROM patch texts and
// the patch switch start empty; the controller page's switch and the
// adaptive view read 0 or 1.
TEST(LauncherModelInit, HostListsBoundTheStoredChoices) {
    RecompLauncherCGameInfo g = psx_host();
    g.languages = kLanguages;
    g.language_count = 3;
    g.language_offered = 1;
    g.display_layouts = kLayouts;
    g.display_layout_count = 2;
    g.texture_filter_offered = 1;
    g.texture_filter_names = kFilterNames;
    g.texture_filter_values = kFilterValues;
    g.texture_filter_count = 3;
    g.adaptive_view_offered = 1;
    RecompLauncherCSettings s{};
    s.language = 7;
    s.display_layout = -4;
    s.texture_filter = 5;
    s.adaptive_view = 9;
    s.controller_page_switch = 6;
    s.rom_patch_enabled = 1;
    std::strcpy(s.rom_patch_source, "old.sfc");
    std::strcpy(s.rom_patch_sha1, "abc");
    std::strcpy(s.rom_patch_crc32, "1234");
    Model m = init(&g, s);
    EXPECT_EQ(m->settings.language, 2);
    EXPECT_EQ(m->settings.display_layout, 0);
    EXPECT_EQ(m->settings.texture_filter, 0) << "a value not in the list becomes the list's first";
    EXPECT_EQ(m->settings.adaptive_view, 1);
    EXPECT_EQ(m->settings.controller_page_switch, 1);
    EXPECT_EQ(m->settings.rom_patch_enabled, 0);
    EXPECT_STREQ(m->settings.rom_patch_source, "");
    EXPECT_STREQ(m->settings.rom_patch_sha1, "");
    EXPECT_STREQ(m->settings.rom_patch_crc32, "");
    s.texture_filter = 7;
    s.display_layout = 5;
    EXPECT_EQ(init(&g, s)->settings.texture_filter, 7) << "a listed value stays";
    EXPECT_EQ(init(&g, s)->settings.display_layout, 1);
    g.adaptive_view_offered = 0;
    EXPECT_EQ(init(&g, s)->settings.adaptive_view, 0) << "not offered: off";
    g.texture_filter_names = nullptr;
    s.texture_filter = 5;
    EXPECT_EQ(init(&g, s)->settings.texture_filter, 1) << "without a list: 0 or 1";
}

namespace {
const char* lobby_server(void*) { return "lobby.example:9000"; }
const char* default_player(void*) { return "Rin"; }
}  // namespace

// A netplay client's region index is bounded by its regions; an empty
// player name takes the client's, which also names the lobby; the lobby
// page starts from its fixed defaults.
TEST(LauncherModelInit, NetplayClientNameRegionsAndLobbyDefaults) {
    RecompLauncherCNetplayCallbacks client{};
    client.get_lobby_url = lobby_server;
    client.default_name = default_player;
    RecompLauncherCGameInfo g = psx_host();
    g.netplay_offered = 1;
    g.netplay = &client;
    g.netplay_regions = kRegions;
    g.netplay_region_count = 2;
    RecompLauncherCSettings s{};
    s.netplay_region = 2;
    Model m = init(&g, s);
    EXPECT_TRUE(m->netplay_client);
    EXPECT_EQ(m->netplay_region_count, 2);
    EXPECT_EQ(m->settings.netplay_region, 0) << "an index past the regions";
    EXPECT_STREQ(m->settings.player_name, "Rin");
    EXPECT_STREQ(m->np.lobby_url, "lobby.example:9000");
    EXPECT_STREQ(m->np.host_lobby_name, "Rin's Lobby");
    EXPECT_STREQ(m->np.preferred_port, "7777");
    EXPECT_STREQ(m->np.direct_port, "7777");
    EXPECT_STREQ(m->np.advertised_ip, "Detecting...");
    EXPECT_STREQ(m->np.direct_host, "127.0.0.1");
    EXPECT_EQ(m->np.selected_lobby, -1);
    EXPECT_EQ(m->np.input_delay, 6);
    EXPECT_EQ(m->np.input_prediction, 10);
    s.netplay_region = 1;
    std::strcpy(s.player_name, "Kai");
    Model kept = init(&g, s);
    EXPECT_EQ(kept->settings.netplay_region, 1);
    EXPECT_STREQ(kept->settings.player_name, "Kai") << "a stored name stays";
    EXPECT_STREQ(kept->np.host_lobby_name, "Kai's Lobby");
    g.netplay_offered = 0;
    Model none = init(&g, s);
    EXPECT_FALSE(none->netplay_client) << "not offered: no client, though the callbacks are copied";
    EXPECT_EQ(none->netplay, &client);
    EXPECT_EQ(none->settings.netplay_region, 0) << "no regions without a client";
}

// The display's refresh rate gives the class of interpolation rates that may
// be chosen, at every boundary; the fast-forward bounds and the fixed factor
// are corrected as the host gives them.
TEST(LauncherModelInit, RefreshClassesAndFastForwardBounds) {
    const std::pair<int, int> classes[] = {{-5, 6},  {0, 6},   {1, 1},   {89, 1},  {90, 2},  {119, 2},
                                           {120, 3}, {143, 3}, {144, 4}, {164, 4}, {165, 5}, {239, 5},
                                           {240, 6}, {359, 6}, {360, 7}, {100000, 7}};
    RecompLauncherCSettings s{};
    for (const auto& [hz, want] : classes) {
        RecompLauncherCGameInfo g = psx_host();
        g.display_refresh_hz = hz;
        EXPECT_EQ(init(&g, s)->refresh_class, want) << hz << " Hz";
    }
    const struct {
        int min, max, fixed;
        int want_min, want_max, want_fixed;
    } bounds[] = {
        {0, 50, 10, 2, 50, 10}, {5, 3, 0, 5, 5, 1}, {1, 1, 1000, 1, 1, 1000}, {10, 50, 1001, 10, 50, 1},
        {-3, -9, -1, 2, 2, 1},
    };
    for (const auto& b : bounds) {
        RecompLauncherCGameInfo g = psx_host();
        g.fast_forward_min = b.min;
        g.fast_forward_max = b.max;
        g.fast_forward_fixed = b.fixed;
        Model m = init(&g, s);
        EXPECT_EQ(m->fast_forward_min, b.want_min) << b.min << " " << b.max << " " << b.fixed;
        EXPECT_EQ(m->fast_forward_max, b.want_max) << b.min << " " << b.max << " " << b.fixed;
        EXPECT_EQ(m->fast_forward_fixed, b.want_fixed) << b.min << " " << b.max << " " << b.fixed;
    }
}

// The host's own remembered-content file is read before rom.cfg and
// disc.cfg; a lock on the disc selection takes only the host's path, even an
// empty one.
TEST(LauncherModelInit, TheHostsSidecarComesFirstAndALockTakesOnlyTheHostsPath) {
    TempDir dir;
    launcher_setup_files_set_program_folder(dir.path().string().c_str());
    const std::string own = (dir / "own.cue").string(), rom = (dir / "rom.cue").string(),
                      disc = (dir / "disc.cue").string();
    for (const std::string& p : {own, rom, disc}) write_file(p, "x");
    write_file(dir / "ruckus.cfg", own + "\n");
    write_file(dir / "rom.cfg", rom + "\n");
    write_file(dir / "disc.cfg", disc + "\n");
    RecompLauncherCGameInfo g = psx_host();
    RecompLauncherCSettings s{};
    g.content_sidecar_name = "ruckus.cfg";
    EXPECT_EQ(launcher_model_rom_path(init(&g, s, nullptr).get()), own);
    std::filesystem::remove(dir / "ruckus.cfg");
    EXPECT_EQ(launcher_model_rom_path(init(&g, s, nullptr).get()), rom) << "a missing sidecar passes to rom.cfg";
    g.content_sidecar_name = "disc.cfg";
    std::filesystem::remove(dir / "rom.cfg");
    EXPECT_EQ(launcher_model_rom_path(init(&g, s, nullptr).get()), disc);
    g.content_locked = 1;
    Model locked = init(&g, s, "");
    EXPECT_STREQ(launcher_model_rom_path(locked.get()), "") << "locked: nothing remembered is taken";
    EXPECT_FALSE(locked->rom_chosen);
    launcher_setup_files_set_program_folder(nullptr);
}

namespace {
int g_tools_ready = 1;
int g_update = 1;
int tools_ready() { return g_tools_ready; }
const char* repair_note() {
    static const std::string note(300, 'n');
    return note.c_str();
}
int update_available(char* installed, size_t installed_size, char* latest, size_t latest_size) {
    std::snprintf(installed, installed_size, "%s", "1.2");
    std::snprintf(latest, latest_size, "%s", std::string(100, '9').c_str());
    return g_update;
}
}  // namespace

// The build tools' step at the start: the host says whether the tools are
// ready, gives a note and the installed and latest versions; the step is
// passed only with ready tools and no update pending. Without the step its
// data stay empty.
TEST(LauncherModelInit, TheToolchainStepAtTheStart) {
    RecompLauncherCGameInfo g = psx_host();
    g.setup_enabled = 1;
    g.setup_has_toolchain = 1;
    g.toolchain_ready = tools_ready;
    g.toolchain_repair_note = repair_note;
    g.toolchain_update_available = update_available;
    RecompLauncherCSettings s{};
    g_tools_ready = 1;
    g_update = 1;
    Model m = init(&g, s);
    EXPECT_TRUE(m->tools_ready);
    EXPECT_EQ(std::string(m->toolchain_note), std::string(255, 'n'));
    EXPECT_STREQ(m->toolchain_installed, "1.2");
    EXPECT_EQ(std::string(m->toolchain_latest), std::string(63, '9'));
    EXPECT_TRUE(m->update_offered);
    EXPECT_EQ(m->toolchain_step_passed, 0) << "an update is pending";
    g_update = 0;
    EXPECT_EQ(init(&g, s)->toolchain_step_passed, 1);
    g_tools_ready = 0;
    EXPECT_EQ(init(&g, s)->toolchain_step_passed, 0) << "no tools";
    g.setup_has_toolchain = 0;
    g_tools_ready = 1;
    Model none = init(&g, s);
    EXPECT_FALSE(none->tools_ready);
    EXPECT_STREQ(none->toolchain_note, "");
    EXPECT_STREQ(none->toolchain_installed, "");
    EXPECT_FALSE(none->update_offered);
}

namespace {
const char* const kAspects[] = {"4:3", "16:9"};
}  // namespace

// With a host list of aspects, the stored aspect is clamped to the list.
TEST(LauncherModelInit, AnAspectListBoundsTheStoredAspect) {
    RecompLauncherCGameInfo g = psx_host();
    g.aspect_list = kAspects;
    g.aspect_count = 2;
    g.aspect_mask = 1;  // the list wins over a mask
    RecompLauncherCSettings s{};
    for (const auto& [stored, want] : {std::pair{5, 1}, std::pair{-3, 0}, std::pair{1, 1}}) {
        s.display_aspect = stored;
        EXPECT_EQ(init(&g, s)->settings.display_aspect, want) << stored;
    }
}
