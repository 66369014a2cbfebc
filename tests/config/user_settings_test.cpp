#include "config/user_settings.h"
#include "config/value_words.h"

#include "user_settings_fixture.h"

#include "platform/atomic_file.h"
#include "platform/process.h"
#include "support/temp_dir.h"

#include <toml.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;
using Tamarind::test::full_record;

UserSettings read_text(const TempDir& dir, const std::string& text) {
    write_file(dir / "settings.toml", text);
    return load_user_settings(dir / "settings.toml");
}

// ---------------------------------------------------------------- reader

TEST(UserSettingsReader, EmptyOrMissingGivesDefaults) {
    TempDir dir;
    const UserSettings d;
    EXPECT_EQ(load_user_settings(""), d);
    EXPECT_EQ(load_user_settings(dir / "absent.toml"), d);
    const UserSettings e = read_text(dir, "");
    EXPECT_EQ(e, d);
    EXPECT_FALSE(e.load_failed);
    EXPECT_EQ(e.pad_device[0], "keyboard");
    EXPECT_EQ(e.pad_device[4], "none");
    EXPECT_EQ(e.language, "en");
    EXPECT_EQ(e.timing_mode, "stock");
    EXPECT_EQ(e.volume, 100);
    EXPECT_EQ(e.window_width, 1280);
    EXPECT_EQ(e.rewind_pad, 1272);
    EXPECT_EQ(e.save_state_menu_pad, 2040);
    EXPECT_EQ(e.fast_forward_pad, 1528);
}

// One key's text and what the record holds after reading it.
struct KeyCase {
    const char* text;
    std::function<bool(const UserSettings&)> check;
};

TEST(UserSettingsReader, KeyRules) {
    const KeyCase cases[] = {
        {"[video]\nwindow_width = 320", [](auto& s) { return s.has_window_width && s.window_width == 320; }},
        {"[video]\nwindow_width = 319", [](auto& s) { return !s.has_window_width && s.window_width == 1280; }},
        {"[video]\nwindow_width = 7681", [](auto& s) { return !s.has_window_width; }},
        {"[video]\nwindow_width = \"800\"", [](auto& s) { return !s.has_window_width; }},
        {"[audio]\nvolume = 150", [](auto& s) { return s.has_volume && s.volume == 100; }},
        {"[audio]\nvolume = -5", [](auto& s) { return s.has_volume && s.volume == 0; }},
        {"[audio]\nvolume = 9223372036854775807", [](auto& s) { return s.has_volume && s.volume == 100; }},
        {"[disc]\nselected = 0", [](auto& s) { return s.has_disc_selected && s.disc_selected == 1; }},
        {"[disc]\nselected = 4294967298",
         [](auto& s) { return s.has_disc_selected && s.disc_selected == 2147483647; }},
        {"[disc]\nselected = 2147483648",
         [](auto& s) { return s.has_disc_selected && s.disc_selected == 2147483647; }},
        {"[video]\nfullscreen = true", [](auto& s) { return s.has_fullscreen && s.fullscreen == 1; }},
        {"[video]\nfullscreen = 7", [](auto& s) { return s.has_fullscreen && s.fullscreen == 0; }},
        {"[video]\nfullscreen = -1", [](auto& s) { return s.has_fullscreen && s.fullscreen == 0; }},
        {"[video]\nfullscreen = \"2\"", [](auto& s) { return !s.has_fullscreen; }},
        {"[video]\nvsync = \"VRR\"", [](auto& s) { return !s.has_vsync; }},
        {"[video]\nvsync = \"vrr\"", [](auto& s) { return s.has_vsync && s.vsync == 2; }},
        {"[video]\nvsync = \"vsync\"", [](auto& s) { return s.has_vsync && s.vsync == 1; }},
        {"[video]\nvsync = \"off\"", [](auto& s) { return s.has_vsync && s.vsync == 0; }},
        {"[video]\nvsync = \"adaptive\"", [](auto& s) { return s.has_vsync && s.vsync == -1; }},
        {"[video]\nframe_interpolation_fps = 60",
         [](auto& s) { return !s.has_frame_interpolation_fps && s.frame_interpolation_fps == 0; }},
        {"[video]\nframe_interpolation_fps = 0", [](auto& s) { return s.has_frame_interpolation_fps; }},
        {"[video]\nframe_interpolation_fps = 4294967386", [](auto& s) { return !s.has_frame_interpolation_fps; }},
        {"[video]\nframe_interpolation_fps = 120",
         [](auto& s) { return s.has_frame_interpolation_fps && s.frame_interpolation_fps == 120; }},
        {"[video]\nrenderer = \"vulkan\"", [](auto& s) { return s.has_renderer && s.renderer == 2; }},
        {"[video]\nrenderer = \"OpenGL\"", [](auto& s) { return !s.has_renderer; }},
        {"[video]\nfov_scale = 3", [](auto& s) { return s.has_fov_scale && s.fov_scale == 3.0; }},
        {"[video]\nfov_scale = 99.5", [](auto& s) { return s.has_fov_scale && s.fov_scale == 99.5; }},
        {"[video]\naspect_ratio = \"16:9\"",
         [](auto& s) { return s.has_aspect_ratio && s.aspect_width == 16 && s.aspect_height == 9; }},
        {"[video]\naspect_ratio = \"3:4\"", [](auto& s) { return !s.has_aspect_ratio && s.aspect_width == 4; }},
        {"[hotkeys]\nfast_forward_speed = 4.96",
         [](auto& s) { return s.has_fast_forward_speed && s.fast_forward_speed == 5.0; }},
        {"[hotkeys]\nfast_forward_speed = 1.25",
         [](auto& s) { return s.has_fast_forward_speed && s.fast_forward_speed == 1.3; }},
        {"[hotkeys]\nfast_forward_speed = 5.04", [](auto& s) { return !s.has_fast_forward_speed; }},
        {"[hotkeys]\nfast_forward_speed = 6", [](auto& s) { return !s.has_fast_forward_speed; }},
        {"[hotkeys]\nfast_forward_speed = nan", [](auto& s) { return !s.has_fast_forward_speed; }},
        {"[hotkeys]\nfast_forward_mode = \"toggle\"",
         [](auto& s) { return s.has_fast_forward_mode && s.fast_forward_toggle; }},
        {"[hotkeys]\nfast_forward_mode = \"Toggle\"", [](auto& s) { return !s.has_fast_forward_mode; }},
        {"[hotkeys]\nrewind_pad = 2098151", [](auto& s) { return s.has_rewind_pad && s.rewind_pad == 2098151; }},
        {"[hotkeys]\nrewind_pad = 2098152", [](auto& s) { return !s.has_rewind_pad; }},
        {"[hotkeys]\nrewind_pad = -1", [](auto& s) { return !s.has_rewind_pad; }},
        {"[launcher]\nplain_defaults = 4294967297",
         [](auto& s) { return s.has_plain_defaults && s.plain_defaults == 1; }},
        {"[netplay]\nplayer_name = \"\"", [](auto& s) { return !s.has_player_name; }},
        {"[bios]\npath = \"bios/x.bin\"", [](auto& s) { return s.has_bios_path && s.bios_path == "bios/x.bin"; }},
        {"[bios]\npath = \"\"", [](auto& s) { return !s.has_bios_path; }},
        {"[corvane_timing]\nmode = \"Permissive\"",
         [](auto& s) { return s.has_timing_mode && s.timing_mode == "permissive"; }},
        {"[corvane_timing]\nmode = \"hard\"", [](auto& s) { return !s.has_timing_mode; }},
        {"[corvane_timing]\nextra_early = 61", [](auto& s) { return !s.has_timing_extra_early; }},
        {"[corvane_timing]\nextra_late = 60", [](auto& s) { return s.has_timing_extra_late; }},
        {"[controller]\nmouse_sensitivity = 0.04", [](auto& s) { return !s.has_mouse_sensitivity; }},
        {"[controller]\nmouse_sensitivity = 10",
         [](auto& s) { return s.has_mouse_sensitivity && s.mouse_sensitivity == 10.0; }},
        {"[controller]\np1_analog = false\np1_mode = \"NegCon\"",
         [](auto& s) { return s.has_pad_mode[0] && s.pad_mode[0] == 3; }},
        {"[controller]\np2_analog = false", [](auto& s) { return s.has_pad_mode[1] && s.pad_mode[1] == 2; }},
        {"[controller]\np3_mode = \"wheel\"", [](auto& s) { return s.has_pad_mode[2] && s.pad_mode[2] == 1; }},
        {"[controller]\np1_device = \"\"", [](auto& s) { return !s.has_pad_device[0]; }},
        {"[controller]\np5_deadzone = 32768", [](auto& s) { return !s.has_pad_deadzone[4]; }},
        {"[controller]\np2_deadzone = 100\ndeadzone = 5000",
         [](auto& s) {
             return s.has_deadzone && s.pad_deadzone[1] == 100 && s.pad_deadzone[0] == 5000 &&
                    s.pad_deadzone[2] == 5000 && s.pad_deadzone[4] == 5000 && s.has_pad_deadzone[0] &&
                    s.has_pad_deadzone[4];
         }},
        {"settings_format = 1000", [](auto& s) { return s.settings_format == 0; }},
        {"settings_format = 7", [](auto& s) { return s.settings_format == 7; }},
        {"legacy_builtin_settings_migrated = true", [](auto& s) { return s.legacy_builtin_settings_migrated; }},
        // extra settings: converted to text by kind, kept only when valid
        {"[video]\nbloom = 1.5", [](auto& s) { return s.extra_settings.at("video.bloom") == "1.5"; }},
        {"[video]\nbloom = 3.0", [](auto& s) { return s.extra_settings.count("video.bloom") == 0; }},
        {"[video]\nbloom = \"1.5\"", [](auto& s) { return s.extra_settings.empty(); }},
        {"[video]\nsupersample = 0.6e1", [](auto& s) { return s.extra_settings.empty(); }},
        {"[video]\nscanline_strength = 0.6",
         [](auto& s) { return s.extra_settings.at("video.scanline_strength") == "0.59999999999999998"; }},
        {"[video]\nanisotropic_filtering = 8.0",
         [](auto& s) { return s.extra_settings.at("video.anisotropic_filtering") == "8"; }},
        {"[video]\ndynamic_resolution_min = 720",
         [](auto& s) { return s.extra_settings.at("video.dynamic_resolution_min") == "720"; }},
        {"[video]\ndynamic_resolution_min = \"1440P\"",
         [](auto& s) { return s.extra_settings.at("video.dynamic_resolution_min") == "1440P"; }},
        {"[video]\nscanlines = \"true\"", [](auto& s) { return s.extra_settings.empty(); }},
        {"[runtime]\nbios_hle_keep_intro = true",
         [](auto& s) { return s.extra_settings.at("runtime.bios_hle_keep_intro") == "true"; }},
        {"[audio]\nbuffer_ms = 64", [](auto& s) { return s.extra_settings.at("audio.buffer_ms") == "64"; }},
        {"[controller]\nanti_deadzone = 40000", [](auto& s) { return s.extra_settings.empty(); }},
    };
    TempDir dir;
    for (const KeyCase& c : cases) {
        const UserSettings s = read_text(dir, c.text);
        EXPECT_FALSE(s.load_failed) << c.text;
        EXPECT_TRUE(c.check(s)) << c.text;
    }
}

// Each player's four [controller] keys are named by one table each, player 1
// first; the reader fills only that player, and the writer writes the same
// names back.
TEST(UserSettingsReader, EachPlayersControllerKeysComeFromTheKeyTables) {
    TempDir dir;
    for (int p = 0; p < kUserPlayers; ++p) {
        const std::string dev(kDevKeys[p]), analog(kAnalogKeys[p]), mode(kModeKeys[p]), dz(kDzKeys[p]);
        EXPECT_EQ(dev, "p" + std::to_string(p + 1) + "_device");
        const UserSettings digital =
            read_text(dir, "[controller]\n" + dev + " = \"pad\"\n" + analog + " = false\n" + dz + " = " +
                               std::to_string(100 + p) + "\n");
        EXPECT_TRUE(digital.has_pad_device[p]) << dev;
        EXPECT_EQ(digital.pad_device[p], "pad") << dev;
        EXPECT_EQ(digital.pad_mode[p], kPadDigital) << analog;
        EXPECT_EQ(digital.pad_deadzone[p], 100 + p) << dz;
        for (int q = 0; q < kUserPlayers; ++q) {
            if (q != p) {
                EXPECT_FALSE(digital.has_pad_device[q] || digital.has_pad_mode[q] || digital.has_pad_deadzone[q]);
            }
        }
        // The mode key comes after the analog key and wins.
        const UserSettings negcon = read_text(dir, "[controller]\n" + analog + " = false\n" + mode + " = \"negcon\"\n");
        EXPECT_EQ(negcon.pad_mode[p], kPadNegcon) << mode;

        ASSERT_TRUE(save_user_settings(dir / "settings.toml", digital));
        const std::string written = read_file(dir / "settings.toml");
        EXPECT_NE(written.find("\n" + dev + " = \"pad\"\n"), std::string::npos) << written;
        EXPECT_NE(written.find("\n" + mode + " "), std::string::npos) << written;
        EXPECT_NE(written.find("\n" + dz + " = " + std::to_string(100 + p) + "\n"), std::string::npos) << written;
        const UserSettings back = load_user_settings(dir / "settings.toml");
        EXPECT_EQ(back.pad_device, digital.pad_device);
        EXPECT_EQ(back.pad_mode, digital.pad_mode);
        EXPECT_EQ(back.pad_deadzone, digital.pad_deadzone);
        EXPECT_EQ(back.has_pad_deadzone, digital.has_pad_deadzone);
    }
}

TEST(UserSettingsReader, BootLinesOfOldLaunchersAreDropped) {
    TempDir dir;
    for (const char* head : {"", "settings_format = 1\n"}) {
        const UserSettings s = read_text(dir, std::string(head) + "[video]\nfast_boot = true\nbios_hle = false\n");
        EXPECT_FALSE(s.has_fast_boot);
        EXPECT_FALSE(s.has_bios_hle);
        EXPECT_TRUE(s.legacy_boot_lines_ignored);
        // A save that changes nothing leaves them; the next one that changes
        // a value drops them and marks the file as the current format.
        const std::string old = read_file(dir / "settings.toml");
        ASSERT_TRUE(save_user_settings(dir / "settings.toml", s));
        EXPECT_EQ(read_file(dir / "settings.toml"), old);
        UserSettings louder = s;
        louder.has_volume = true, louder.volume = 40;
        ASSERT_TRUE(save_user_settings(dir / "settings.toml", louder));
        const std::string text = read_file(dir / "settings.toml");
        EXPECT_EQ(text.find("fast_boot"), std::string::npos) << text;
        EXPECT_EQ(text.find("bios_hle"), std::string::npos) << text;
        EXPECT_NE(text.find("settings_format = 2\n"), std::string::npos) << text;
        EXPECT_EQ(load_user_settings(dir / "settings.toml").volume, 40);
    }
    const UserSettings s = read_text(dir, "settings_format = 2\n[video]\nfast_boot = true\n");
    EXPECT_TRUE(s.has_fast_boot);
    EXPECT_TRUE(s.fast_boot);
    EXPECT_FALSE(s.legacy_boot_lines_ignored);
}

// Files the reader cannot use: defaults, the load-failed mark, nothing
// thrown, and the file itself left exactly as it was.
TEST(UserSettingsReader, BrokenFilesAreReportedNeverThrown) {
    const std::string good = "[video]\nrenderer = \"software\"\n[audio]\nvolume = 40\n";
    const std::string cases[] = {
        good.substr(0, good.size() - 9),         // truncated in a value
        good.substr(0, 12),                      // truncated in a string
        "[video\nrenderer = 1",                  // truncated header
        std::string("\x00\x01\xff\xfe garbage \x80", 14),
        "[audio]\nvolume = 1\n[audio]\nvolume = 2\n",  // duplicate table
        "a = " + std::string(100000, '[') + std::string(100000, ']') + "\n",
        "a = " + std::string(100000, '{'),
        "[netplay]\nplayer_name = \"\xff\xfe\"\n",  // not UTF-8
        "[netplay]\nplayer_name = 'Jos\xe9'\n",      // not UTF-8, single-quoted
        "x = \"\\uD800\"\n",
    };
    TempDir dir;
    write_file(dir / "card1.mcd", "cardbytes");
    for (const std::string& text : cases) {
        const UserSettings s = read_text(dir, text);
        UserSettings expect;
        expect.load_failed = true;
        EXPECT_EQ(s, expect) << "case: " << text.substr(0, 40);
        EXPECT_EQ(read_file(dir / "settings.toml"), text);
    }
    EXPECT_EQ(read_file(dir / "card1.mcd"), "cardbytes");

    fs::create_directory(dir / "folder.toml");
    EXPECT_TRUE(load_user_settings(dir / "folder.toml").load_failed);
}

// A table name holding something else is that table missing: its keys keep
// their defaults and every other table of the file still counts.
TEST(UserSettingsReader, ATableNameHoldingANonTableIgnoresOnlyThatTable) {
    struct Case {
        const char* text;
        void (*check)(const UserSettings&);
    };
    const Case cases[] = {
        {"video = 3\n[audio]\nvolume = 40\n",
         [](const UserSettings& s) {
             EXPECT_FALSE(s.has_renderer);
             EXPECT_TRUE(s.has_volume);
             EXPECT_EQ(s.volume, 40);
         }},
        {"runtime = \"x\"\n[video]\nrenderer = \"software\"\n",  // the extra settings' section
         [](const UserSettings& s) {
             EXPECT_TRUE(s.has_renderer);
             EXPECT_EQ(s.renderer, 0);
         }},
        {"controller = [1, 2]\n[netplay]\nplayer_name = \"Ann\"\n",
         [](const UserSettings& s) {
             EXPECT_FALSE(s.has_deadzone);
             EXPECT_EQ(s.player_name, "Ann");
         }},
        {"corvane_timing = { mode = \"easy\" }\naudio = 7\n",  // an inline table is a table
         [](const UserSettings& s) {
             EXPECT_TRUE(s.has_timing_mode);
             EXPECT_EQ(s.timing_mode, "easy");
             EXPECT_FALSE(s.has_volume);
         }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why = "stale";
        write_file(dir / "settings.toml", c.text);
        const UserSettings s = load_user_settings(dir / "settings.toml", &why);
        EXPECT_FALSE(s.load_failed);
        EXPECT_EQ(why, "");
        c.check(s);
        EXPECT_EQ(read_file(dir / "settings.toml"), c.text);
    }
}

// Text that is not UTF-8 is refused before the TOML library sees it (the
// library read past its buffer on a single-quoted string holding it); the
// reason names the line. A syntax error names its line too.
TEST(UserSettingsReader, ReasonForABrokenFileNamesTheLine) {
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    struct Case {
        std::string text;
        std::string why;
    };
    const Case cases[] = {
        {"[netplay]\nplayer_name = 'Jos\xe9'\n",
         "line 2: byte 0xE9 at column 19 is not UTF-8 (a TOML file must be UTF-8 text)"},
        {"[video]\n# \x80\n", "line 2: byte 0x80 at column 3 is not UTF-8 (a TOML file must be UTF-8 text)"},
        {"[video]\n\nrenderer = = 1\n", " 3 | renderer = = 1"},
    };
    for (const Case& c : cases) {
        write_file(path, c.text);
        std::string why = "stale";
        EXPECT_TRUE(load_user_settings(path, &why).load_failed) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(read_file(path), c.text);
    }
    write_file(path, "[netplay]\nplayer_name = 'Jos\xc3\xa9'\n");
    std::string why = "stale";
    const UserSettings good = load_user_settings(path, &why);
    EXPECT_FALSE(good.load_failed);
    EXPECT_EQ(good.player_name, "Jos\xc3\xa9");
    EXPECT_EQ(why, "");
}

TEST(UserSettingsReader, BrokenFileIsSetAsideBesideTheOthers) {
    TempDir dir;
    write_file(dir / "settings.toml", "[video\n");
    write_file(dir / "settings.toml.bad", "older");
    write_file(dir / "settings.toml.bad.2", "older still");
    write_file(dir / "card1.mcd", "cardbytes");
    ASSERT_TRUE(load_user_settings(dir / "settings.toml").load_failed);
    // Each broken file keeps its own copy: the earlier ones stay as they are.
    EXPECT_EQ(set_aside_broken_user_settings(dir / "settings.toml"), dir / "settings.toml.bad.3");
    EXPECT_EQ(read_file(dir / "settings.toml.bad.3"), "[video\n");
    EXPECT_EQ(read_file(dir / "settings.toml.bad"), "older");
    EXPECT_EQ(read_file(dir / "settings.toml.bad.2"), "older still");
    EXPECT_FALSE(fs::exists(dir / "settings.toml"));
    EXPECT_EQ(read_file(dir / "card1.mcd"), "cardbytes");
    // A fresh file follows at the next save.
    UserSettings s;
    s.has_volume = true;
    s.volume = 10;
    ASSERT_TRUE(save_user_settings(dir / "settings.toml", s));
    EXPECT_EQ(load_user_settings(dir / "settings.toml").volume, 10);
    EXPECT_TRUE(set_aside_broken_user_settings(dir / "nothing.toml").empty());

    // With every name taken the file stays where it is.
    write_file(dir / "full.toml", "[video\n");
    write_file(dir / "full.toml.bad", "1");
    for (int n = 2; n <= TamarindV4::kMaxBadCopies; ++n) write_file(dir / ("full.toml.bad." + std::to_string(n)), "n");
    EXPECT_TRUE(set_aside_broken_user_settings(dir / "full.toml").empty());
    EXPECT_EQ(read_file(dir / "full.toml"), "[video\n");
}

// ---------------------------------------------------------------- writer

TEST(UserSettingsWriter, NothingPresentWritesTheHeaderAndVideoOnly) {
    TempDir dir;
    ASSERT_TRUE(save_user_settings(dir / "settings.toml", UserSettings{}));
    EXPECT_EQ(read_file(dir / "settings.toml"),
              "# tamarind user settings - written by the launcher. Safe to hand-edit.\n"
              "# Overrides the bundled game.toml; the command line overrides this file.\n"
              "settings_format = 2\n\n[video]\n");
}

// The exact file full_record gives.
const char* const kFullText =
    "# tamarind user settings - written by the launcher. Safe to hand-edit.\n"
    "# Overrides the bundled game.toml; the command line overrides this file.\n"
    "settings_format = 2\n"
    "\n"
    "legacy_builtin_settings_migrated = true\n"
    "\n"
    "[video]\n"
    "renderer          = \"opengl\"\n"
    "window_width      = 1920\n"
    "fov_scale         = 1.25\n"
    "auto_skip_fmv     = false\n"
    "fast_boot         = true\n"
    "bios_hle          = false\n"
    "fullscreen        = 2\n"
    "low_latency_input = false\n"
    "render_thread = true\n"
    "present_thread = false\n"
    "frame_generation = true\n"
    "vsync             = \"adaptive\"\n"
    "frame_interpolation = false\n"
    "frame_interpolation_fps = 120\n"
    "aspect_ratio      = \"16:9\"\n"
    "adaptive_view     = true\n"
    "internal_resolution = \"1080p\"\n"
    "bloom = 1.5\n"
    "post_shader = \"fx/a \\\"b\\\".pfx\"\n"
    "dithering = \"fine\"\n"
    "scanline_strength = 0.5\n"
    "\n"
    "[runtime]\n"
    "bios_hle_keep_intro = true\n"
    "\n"
    "[audio]\n"
    "volume = 80\n"
    "buffer_ms = 64\n"
    "spu_hq = false\n"
    "\n"
    "[hotkeys]\n"
    "rewind_pad = 1272\n"
    "save_state_menu_pad = 2040\n"
    "fast_forward_speed = 2.5\n"
    "fast_forward_mode = \"toggle\"\n"
    "fast_forward_pad = 1528\n"
    "fast_forward_toggle_pad = 0\n"
    "\n"
    "[launcher]\n"
    "skip_launcher = true\n"
    "plain_defaults = 1\n"
    "\n"
    "[netplay]\n"
    "player_name = \"Bob \\\"The\\\" \\\\ Builder\\t\\u0001\\u007F \xc3\xa9\"\n"
    "lobby_url = \"https://lobby.example/x\"\n"
    "\n"
    "[bios]\n"
    "path = \"bios/scph-1001.bin\"\n"
    "\n"
    "[disc]\n"
    "path = \"/elsewhere/game.cue\"\n"
    "selected = 2\n"
    "\n"
    "[memcard]\n"
    "dir     = \"cards\"\n"
    "card1   = \"cards/a.mcd\"\n"
    "enable1 = true\n"
    "enable2 = false\n"
    "\n"
    "[controller]\n"
    "anti_deadzone = 1200\n"
    "p1_device = \"keyboard\"\n"
    "p1_mode   = \"analog\"\n"
    "p1_deadzone = 5000\n"
    "p2_device = \"pad:Xbox Controller\"\n"
    "p2_mode   = \"digital\"\n"
    "p2_deadzone = 100\n"
    "p3_deadzone = 5000\n"
    "p4_deadzone = 5000\n"
    "p5_mode   = \"negcon\"\n"
    "p5_deadzone = 5000\n"
    "multitap  = false\n"
    "multitap_analog = true\n"
    "mouse_sensitivity = 0.5\n"
    "mouse_capture = false\n"
    "jogcon_force_feedback = true\n"
    "deadzone  = 5000\n"
    "\n"
    "[localization]\n"
    "language = \"fr\"\n"
    "\n"
    "[corvane_timing]\n"
    "mode = \"medium\"\n"
    "extra_early = 3\n"
    "extra_late = 4\n";

TEST(UserSettingsWriter, FullLayoutByteForByte) {
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    ASSERT_TRUE(save_user_settings(path, full_record(dir.path())));
    EXPECT_EQ(read_file(path), kFullText);
}

TEST(UserSettingsWriter, ReadsBackEqual) {
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    const UserSettings s = full_record(dir.path());
    ASSERT_TRUE(save_user_settings(path, s));
    UserSettings expect = s;
    // Paths come back as the file stores them.
    expect.bios_path = "bios/scph-1001.bin";
    expect.memcard_dir = "cards";
    expect.card1 = "cards/a.mcd";
    EXPECT_EQ(load_user_settings(path), expect);
}

// Values that the writer normalises; each reads back as written.
TEST(UserSettingsWriter, NormalisedValues) {
    struct Case {
        std::function<void(UserSettings&)> set;
        const char* line;
    };
    const Case cases[] = {
        {[](auto& s) { s.has_volume = true, s.volume = 150; }, "volume = 100\n"},
        {[](auto& s) { s.has_volume = true, s.volume = -3; }, "volume = 0\n"},
        {[](auto& s) { s.has_fast_forward_speed = true, s.fast_forward_speed = 2.46; }, "fast_forward_speed = 2.5\n"},
        {[](auto& s) { s.has_fast_forward_speed = true, s.fast_forward_speed = 7; }, "fast_forward_speed = 5\n"},
        {[](auto& s) { s.has_fast_forward_speed = true, s.fast_forward_speed = 0.2; }, "fast_forward_speed = 1\n"},
        {[](auto& s) { s.has_fast_forward_speed = true, s.fast_forward_speed = INFINITY; },
         "fast_forward_speed = 4\n"},
        {[](auto& s) { s.has_vsync = true, s.vsync = 5; }, "vsync             = \"on\"\n"},
        {[](auto& s) { s.has_vsync = true, s.vsync = -7; }, "vsync             = \"adaptive\"\n"},
        {[](auto& s) { s.has_renderer = true, s.renderer = 9; }, "renderer          = \"software\"\n"},
        {[](auto& s) { s.has_fov_scale = true, s.fov_scale = 1.0; }, "fov_scale         = 1\n"},
        // more digits than the short form holds are kept, not rounded away
        {[](auto& s) { s.has_fov_scale = true, s.fov_scale = 1.2345678; }, "fov_scale         = 1.2345678\n"},
        {[](auto& s) { s.has_fov_scale = true, s.fov_scale = 1e20; }, "fov_scale         = 1e+20\n"},
        {[](auto& s) { s.extra_settings["video.bloom"] = "1.5"; }, "[video]\nbloom = 1.5\n"},
        {[](auto& s) { s.extra_settings["video.scanline_strength"] = "0.6"; },
         "scanline_strength = 0.59999999999999998\n"},
        {[](auto& s) { s.extra_settings["audio.buffer_ms"] = "1e2"; }, "\n[audio]\nbuffer_ms = 100\n"},
        // an invalid extra value is not written, but its table header still is
        {[](auto& s) { s.extra_settings["audio.buffer_ms"] = "9"; }, "[video]\n\n[audio]\n"},
        {[](auto& s) { s.extra_settings["video.post_shader"] = "a\x01" "b"; }, "post_shader = \"a\\u0001b\"\n"},
        {[](auto& s) { s.has_player_name = true, s.player_name = ""; }, "[video]\n"},
        {[](auto& s) { s.has_player_name = true, s.player_name = "ab\xff" "c"; }, "player_name = \"ab\\uFFFDc\"\n"},
        {[](auto& s) { s.has_deadzone = true, s.deadzone = 700; }, "[controller]\ndeadzone  = 700\n"},
        {[](auto& s) { s.has_disc_selected = true, s.disc_selected = 3; }, "[disc]\nselected = 3\n"},
        {[](auto& s) { s.has_turbo_loads = true, s.turbo_loads = true; }, "[video]\n"},
    };
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    for (const Case& c : cases) {
        UserSettings s;
        c.set(s);
        fs::remove(path);  // each case writes a file of its own
        ASSERT_TRUE(save_user_settings(path, s));
        const std::string text = read_file(path);
        EXPECT_NE(text.find(c.line), std::string::npos) << "want " << c.line << "in\n" << text;
        if (std::string(c.line) == "[video]\n") {
            EXPECT_EQ(text.substr(text.size() - 8), "[video]\n");
        }
        const UserSettings back = load_user_settings(path);
        EXPECT_FALSE(back.load_failed);
        // What was read is a fixed point: written again, it reads the same.
        ASSERT_TRUE(save_user_settings(path, back));
        EXPECT_EQ(load_user_settings(path), back) << c.line;
    }
}

TEST(UserSettingsWriter, FrameInterpolationRateOnlyWhenAccepted) {
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    write_file(path, "[video]\nframe_interpolation_fps = 60\n");
    // The rate the reader refuses is the player's line: a save that changes
    // nothing leaves it, and a rate that is taken replaces it.
    UserSettings s = load_user_settings(path);
    EXPECT_FALSE(s.has_frame_interpolation_fps);
    ASSERT_TRUE(save_user_settings(path, s));
    EXPECT_EQ(read_file(path), "[video]\nframe_interpolation_fps = 60\n");
    s.has_frame_interpolation_fps = true, s.frame_interpolation_fps = 144;
    ASSERT_TRUE(save_user_settings(path, s));
    EXPECT_EQ(read_file(path), "[video]\nframe_interpolation_fps = 144\n");
    for (const char* v : {"0", "120"}) {
        write_file(path, std::string("[video]\nframe_interpolation_fps = ") + v + "\n");
        ASSERT_TRUE(save_user_settings(path, load_user_settings(path)));
        EXPECT_NE(read_file(path).find(std::string("frame_interpolation_fps = ") + v + "\n"), std::string::npos);
    }
}

TEST(UserSettingsWriter, DeadZoneLineCarriesPlayerOne) {
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    write_file(path, "[controller]\np1_deadzone = 5000\ndeadzone = 100\n");
    const UserSettings s = load_user_settings(path);
    EXPECT_EQ(s.pad_deadzone[0], 5000);
    for (int p = 1; p < 5; ++p) EXPECT_EQ(s.pad_deadzone[p], 100);
    ASSERT_TRUE(save_user_settings(dir / "fresh.toml", s));
    EXPECT_NE(read_file(dir / "fresh.toml").find("deadzone  = 5000\n"), std::string::npos);

    // The fuzzer's case: players without a dead zone of their own keep none
    // through a save (the shared line would have given them player 1's).
    write_file(path, "[controller]\np1_deadzone = 5000\np3_deadzone = 7000\n");
    const UserSettings own = load_user_settings(path);
    ASSERT_TRUE(save_user_settings(path, own));
    const UserSettings saved = load_user_settings(path);
    EXPECT_EQ(saved.has_pad_deadzone, own.has_pad_deadzone);
    EXPECT_EQ(saved.pad_deadzone, own.pad_deadzone);
    EXPECT_FALSE(saved.has_pad_deadzone[1]);
    EXPECT_EQ(read_file(path).find("\ndeadzone"), std::string::npos);
    // A shared dead zone of its own is kept as it is.
    UserSettings shared = own;
    shared.has_deadzone = true, shared.deadzone = 100;
    ASSERT_TRUE(save_user_settings(path, shared));
    const UserSettings back = load_user_settings(path);
    EXPECT_EQ(back.pad_deadzone[0], 5000);
    EXPECT_EQ(back.pad_deadzone[1], 100);
    EXPECT_EQ(back.pad_deadzone[2], 7000);
}

TEST(UserSettingsWriter, PathsInsideTheFolderAreRelative) {
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    UserSettings s;
    s.has_bios_path = true, s.bios_path = dir / "bios" / "x.bin";
    s.has_disc_path = true, s.disc_path = "/other/place/disc.cue";
    s.has_memcard_dir = true, s.memcard_dir = dir.path().parent_path() / "cards";
    ASSERT_TRUE(save_user_settings(path, s));
    std::string text = read_file(path);
    EXPECT_NE(text.find("[bios]\npath = \"bios/x.bin\"\n"), std::string::npos);
    EXPECT_NE(text.find("[disc]\npath = \"/other/place/disc.cue\"\n"), std::string::npos);
    EXPECT_NE(text.find("dir     = \"" + (dir.path().parent_path() / "cards").string() + "\"\n"), std::string::npos);

    // A memory-card folder beside the settings folder, inside the install
    // root, is written relative too.
    fs::create_directories(dir / "app");
    set_user_settings_install_root(dir.path());
    s.memcard_dir = dir / "cards";
    ASSERT_TRUE(save_user_settings(dir / "app" / "settings.toml", s));
    set_user_settings_install_root({});
    text = read_file(dir / "app" / "settings.toml");
    EXPECT_NE(text.find("dir     = \"../cards\"\n"), std::string::npos) << text;
}

// A backslash is a file-name byte on this system, not a separator: a path
// holding one is stored as it is and reads back as the same file.
TEST(UserSettingsWriter, ABackslashInAFileNameIsKept) {
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    UserSettings s;
    s.has_bios_path = true, s.bios_path = dir / "bios" / "scph\\x.bin";
    s.has_disc_path = true, s.disc_path = "/other/place\\disc/a.cue";
    s.has_card1 = true, s.card1 = dir / "cards" / "my\\card.mcd";
    ASSERT_TRUE(save_user_settings(path, s));
    const std::string text = read_file(path);
    EXPECT_NE(text.find("[bios]\npath = \"bios/scph\\\\x.bin\"\n"), std::string::npos) << text;
    const UserSettings back = load_user_settings(path);
    ASSERT_TRUE(back.has_bios_path && back.has_disc_path && back.has_card1) << text;
    EXPECT_EQ(back.bios_path, fs::path("bios/scph\\x.bin")) << text;
    EXPECT_EQ(back.disc_path, s.disc_path) << text;
    EXPECT_EQ(back.card1, fs::path("cards/my\\card.mcd")) << text;
}

TEST(UserSettingsWriter, CreatesTheFolder) {
    TempDir dir;
    const fs::path path = dir / "a" / "b" / "settings.toml";
    ASSERT_TRUE(save_user_settings(path, UserSettings{}));
    EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(UserSettingsWriter, FailedSaveLeavesTheOldFileWhole) {
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    write_file(path, "[audio]\nvolume = 40\n");
    // The finished temporary file vanishes before it can replace the old one.
    Tamarind::platform::atomic_file_set_before_rename_hook(
        [](const fs::path& temp, const fs::path&) { fs::remove(temp); });
    UserSettings s;
    s.has_volume = true, s.volume = 90;
    EXPECT_FALSE(save_user_settings(path, s));
    Tamarind::platform::atomic_file_set_before_rename_hook(nullptr);
    EXPECT_EQ(read_file(path), "[audio]\nvolume = 40\n");
    // A parent that is a file cannot hold the settings.
    write_file(dir / "plain", "x");
    EXPECT_FALSE(save_user_settings(dir / "plain" / "settings.toml", s));
    EXPECT_EQ(read_file(dir / "plain"), "x");
    EXPECT_FALSE(save_user_settings("", s));
}

// ------------------------------------------------- independent TOML reader

// Every leaf of a TOML document as "dotted.key" -> (type, text), with floats
// compared by value.
using Leaves = std::map<std::string, std::pair<std::string, std::string>>;

std::string hex_of(const std::string& s) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) out += kHex[c >> 4], out += kHex[c & 15];
    return out;
}

void flatten(const toml::value& v, const std::string& prefix, Leaves& out) {
    if (v.is_table()) {
        for (const auto& [k, sub] : v.as_table()) flatten(sub, prefix.empty() ? k : prefix + "." + k, out);
    } else if (v.is_boolean()) {
        out[prefix] = {"bool", v.as_boolean() ? "true" : "false"};
    } else if (v.is_integer()) {
        out[prefix] = {"int", std::to_string(v.as_integer())};
    } else if (v.is_floating()) {
        out[prefix] = {"float", std::to_string(v.as_floating())};
    } else if (v.is_string()) {
        out[prefix] = {"str", hex_of(v.as_string().str)};
    } else {
        out[prefix] = {"other", ""};
    }
}

const char* const kPythonFlatten = R"PY(
import sys, tomllib
with open(sys.argv[1], 'rb') as f:
    doc = tomllib.load(f)
def walk(prefix, v):
    if isinstance(v, dict):
        for k in sorted(v):
            walk(prefix + '.' + k if prefix else k, v[k])
    elif isinstance(v, bool):
        print(prefix, 'bool', 'true' if v else 'false', sep='\t')
    elif isinstance(v, int):
        print(prefix, 'int', v, sep='\t')
    elif isinstance(v, float):
        print(prefix, 'float', repr(v), sep='\t')
    elif isinstance(v, str):
        print(prefix, 'str', v.encode('utf-8').hex(), sep='\t')
    else:
        print(prefix, 'other', '', sep='\t')
walk('', doc)
)PY";

Leaves python_leaves(const fs::path& path) {
    const auto r = Tamarind::platform::run_process({"python3", "-c", kPythonFlatten, path.string()});
    EXPECT_EQ(r.exit_code, 0) << "python3 could not read " << path << ": " << Tamarind::platform::describe(r) << "\n"
                              << r.err;
    Leaves out;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        std::string type = line.substr(a + 1, b - a - 1), value = line.substr(b + 1);
        if (type == "float") value = std::to_string(std::stod(value));
        out[line.substr(0, a)] = {type, value};
    }
    return out;
}

TEST(UserSettingsWriter, IndependentReaderAgrees) {
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    UserSettings odd;
    // A NUL, an escape sequence, a 3-byte and a 4-byte UTF-8 letter.
    static const char kOddName[] = "nul\0x \x1b[0m \xe2\x82\xac \xf0\x9f\x8e\xae";
    odd.has_player_name = true, odd.player_name = std::string(kOddName, sizeof kOddName - 1);
    odd.has_lobby_url = true, odd.lobby_url = "tab\there \"q\" back\\slash\r\n";
    odd.has_language = true, odd.language = "\x7f";
    odd.extra_settings["video.post_shader"] = "C:\\shaders\\crt.pfx";
    odd.has_fov_scale = true, odd.fov_scale = 0.1;
    for (const UserSettings& s : {full_record(dir.path()), odd, UserSettings{}}) {
        ASSERT_TRUE(save_user_settings(path, s));
        std::istringstream text(read_file(path));
        Leaves ours;
        flatten(toml::parse(text, "settings.toml"), "", ours);
        const Leaves theirs = python_leaves(path);
        EXPECT_EQ(ours, theirs);
        EXPECT_GT(theirs.size(), 0u);
        const UserSettings back = load_user_settings(path);
        EXPECT_EQ(back.player_name, s.player_name);
        EXPECT_EQ(back.lobby_url, s.lobby_url);
        EXPECT_EQ(back.extra_settings, s.extra_settings);
        if (s.has_player_name) {
            EXPECT_EQ(theirs.at("netplay.player_name").second, hex_of(s.player_name));
        }
    }
}

// ------------------------------------------------- the player's own lines

// What the player wrote and the program does not read: every one of these
// leaves must come through a save untouched.
const char* const kPlayersFile =
    "# tamarind user settings - written by the launcher. Safe to hand-edit.\n"
    "# my own notes, kept at the top\n"
    "settings_format = 2\n"
    "top_secret = \"kept\"\n"
    "\n"
    "# about the video table\n"
    "[video]\n"
    "# I want the software renderer\n"
    "renderer = \"software\" # really\n"
    "turbo_loads = true\n"
    "my_unknown_key = [1,\n"
    "  2, # a comment inside\n"
    "  \"]#\"]\n"
    "\"quoted key\" = '''a\n"
    "b'''\n"
    "\n"
    "# a free comment of the video table\n"
    "\n"
    "[audio]\n"
    "volume = 70\n"
    "mixer.depth = 3\n"
    "\n"
    "[video.sub]\n"
    "a = 1\n"
    "\n"
    "# my table\n"
    "[mine]\n"
    "x = { y = \"z\" }\n"
    "[[mine.list]]\n"
    "n = 1\n"
    "# the end\n";

Leaves leaves_of_text(const std::string& text) {
    std::istringstream in(text);
    Leaves out;
    flatten(toml::parse(in, "settings.toml"), "", out);
    return out;
}

TEST(UserSettingsWriter, ThePlayersOwnLinesSurviveASave) {
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    write_file(path, kPlayersFile);
    UserSettings s = load_user_settings(path);
    ASSERT_TRUE(s.has_renderer);
    ASSERT_EQ(s.renderer, 0);
    s.volume = 75;
    ASSERT_TRUE(save_user_settings(path, s));
    const std::string after = read_file(path);

    Leaves before = leaves_of_text(kPlayersFile), now = leaves_of_text(after);
    before["audio.volume"] = {"int", "75"};
    before.erase("video.turbo_loads");  // read, never written
    EXPECT_EQ(now, before) << after;
    s.has_turbo_loads = s.turbo_loads = false;
    EXPECT_EQ(load_user_settings(path), s) << after;
    // Byte for byte the player's file: only the changed value's line moved,
    // and the stale line the reader drops went with the save.
    std::string expect = kPlayersFile;
    expect.replace(expect.find("volume = 70"), 11, "volume = 75");
    expect.erase(expect.find("turbo_loads = true\n"), 19);
    EXPECT_EQ(after, expect);
    // A second save of the same record changes nothing.
    ASSERT_TRUE(save_user_settings(path, s));
    EXPECT_EQ(read_file(path), after);
}

// A save changes the lines of the values that changed and nothing else:
// each in its place with its key, alignment and comment; a new key after the
// last one of its table, a new table at the end; line ends as the file has
// them. A save that changes nothing writes nothing.
TEST(UserSettingsChanges, OnlyTheLinesOfChangedValuesMove) {
    struct Case {
        const char* what;
        std::string file;
        std::function<void(UserSettings&)> change;
        std::string want;
    };
    const std::string mine = "# mine\n[video]\nrenderer   =   \"software\"   # old laptop\nmy_key = 1\n\n# sound\n"
                             "[audio]\nvolume=70\n";
    const std::vector<Case> cases = {
        {"nothing", mine, [](UserSettings&) {}, mine},
        {"a value in its place",
         mine,
         [](UserSettings& s) { s.renderer = 1, s.volume = 5; },
         "# mine\n[video]\nrenderer   =   \"opengl\"   # old laptop\nmy_key = 1\n\n# sound\n[audio]\nvolume=5\n"},
        {"a new key and a new table",
         mine,
         [](UserSettings& s) {
             s.has_fullscreen = true, s.fullscreen = 1;
             s.has_language = true, s.language = "fr";
         },
         "# mine\n[video]\nrenderer   =   \"software\"   # old laptop\nmy_key = 1\nfullscreen        = 1\n\n# sound\n"
         "[audio]\nvolume=70\n\n[localization]\nlanguage = \"fr\"\n"},
        {"a value taken away", "[bios]\npath = \"bios/x.bin\" # mine\n[audio]\nvolume = 1\n",
         [](UserSettings& s) { s.has_bios_path = false; }, "[bios]\n[audio]\nvolume = 1\n"},
        {"line ends of the file's own", "[video]\r\nrenderer = \"software\"\r\n",
         [](UserSettings& s) { s.has_fullscreen = true, s.fullscreen = 2, s.renderer = 1; },
         "[video]\r\nrenderer = \"opengl\"\r\nfullscreen        = 2\r\n"},
        {"a last line without its line end", "[audio]\nvolume = 3",
         [](UserSettings& s) { s.has_aspect_ratio = true, s.aspect_width = 16, s.aspect_height = 9; },
         "[audio]\nvolume = 3\n\n[video]\naspect_ratio      = \"16:9\"\n"},
        {"a shared dead zone that would move the other players", "[controller]\ndeadzone = 100\n",
         [](UserSettings& s) { s.pad_deadzone[0] = 5000; },
         "[controller]\ndeadzone = 5000\np1_deadzone = 5000\np2_deadzone = 100\np3_deadzone = 100\n"
         "p4_deadzone = 100\np5_deadzone = 100\n"},
    };
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path, c.file);
        const UserSettings before = load_user_settings(path);
        UserSettings after = before;
        c.change(after);
        ASSERT_TRUE(save_user_settings_changes(path, after, before));
        EXPECT_EQ(read_file(path), c.want);
    }
}

// No file and nothing changed: no file. No file and a change: the header
// and that value only.
TEST(UserSettingsChanges, ANewFileHoldsOnlyWhatChanged) {
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    UserSettings before;
    before.has_window_width = true;
    ASSERT_TRUE(save_user_settings_changes(path, before, before));
    EXPECT_FALSE(fs::exists(path));
    UserSettings after = before;
    after.has_disc_path = true, after.disc_path = "/discs/game.cue";
    ASSERT_TRUE(save_user_settings_changes(path, after, before));
    EXPECT_EQ(read_file(path),
              "# tamarind user settings - written by the launcher. Safe to hand-edit.\n"
              "# Overrides the bundled game.toml; the command line overrides this file.\n"
              "settings_format = 2\n\n[disc]\npath = \"/discs/game.cue\"\n");
}

// Lines that would clash with what the writer writes give way to it; the
// file still reads, with the writer's value.
TEST(UserSettingsWriter, LinesThatClashWithTheWritersTablesGiveWay) {
    const char* const cases[] = {
        "video = 5\n",
        "[[video]]\na = 1\n",
        "[video.renderer]\nx = 1\n",
        "[video]\nrenderer.x = 1\n",
        "video.renderer = \"software\"\n",
        "[settings_format]\nx = 1\n",
        "[video]\nrenderer = \"banana\"\n",
    };
    for (const char* text : cases) {
        TempDir dir;
        const fs::path path = dir / "settings.toml";
        write_file(path, text);
        UserSettings s;
        s.has_renderer = true, s.renderer = 0;
        ASSERT_TRUE(save_user_settings(path, s)) << text;
        const std::string after = read_file(path);
        const UserSettings back = load_user_settings(path);
        EXPECT_FALSE(back.load_failed) << text << "\n---\n" << after;
        EXPECT_TRUE(back.has_renderer && back.renderer == 0) << text << "\n---\n" << after;
    }
    // A dotted key into one of the writer's tables that the writer does not
    // own moves under that table when the file must be written whole.
    TempDir dir;
    write_file(dir / "settings.toml", "video.mine = 7\n");
    ASSERT_TRUE(save_user_settings(dir / "settings.toml", UserSettings{}));
    EXPECT_EQ(read_file(dir / "settings.toml"), "video.mine = 7\n") << "nothing changed";
    UserSettings s;
    s.has_renderer = true, s.renderer = 0;
    ASSERT_TRUE(save_user_settings(dir / "settings.toml", s));
    EXPECT_EQ(read_file(dir / "settings.toml"),
              "# tamarind user settings - written by the launcher. Safe to hand-edit.\n"
              "# Overrides the bundled game.toml; the command line overrides this file.\n"
              "settings_format = 2\n\n[video]\nrenderer          = \"software\"\nmine = 7\n");
}

}  // namespace
