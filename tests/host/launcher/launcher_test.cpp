#include "host/launcher/launcher_host.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/disc_identity.h"
#include "launcher/saves/card_service.h"
#include "host/launcher/launcher_run.h"
#include "host/launcher/launcher_start.h"
#include "host/media/disc_resolve.h"

#include "config/game_toml_fixture.h"
#include "config/player_settings.h"
#include "config/runtime_settings.h"
#include "config/user_settings.h"
#include "host/frame/frame_turbo.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/input/pad_input.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_keymap.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/startup/guest_start.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_refusal.h"
#include "host/startup/start_steps.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "launcher/model/cards.h"
#include "launcher/model/model.h"
#include "launcher/ui/services.h"
#include "mods/mod_commit.h"
#include "mods/mod_netplay_plans.h"
#include "state/netplay_title_profile.h"
#include "runtime/bios/bios_module.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/sio/sio_pads.h"
#include "support/bios_image.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <cstdlib>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;
using TamarindV4::launcher_device_from_source;
using TamarindV4::launcher_source_from_device;

// ---- Conversions ----

TEST(LauncherRecord, SettingsConversionsBothWays) {
    LauncherRun run;
    RecompLauncherCSettings r{};
    for (auto [width, scale] : std::array<std::pair<int, int>, 3>{{{1000, 3}, {600, 1}, {2560, 4}}}) {
        run.snapshot.window_width = width;
        launcher_settings_to_record(run, r);
        EXPECT_EQ(r.window_scale, scale) << width;
    }
    run.snapshot.pad_deadzone[0] = 3277;
    run.snapshot.aspect_width = 21;
    run.snapshot.aspect_height = 9;
    run.snapshot.vsync = -1;
    run.snapshot.pad_device[1] = " Pad2 ";
    run.snapshot.renderer = 0;
    launcher_settings_to_record(run, r);
    EXPECT_EQ(r.deadzone[0], 10);
    EXPECT_EQ(r.display_aspect, 2);
    EXPECT_EQ(r.vsync, 3);
    EXPECT_EQ(r.renderer_index, 1);  // software only when settings.toml chose it
    EXPECT_EQ(r.input_source[1], 2);
    EXPECT_STREQ(r.gamepad_guid[1], " Pad2 ");
    EXPECT_EQ(r.audio_rate, 44100);
    r.vsync = 7;  // unknown codes leave vsync as it was
    r.gamepad_guid[1][0] = '\0';
    r.pad_slot[1] = 2;
    r.input_source[2] = 0;
    launcher_settings_from_record(r, run);
    EXPECT_EQ(run.snapshot.pad_deadzone[0], 3277) << "handed back as it was shown, so kept exactly";
    EXPECT_EQ(run.snapshot.vsync, -1);
    EXPECT_EQ(run.snapshot.aspect_width, 21);
    EXPECT_EQ(run.snapshot.pad_device[1], " Pad2 ");  // already names a gamepad
    EXPECT_EQ(run.pad_number[1], 2);
    EXPECT_EQ(run.snapshot.pad_device[2], "none");
    // A percent the player chose comes back in the stick's units.
    run.snapshot.pad_deadzone[0] = 5000;
    r.deadzone[0] = 10;
    launcher_settings_from_record(r, run);
    EXPECT_EQ(run.snapshot.pad_deadzone[0], 3276);
}

// A hotkey value the pad-code rule refuses takes the hotkey's own default
// both ways: none while the title's select shortcuts are off, and the
// title's direct button for the hotkey game.toml names as its shortcut.
TEST(LauncherRecord, RefusedHotkeyPadsTakeTheTitlesDefaults) {
    const int direct_before = g_title_direct_shortcut;
    const int select_before = g_runtime_settings.title_select_shortcuts;
    struct Case {
        int select_shortcuts, direct;
        int want[4];
    } cases[] = {{1, -1, {1272, 2040, 1528, 0}},
                 {0, -1, {0, 0, 0, 0}},
                 {0, 1, {0, title_pad_default(1), 0, 0}},
                 {1, 0, {title_pad_default(0), 2040, 1528, 0}}};
    for (const Case& c : cases) {
        g_runtime_settings.title_select_shortcuts = c.select_shortcuts;
        g_title_direct_shortcut = c.direct;
        LauncherRun run;
        run.snapshot.rewind_pad = run.snapshot.save_state_menu_pad = 27;
        run.snapshot.fast_forward_pad = run.snapshot.fast_forward_toggle_pad = 27;
        RecompLauncherCSettings r{};
        launcher_settings_to_record(run, r);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r.assist_pads[i], c.want[i]) << "to the record, hotkey " << i;
        for (int i = 0; i < 4; ++i) r.assist_pads[i] = 1000;
        launcher_settings_from_record(r, run);
        EXPECT_EQ(run.snapshot.rewind_pad, c.want[0]);
        EXPECT_EQ(run.snapshot.save_state_menu_pad, c.want[1]);
        EXPECT_EQ(run.snapshot.fast_forward_pad, c.want[2]);
        EXPECT_EQ(run.snapshot.fast_forward_toggle_pad, c.want[3]);
    }
    g_title_direct_shortcut = direct_before;
    g_runtime_settings.title_select_shortcuts = select_before;
}

// The launcher shows the window width as a scale: the width comes back as
// it went when the scale stayed, and as 320 per step when the player chose
// another.
TEST(LauncherRecord, TheWindowScaleTheLauncherShowsIsTheWidthTheGameGets) {
    struct Case {
        int width, chosen_scale, width_back;
    } cases[] = {{1000, 0, 1000}, {1280, 0, 1280}, {2560, 0, 2560}, {1000, 2, 640}, {1280, 3, 960}, {600, 6, 1920}};
    for (const Case& c : cases) {
        LauncherRun run;
        RecompLauncherCSettings r{};
        run.snapshot.window_width = c.width;
        launcher_settings_to_record(run, r);
        if (c.chosen_scale) r.window_scale = c.chosen_scale;
        launcher_settings_from_record(r, run);
        EXPECT_EQ(run.snapshot.window_width, c.width_back) << c.width << " at scale " << c.chosen_scale;
        EXPECT_TRUE(run.snapshot.has_window_width);
    }
}

TEST(LauncherRecord, DeviceWordsAndSourceNumbers) {
    EXPECT_EQ(launcher_source_from_device(" Keyboard ", true, true), 1);
    EXPECT_EQ(launcher_device_from_source(1, "", true, true), "keyboard");
    EXPECT_EQ(launcher_source_from_device("pad2", true, true), 2);
    EXPECT_EQ(launcher_device_from_source(2, "pad2", true, true), "pad2");
    EXPECT_EQ(launcher_device_from_source(2, "keyboard", true, true), "gamepad");
    EXPECT_EQ(launcher_source_from_device("mouse", false, true), 0);
    EXPECT_EQ(launcher_source_from_device("GunCon", true, false), 0);
    EXPECT_EQ(launcher_device_from_source(0, " guncon", true, false), "guncon");
    EXPECT_EQ(launcher_device_from_source(0, "mouse", false, false), "mouse");
    EXPECT_EQ(launcher_device_from_source(0, "mouse", true, false), "none");
    EXPECT_EQ(launcher_device_from_source(4, "", true, true), "guncon");
}

TEST(LauncherRecord, ShortcutPadDefaultsAndProfiles) {
    int32_t pads[4];
    ASSERT_TRUE(launcher_shortcut_pad_defaults(1, 1, 6, pads));
    EXPECT_EQ((std::array<int32_t, 4>{pads[0], pads[1], pads[2], pads[3]}), (std::array<int32_t, 4>{1272, 1064, 1528, 0}));
    EXPECT_FALSE(launcher_shortcut_pad_defaults(1, -1, 0, pads));
    ASSERT_TRUE(launcher_shortcut_pad_defaults(0, -1, 0, pads));
    EXPECT_EQ(pads[0], 0);
    LauncherPlatformProfile p{};
    EXPECT_TRUE(launcher_platform_profile("PlayStation", &p));
    EXPECT_STREQ(p.name, "psx");
    EXPECT_STREQ(p.label, "PLAYSTATION");
    EXPECT_TRUE(launcher_platform_profile("SFC", &p));
    EXPECT_EQ(p.name, nullptr);
    EXPECT_STREQ(p.media_noun, "ROM");
    EXPECT_FALSE(launcher_platform_profile("dreamcast", &p));
    // Whatever the game, the record is the PlayStation's; no regional root
    // gives no artwork folder.
    RecompLauncherCGameInfo info{};
    ae_fill_psx_launcher_game_info(&info, "Ruckus", "(USA)", 4, true, 1, false, nullptr, 3);
    EXPECT_STREQ(info.platform_key, "psx");
    EXPECT_STREQ(info.platform_name, "PLAYSTATION");
    EXPECT_STREQ(info.media_noun, "Disc");
    EXPECT_EQ(info.regional_artwork, nullptr);
    EXPECT_EQ(info.languages, nullptr);
    EXPECT_EQ(info.renderer_count, 2);
    EXPECT_EQ(info.controller_types_changeable, 0);
    EXPECT_EQ(info.locked_controller_type, 1);
    EXPECT_EQ(info.fast_forward_min, 10);
    EXPECT_EQ(info.fast_forward_max, 50);
    EXPECT_EQ(info.fast_forward_fixed, 10);
    EXPECT_EQ(info.memcard_slots, 2);
    EXPECT_NE(info.bios_verify, nullptr);
    // The display rows this host hides or gates, by its own switches.
    EXPECT_EQ(info.linear_filter_hidden, 1);
    EXPECT_EQ(info.frame_interp_renderer_gated, 1);
    EXPECT_EQ(info.supersampling_offered, 0);
    EXPECT_EQ(info.skip_fmv_offered, 0);
    ASSERT_NE(info.card_service, nullptr) << "the card manager is offered";
    EXPECT_EQ(info.card_service->version, 1u);
}

// The launcher reads a relative card path where the run plays it: in the
// program's folder, not in the folder the launcher was started from.
TEST(LauncherRecord, ARelativeCardPathNamesTheFileTheRunPlays) {
    struct ModulePath {
        ModulePath() { runtime_paths_set_module_path_for_test("/opt/ruckus/Ruckus_Zovirarodu", true); }
        ~ModulePath() { runtime_paths_set_module_path_for_test(nullptr, false); }
    } module;
    RecompLauncherCGameInfo info{};
    ae_fill_psx_launcher_game_info(&info, "Ruckus", "(USA)", 4, true, 1, false, nullptr, 3);
    RecompLauncherCSettings s{};
    std::snprintf(s.memcard_path[0], sizeof s.memcard_path[0], "%s", "memcards/card1.mcd");
    std::snprintf(s.memcard_path[1], sizeof s.memcard_path[1], "%s", "/home/p/card2.mcd");
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), &s, &info, nullptr);
    for (int slot = 0; slot < 2; ++slot)
        EXPECT_EQ(launcher_model_slot_card_file(m.get(), slot),
                  anchor_card_path(nullptr, s.memcard_path[slot]).string()) << slot;
    EXPECT_EQ(launcher_model_slot_card_file(m.get(), 0), "/opt/ruckus/memcards/card1.mcd");
}

// The fast-forward shortcut's mode goes to the launcher and comes back.
// The record carries a lobby-view switch only for a title netplay profile
// with a loading feature; the launcher's switch reaches the mod runtime.
TEST(LauncherRecord, ALoadingProfileOffersTheLobbyViewSwitch) {
    psx_mod_netplay_reset_for_test();
    RecompLauncherCGameInfo info{};
    ae_fill_psx_launcher_game_info(&info, "Ruckus", "(USA)", 4, true, 1, false, nullptr, 3);
    EXPECT_EQ(info.lobby_view, nullptr) << "no profile, no lobby view";
    static PSXModNetplayProfile plain{};
    plain.id = "ruckus";
    plain.version = "1.2";
    ASSERT_EQ(psx_mod_register_netplay_profile(&plain), 1);
    ae_fill_psx_launcher_game_info(&info, "Ruckus", "(USA)", 4, true, 1, false, nullptr, 3);
    EXPECT_EQ(info.lobby_view, nullptr) << "a profile without a loading feature";
    psx_mod_netplay_reset_for_test();
    static PSXModNetplayProfile loading = plain;
    loading.loading_package = "load";
    loading.loading_feature = "fast";
    loading.loading_option = "on";
    ASSERT_EQ(psx_mod_register_netplay_profile(&loading), 1);
    ae_fill_psx_launcher_game_info(&info, "Ruckus", "(USA)", 4, true, 1, false, nullptr, 3);
    ASSERT_NE(info.lobby_view, nullptr);
    info.lobby_view(1);
    EXPECT_TRUE(TamarindV4::mod_runtime_netplay_lobby_view());
    info.lobby_view(0);
    EXPECT_FALSE(TamarindV4::mod_runtime_netplay_lobby_view());
    psx_mod_netplay_reset_for_test();
}

// The launcher shows the error slot's text when PLAY's commit fails: it is
// the commit's own reason, not what an earlier settings edit left behind.
TEST(LauncherRecord, AFailedPlayCommitReportsItsOwnReason) {
    RecompLauncherCGameInfo info{};
    ae_fill_psx_launcher_game_info(&info, "Ruckus", "(USA)", 4, true, 1, false, nullptr, 3);
    const RecompLauncherCModProvider* p = info.mod_provider;
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->commit, nullptr);
    ASSERT_EQ(p->feature_set_option(p->user, kPlayerSettingsPackage, "general", "no.such.setting", "1"), 0);
    ASSERT_STREQ(p->error(p->user), "That setting value is not valid.");
    TamarindV4::mod_runtime_set_required_disc_check([](const std::filesystem::path&, std::string* reason) {
        if (reason) *reason = "Select the original supported disc image.";
        return false;
    });
    const int committed = p->commit(p->user, "other.cue");
    const std::string reported = p->error(p->user) ? p->error(p->user) : "";
    TamarindV4::mod_runtime_set_required_disc_check(nullptr);
    EXPECT_EQ(committed, 0);
    EXPECT_EQ(reported, "Select the original supported disc image.");
}

TEST(LauncherRecord, ShortcutModeRoundTrips) {
    for (const bool toggle : {false, true}) {
        LauncherRun run;
        RecompLauncherCSettings r{};
        run.snapshot.fast_forward_toggle = toggle;
        launcher_settings_to_record(run, r);
        EXPECT_EQ(r.fast_forward_shortcut_mode, toggle ? 1 : 0);
        r.fast_forward_shortcut_mode = toggle ? 0 : 1;
        launcher_settings_from_record(r, run);
        EXPECT_TRUE(run.snapshot.has_fast_forward_mode);
        EXPECT_EQ(run.snapshot.fast_forward_toggle, !toggle);
    }
}

// ---- The game's hook ----

std::vector<uint8_t> card_with_save_in_frame(uint32_t frame) {
    std::vector<uint8_t> card(ruckus_complete_save(), ruckus_complete_save() + 131072);
    if (frame != 1) {
        std::memcpy(&card[128 * frame], &card[128], 128);
        std::memcpy(&card[8192 * frame], &card[8192], 8192);
        card[128] = 0xA0;
        std::memset(&card[8192], 0, 8192);
    }
    return card;
}

std::string describe(const std::vector<uint8_t>& card) {
    char out[128] = {};
    return ruckus_describe_card(card.data(), static_cast<uint32_t>(card.size()), out, sizeof out) ? out : "(none)";
}

void fix_checksum(std::vector<uint8_t>& card, uint32_t frame) {
    uint32_t sum = 0;
    for (int i = 0; i < 0x1FF; ++i) sum += card[8192 * frame + i];
    card[8192 * frame + 0x1FF] = static_cast<uint8_t>(sum);
}

TEST(RuckusLauncher, DescribesTheGamesSave) {
    EXPECT_EQ(describe(card_with_save_in_frame(1)), "Class KING  -  $9,667,000  -  74 of 74 gloves");
    std::vector<uint8_t> card = card_with_save_in_frame(3);
    EXPECT_EQ(describe(card), "Class KING  -  $9,667,000  -  74 of 74 gloves");
    const uint32_t save = 8192 * 3;  // the block at 24,576
    card[save + 0x194] = 1234 & 0xFF;
    card[save + 0x195] = 1234 >> 8;
    card[save + 0x198] = 5;  // low two bits: SENIOR
    card[save + 0x19A] = 0x03;
    for (int g = 1; g < 6; ++g) card[save + 0x19A + 2 * g] = card[save + 0x19B + 2 * g] = 0;
    card[save + 0x19B] = 0xC0;  // bits above 13 do not count
    fix_checksum(card, 3);
    EXPECT_EQ(describe(card), "Class SENIOR  -  $1,234,000  -  2 of 74 gloves");
    card[save + 0x194] = card[save + 0x195] = 0;
    fix_checksum(card, 3);
    EXPECT_EQ(describe(card).substr(0, 20), "Class SENIOR  -  $0 ");
    card[save + 0x10] ^= 1;
    EXPECT_EQ(describe(card), "Ruckus save (damaged: the game will refuse to load it)");
    card[save] = 'X';
    EXPECT_EQ(describe(card), "Ruckus save (damaged)");
    EXPECT_EQ(describe(std::vector<uint8_t>(32768, 0)), "(none)");
    std::vector<uint8_t> other = card_with_save_in_frame(1);
    other[128 + 12] = 'E';  // another game's file
    EXPECT_EQ(describe(other), "(none)");
}

// A key of the default bindings never also works a host hotkey: Keypad +
// was player 2's Select and turned the volume up at once.
TEST(RuckusLauncher, DefaultBindingsLeaveTheHotkeysTheirKeys) {
    ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
    host_keymap_reset();
    host_keymap_load_text("");
    std::istringstream lines(ruckus_default_keybinds());
    int keys = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find(" = ");
        if (line.empty() || line[0] == '#' || line[0] == '[' || eq == std::string::npos) continue;
        std::istringstream names(line.substr(eq + 3));
        for (std::string name; std::getline(names, name, ',');) {
            name.erase(0, name.find_first_not_of(' '));
            if (name == "None" || name.rfind("Mouse", 0) == 0) continue;
            const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
            ASSERT_NE(key, SDLK_UNKNOWN) << name;
            ++keys;
            for (int action = 0; action < kHostKeyActionCount; ++action)
                EXPECT_EQ(host_keymap_match(action, key, 0), 0) << line << " also works " << host_keymap_action_name(action);
        }
    }
    EXPECT_GT(keys, 40);
    host_keymap_reset();
    SDL_Quit();
}

TEST(RuckusLauncher, SetUpWritesDefaultBindingsOnlyOnFirstUse) {
    TempDir dir;
    const std::string path = (dir / "keybinds.ini").string();
    RecompLauncherCGameInfo info{};
    info.keybinds_path = path.c_str();
    psx_game_launcher_setup(&info);
    const std::string text = read_file(path);
    EXPECT_NE(text.find("[player1]\nup = Up, W\n"), std::string::npos);
    EXPECT_NE(text.find("[player5]\n"), std::string::npos);
    EXPECT_NE(text.find("rs_up = F24\n"), std::string::npos);
    ASSERT_NE(info.simple_home, nullptr);
    EXPECT_EQ(info.simple_home->bundled[0].size, 131072u);
    EXPECT_EQ(info.simple_home->option_count, 4);
    write_file(path, "");
    psx_game_launcher_setup(&info);
    EXPECT_EQ(read_file(path), "");  // an existing file, even empty, stays
    psx_game_launcher_setup(nullptr);
}

// Whatever is at the bindings path is the player's: a pipe there is neither
// opened (it would block the start) nor replaced by the default file, and a
// link whose file is not there (a folder not mounted) stays a link.
TEST(RuckusLauncher, SetUpLeavesWhatIsAtTheBindingsPathAlone) {
    TempDir dir;
    const fs::path pipe = dir / "pipe.ini", link = dir / "link.ini";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(dir / "unmounted" / "keybinds.ini", link);
    for (const fs::path& path : {pipe, link}) {
        RecompLauncherCGameInfo info{};
        const std::string text = path.string();
        info.keybinds_path = text.c_str();
        psx_game_launcher_setup(&info);
        EXPECT_EQ(fs::symlink_status(path).type(), path == pipe ? fs::file_type::fifo : fs::file_type::symlink)
            << text;
    }
    EXPECT_FALSE(fs::exists(dir / "unmounted"));
}

// The keys the Controls page lists are the ones the hotkey map binds: Esc
// and F11 only for a standalone game.
TEST(RuckusLauncher, TheControlsPageNamesTheKeysOfItsPresentation) {
    RecompLauncherCGameInfo info{};
    const bool saved = g_standalone;
    for (const bool standalone : {false, true}) {
        g_standalone = standalone;
        psx_game_launcher_setup(&info);
        ASSERT_NE(info.simple_home, nullptr);
        ASSERT_EQ(info.simple_home->help_count, 4);
        const std::string menu = info.simple_home->help_lines[0], fullscreen = info.simple_home->help_lines[1];
        if (standalone) {
            EXPECT_EQ(fullscreen, "Fullscreen or window:  F11  or  Alt+Enter");
            EXPECT_NE(menu.find(":  Esc  -"), std::string::npos) << menu;
        } else {
            EXPECT_EQ(fullscreen, "Fullscreen or window:  Alt+Enter  or  Ctrl+F");
            EXPECT_EQ(menu, "Game menu (fullscreen, window size, volume):  Ctrl+L  or  F10");
        }
        EXPECT_EQ(std::string(info.simple_home->help_lines[2]), "Volume:  + and - on the number pad");
    }
    g_standalone = saved;
}

// The simple home carries the game's own texts, options and built-in save.
TEST(RuckusLauncher, TheHomeDescriptorCarriesTheGamesTextsOptionsAndSave) {
    RecompLauncherCGameInfo info{};
    psx_game_launcher_setup(&info);
    ASSERT_NE(info.simple_home, nullptr);
    const RecompLauncherCSimpleHome& h = *info.simple_home;
    const auto text = [](const char* t) { return t ? std::string(t) : std::string("(null)"); };
    EXPECT_EQ(h.describe_card, &ruckus_describe_card);
    ASSERT_EQ(h.bundled_count, 1);
    EXPECT_EQ(text(h.bundled[0].label), "Complete game (100%)");
    EXPECT_EQ(h.bundled[0].file_path, nullptr);
    EXPECT_EQ(text(h.bundled[0].description),
              "The finished game: class KING and every glove. Add it to try everything; your own saves are not "
              "touched.");
    EXPECT_EQ(h.bundled[0].data, ruckus_complete_save());
    EXPECT_EQ(h.bundled[0].size, 131072u);
    ASSERT_EQ(h.action_count, 16);
    const std::map<int, std::string> actions = {{0, "Move; choose in menus"},
                                                {4, "Jump; carrying: glove special"},
                                                {5, "Jump; carrying: backward throw"},
                                                {6, "Pick up, throw, duck; confirm"},
                                                {7, "Jump; carrying: slam"},
                                                {10, "Carrying: glove special"},
                                                {14, "Pause; start on the title screen"},
                                                {15, "Camera; with Start: back to title"}};
    for (int slot = 0; slot < 16; ++slot)
        EXPECT_EQ(text(h.actions[slot]), actions.count(slot) ? actions.at(slot) : "(null)") << slot;
    EXPECT_EQ(text(h.save_note), "The game loads the marked save by itself when it starts. To save your progress, "
                                 "use the computer terminal in the Ruckus Cup lobby.");
    EXPECT_EQ(text(h.controls_note),
              "Ruckus uses the D-pad and the buttons only (no analog sticks); the left stick of a controller works as "
              "the D-pad. Three and four players each need a controller.");
    EXPECT_EQ(text(h.disc_picker_title), "Choose your Ruckus (USA) disc image");
    EXPECT_EQ(text(h.disc_picker_help), "Pick the .cue or .bin file of your Ruckus (USA) disc (keep the two together "
                                        "in one folder), or a .chd file.");
    EXPECT_EQ(text(h.header_title), "Ruckus");
    EXPECT_EQ(h.further_text, nullptr);
    const std::array<std::string, 5> names = {"player", ".sav", "profiles", ".mcd", "gamedata"};
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(text(h.file_names[i]), names[i]) << i;
    EXPECT_EQ(text(h.default_disc_name), "ruckus.chd");
    EXPECT_EQ(text(h.game_button_label), "Game button");
    struct Option {
        const char *section, *label, *provider, *feature, *option;
        std::vector<std::pair<std::string, std::string>> choices;  // label, value ("(null)": off)
        std::string description_start;
    };
    const Option options[] = {
        {"PICTURE", "Picture quality", "psx.runtime.settings", "display", "video.internal_resolution",
         {{"Original", "1x"}, {"Sharp", "2x"}, {"Sharper", "4x"}, {"Sharpest", "8x"}},
         "How finely the 3D picture is drawn. Sharper is right for most computers; choose Sharp or Original if the "
         "game runs slowly, Sharpest for a very large screen."},
        {"GAME OPTIONS", "Easier dive", "ruckus.revival", "easier-dive", "window",
         {{"Off (original)", "(null)"}, {"A little easier", "mild"}, {"Much easier", "generous"}},
         "The dive (a direction and jump together) needs exact timing in the original game. This gives your "
         "fingers a little more time."},
        {"GAME OPTIONS", "Throw power bar", "ruckus.revival", "charge-indicator", "players",
         {{"Off (original)", "(null)"}, {"On", "humans"}},
         "Shows a bar that fills while you hold the throw button: the fuller, the farther the throw."},
        {"GAME OPTIONS", "Button layout", "ruckus.revival", "button-layout", "preset",
         {{"Original", "(null)"}, {"Separate buttons", "revival"}},
         "Separate buttons: Cross picks up and throws, Circle throws backwards, Triangle jumps, Square slams, R1 "
         "uses the glove."},
    };
    ASSERT_EQ(h.option_count, 4);
    for (int i = 0; i < 4; ++i) {
        const RecompLauncherCGameOption& o = h.options[i];
        const Option& e = options[i];
        EXPECT_EQ(text(o.section), e.section) << i;
        EXPECT_EQ(text(o.label), e.label) << i;
        EXPECT_EQ(text(o.description), e.description_start) << i;
        EXPECT_EQ(text(o.package_id), e.provider) << i;
        EXPECT_EQ(text(o.feature_id), e.feature) << i;
        EXPECT_EQ(text(o.option_id), e.option) << i;
        ASSERT_EQ(o.choice_count, static_cast<int32_t>(e.choices.size())) << i;
        for (int c = 0; c < o.choice_count; ++c) {
            EXPECT_EQ(text(o.choice_labels[c]), e.choices[c].first) << i << " " << c;
            EXPECT_EQ(text(o.choice_values[c]), e.choices[c].second) << i << " " << c;
        }
    }
}

// The default bindings bind what the game's layout gives each player, and no
// key works for two players (a player's keys are added to their device).
TEST(RuckusLauncher, TheDefaultBindingsGiveEachPlayerTheirOwnKeys) {
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::string section;
    std::istringstream lines(ruckus_default_keybinds());
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t eq = line.find(" = ");
        ASSERT_NE(eq, std::string::npos) << line;
        EXPECT_TRUE(sections[section].emplace(line.substr(0, eq), line.substr(eq + 3)).second) << line;
    }
    const std::vector<std::string> inputs = {"up",     "down",   "left",   "right",    "cross", "circle",
                                             "square", "triangle", "l1",   "r1",       "l2",    "r2",
                                             "l3",     "r3",     "start",  "select",   "ls_up", "ls_down",
                                             "ls_left", "ls_right", "rs_up", "rs_down", "rs_left", "rs_right"};
    const std::vector<std::string> p1 = {"Up, W", "Down, S", "Left, A", "Right, D", "K, X", "L, C", "J, Z", "I, V",
                                         "Q", "E", "1", "3", "T", "Y", "Return, Space", "Backspace, Right Shift",
                                         "Up", "Down", "Left", "Right", "None", "None", "None", "None"};
    // Select is "Keypad ." rather than "Keypad +", the volume key (listed).
    const std::vector<std::string> p2 = {"Keypad 8", "Keypad 5", "Keypad 4", "Keypad 6", "Keypad 1", "Keypad 2",
                                         "Keypad 0", "Keypad 3", "Keypad 7", "Keypad 9", "Keypad /", "Keypad *",
                                         "None", "None", "Keypad Enter", "Keypad .", "None", "None", "None", "None",
                                         "None", "None", "None", "None"};
    ASSERT_EQ(sections.size(), 6u);
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(sections["player1"][inputs[i]], p1[i]) << inputs[i];
        EXPECT_EQ(sections["player2"][inputs[i]], p2[i]) << inputs[i];
        for (const char* other : {"player3", "player4", "player5"})
            EXPECT_EQ(sections[other][inputs[i]], inputs[i] == "rs_up" ? "F24" : "None") << other << " " << inputs[i];
    }
    for (int p = 1; p <= 5; ++p) EXPECT_EQ(sections["player" + std::to_string(p)].size(), inputs.size()) << p;
    const std::map<std::string, std::string> guncon = {
        {"trigger", "Mouse1"}, {"a", "Mouse3, A"}, {"b", "Mouse2, D"}, {"no_light", "Mouse4"}, {"offscreen_shot", "W"}};
    EXPECT_EQ(sections["guncon"], guncon);
    std::map<std::string, int> owner;  // key -> player
    for (int p = 1; p <= 5; ++p) {
        for (const auto& [input, keys] : sections["player" + std::to_string(p)]) {
            std::istringstream names(keys);
            for (std::string name; std::getline(names, name, ',');) {
                name.erase(0, name.find_first_not_of(' '));
                // F24 only keeps players 3 to 5 from being unbound: it works
                // the right stick, which the game never reads.
                if (name == "None" || name == "F24") continue;
                const auto [at, fresh] = owner.emplace(name, p);
                EXPECT_TRUE(fresh || at->second == p) << name << " is player " << at->second << "'s and player " << p << "'s";
            }
        }
    }
}

// ---- Callbacks ----

std::string launcher_notes() {
    char json[4096];
    psx_start_launcher_status_json(json, sizeof json);
    return json;
}

TEST(LauncherCallbacks, DiscVerdictsAndTheirStatusLines) {
    TempDir dir;
    const fs::path disc = Tamarind::test::make_serial_disc(dir / "usa", "SLUS_999.99");
    RecompLauncherCDiscVerify v{};
    EXPECT_EQ(ae_disc_verify("", &v), 0);
    g_lnch_expected_serial = "SLUS-99999";
    g_lnch_has_crc = false;
    ASSERT_EQ(ae_disc_verify(disc.string().c_str(), &v), 1);
    EXPECT_EQ(v.verdict, 1);
    EXPECT_EQ(v.roster_match, 1);
    EXPECT_STREQ(v.serial, "SLUS-99999");
    EXPECT_EQ(v.tracks_as_expected, 1);
    // A CRC mismatch alone is a warning.
    g_lnch_has_crc = true;
    g_lnch_expected_crc = 0x12345678;
    ASSERT_EQ(ae_disc_verify(disc.string().c_str(), &v), 1);
    EXPECT_EQ(v.verdict, 2);
    g_lnch_has_crc = false;
    // A wanted serial that is missing.
    g_lnch_expected_serial = "SLES-12345";
    ASSERT_EQ(ae_disc_verify(disc.string().c_str(), &v), 1);
    EXPECT_EQ(v.verdict, 3);
    EXPECT_EQ(v.roster_match, 2);
    EXPECT_STREQ(v.serial, "SLUS-99999");
    EXPECT_NE(launcher_notes().find("verdict=refused serial=SLUS-99999 expected=SLES-12345 tracks="),
              std::string::npos);
    EXPECT_NE(launcher_notes().find("; the disc does not carry the expected serial"), std::string::npos)
        << launcher_notes();
    // The required original disc overrides a good verdict.
    g_lnch_expected_serial.clear();
    g_lnch_required_disc_check = [](const fs::path&, std::string& reason) {
        reason = "not the original disc";
        return false;
    };
    ASSERT_EQ(ae_disc_verify(disc.string().c_str(), &v), 1);
    g_lnch_required_disc_check = nullptr;
    EXPECT_EQ(v.verdict, 3);
    EXPECT_STREQ(v.note, "not the original disc");
    // A multi-disc roster judges a disc when no serial is expected.
    g_lnch_disc_roster.roster_judgement = [](const fs::path&, const std::string& serial, std::string& list,
                                             bool& matches) {
        list = "SLUS-11111, SLUS-22222";
        matches = serial == "SLUS-11111";
        return true;
    };
    ASSERT_EQ(ae_disc_verify(disc.string().c_str(), &v), 1);
    g_lnch_disc_roster.roster_judgement = nullptr;
    EXPECT_EQ(v.roster_match, 2);
    EXPECT_EQ(v.verdict, 3);
    EXPECT_STREQ(v.expected_serials, "SLUS-11111, SLUS-22222");
    EXPECT_NE(launcher_notes().find("expected=SLUS-11111, SLUS-22222 tracks="), std::string::npos);
    // An image that does not open: the line ends in what identification
    // said about it.
    const std::string missing = (dir / "missing.cue").string();
    const std::string why = TamarindV4::identify_disc(missing, "", 0, false, false, nullptr).message;
    ASSERT_FALSE(why.empty());
    std::string why_json;  // as the status record writes it
    for (const char ch : why) why_json += ch == '"' || ch == '\\' ? std::string("\\") + ch : std::string(1, ch);
    ASSERT_EQ(ae_disc_verify(missing.c_str(), &v), 1);
    EXPECT_EQ(v.verdict, 3);
    EXPECT_NE(launcher_notes().find("verdict=refused serial= expected= tracks=0; " + why_json + "\""), std::string::npos)
        << launcher_notes();
}

// Where netplay checks are wanted, the disc is held to what the game's
// online play asks of it.
TEST(LauncherCallbacks, ANetplayDiscCheckHoldsTheDiscToTheMatchsExpectation) {
    TempDir dir;
    const fs::path disc = Tamarind::test::make_serial_disc(dir / "usa", "SLUS_999.99");
    g_lnch_expected_serial = "SLUS-99999";
    g_lnch_has_crc = false;
    g_lnch_netplay_available = true;
    g_netplay_disc_expect = {};
    RecompLauncherCDiscVerify v{};
    ASSERT_EQ(ae_disc_verify(disc.string().c_str(), &v), 1);
    EXPECT_EQ(v.verdict, 1);
    EXPECT_EQ(v.tracks_as_expected, 1);
    g_netplay_disc_expect.required_tracks = 3;
    ASSERT_EQ(ae_disc_verify(disc.string().c_str(), &v), 1);
    EXPECT_EQ(v.tracks_as_expected, 0);
    EXPECT_EQ(v.verdict, 2);
    EXPECT_FALSE(g_session_netplay_disc_ok);
    g_netplay_disc_expect = {};
    g_lnch_netplay_available = false;
    g_lnch_expected_serial.clear();
}

TEST(LauncherCallbacks, DiscCheckModePrintsItsLineAndStatus) {
    TempDir dir;
    const fs::path disc = Tamarind::test::make_serial_disc(dir / "usa", "SLUS_999.99");
    testing::internal::CaptureStdout();
    EXPECT_EQ(launcher_disc_check("SLUS-99999", 0, false, disc.string(), "/g/game.toml", nullptr), 0);
    EXPECT_EQ(launcher_disc_check("SLES-12345", 0, true, disc.string(), "", nullptr), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("launcher-disc-check expected=SLUS-99999 serial=SLUS-99999 verdict=1 iso=1 handoff=0 "
                       "crc_required=0 config=/g/game.toml\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("expected=SLES-12345 serial=SLUS-99999 verdict=3 iso=1 handoff=0 crc_required=1 config=\n"),
              std::string::npos)
        << out;
}

// A chosen BIOS file is opened, measured, read whole and its CRC-32 named;
// what follows depends on whether the build can use it.
TEST(LauncherCallbacks, AChosenBiosFileIsReadWholeAndJudged) {
    TempDir dir;
    struct Restore {
        bool regen = g_lnch_can_regen;
        uint32_t registered = psx_bios_registry_count;
        ~Restore() {
            g_lnch_can_regen = regen;
            psx_bios_registry_count = registered;
        }
    } const restore;
    g_lnch_can_regen = true;  // the file is examined whatever the build holds
    RecompLauncherCBiosVerify v{};
    ASSERT_EQ(ae_bios_verify((dir / "none.bin").string().c_str(), &v), 1);
    EXPECT_STREQ(v.status, "BIOS file not found.");
    EXPECT_EQ(v.usable, 0);
    EXPECT_NE(launcher_notes().find("BIOS file not found."), std::string::npos) << launcher_notes();
    std::string rom(524288, '\0');
    rom[0] = 'Z';
    write_file(dir / "rom.bin", rom);
    char crc_text[128];
    std::snprintf(crc_text, sizeof crc_text, "CRC32 %08X (this build pins , whose identity is not recorded here).",
                  crc32_compute(reinterpret_cast<const uint8_t*>(rom.data()), rom.size()));
    // With no backend registered any such file is usable.
    psx_bios_registry_count = 0;
    ASSERT_EQ(ae_bios_verify((dir / "rom.bin").string().c_str(), &v), 1);
    psx_bios_registry_count = restore.registered;
    EXPECT_STREQ(v.status, crc_text);
    EXPECT_EQ(v.usable, 1);
    EXPECT_EQ(v.recognised, 1);
    if (restore.registered > 0) {
        // No registered backend is for this file and it is no known retail
        // image.
        ASSERT_EQ(ae_bios_verify((dir / "rom.bin").string().c_str(), &v), 1);
        EXPECT_STREQ(v.status, "This BIOS is not compiled into the current build. Generate & rebuild to switch (or "
                               "use Zovirarodu).");
        EXPECT_EQ(v.usable, 0);
        EXPECT_EQ(v.needs_preparation, 1);
    }
}

TEST(LauncherCallbacks, BiosChecksAndMemoryCards) {
    TempDir dir;
    write_file(dir / "big.bin", std::string(1 << 20, '\0'));
    RecompLauncherCBiosVerify v{};
    EXPECT_EQ(ae_bios_verify(nullptr, nullptr), 0);
    ASSERT_EQ(ae_bios_verify((dir / "big.bin").string().c_str(), &v), 1);
    if (v.status == std::string("This build runs only the BIOS image its BIOS profile names. To use this file, "
                                "point rom in the profile (bios.toml) at it.")) {
        EXPECT_EQ(v.usable, 0);
    } else {
        EXPECT_STREQ(v.status, "BIOS must be exactly 524288 bytes (got 1048576). Use .BIN.");
    }
    const bool allowed = s_zovirarodu_allowed;
    s_zovirarodu_allowed = true;
    ASSERT_EQ(ae_bios_verify("", &v), 1);
    if (psx_bios_bundled()) {
        // The build's own BIOS without a profile: a start would be refused,
        // so it is not usable, and the launcher is told why and what to do.
        EXPECT_EQ(v.usable, 0);
        EXPECT_EQ(v.profile_state, 3);
        EXPECT_STREQ(v.status, "No BIOS profile, so no BIOS image can be checked");
        EXPECT_NE(std::string(v.detail).find("add the line bios_config = \"bios.toml\""), std::string::npos)
            << v.detail;
        // With the image its profile names it is.
        const std::vector<uint8_t> rom = Tamarind::test::synthetic_bios_image(6);
        write_file(dir / "scph.bin", std::string(rom.begin(), rom.end()));
        s_bundled_bios_rel = (dir / "scph.bin").string();
        ASSERT_TRUE(bios_set_builtin_identity(Tamarind::test::sha256_hex(rom)));
        ASSERT_EQ(ae_bios_verify("", &v), 1);
        EXPECT_EQ(v.usable, 1);
        EXPECT_EQ(v.profile_state, 1);
        EXPECT_STREQ(v.status, "BIOS image found; its SHA-256 matches the BIOS profile");
        EXPECT_EQ(std::string(v.detail), (dir / "scph.bin").string());
        bios_resolve_reset();
        s_zovirarodu_allowed = true;
    }
    s_zovirarodu_allowed = false;
    ASSERT_EQ(ae_bios_verify("", &v), 1);
    EXPECT_STREQ(v.status, "PlayStation BIOS required (.BIN).");
    s_zovirarodu_allowed = allowed;

    RecompLauncherCMemcard card{};
    EXPECT_EQ(ae_memcard_inspect("", &card), 0);
    ASSERT_EQ(ae_memcard_inspect((dir / "none.mcd").string().c_str(), &card), 1);
    EXPECT_EQ(card.valid, 0);
    write_file(dir / "card.mcd",
               std::string(reinterpret_cast<const char*>(ruckus_complete_save()), 131072));
    ASSERT_EQ(ae_memcard_inspect((dir / "card.mcd").string().c_str(), &card), 1);
    EXPECT_EQ(card.valid, 1);
    EXPECT_EQ(card.used_blocks, 1);
    EXPECT_EQ(card.block_used[0], 1);

    char out[64] = "x", error[128] = "x";
    EXPECT_EQ(ae_prepare_disc((dir / "missing.bin").string().c_str(), out, sizeof out, error, sizeof error), 0);
    EXPECT_STREQ(error, "Source dump not found.");
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(ae_bios_prepare("", error, sizeof error, nullptr, nullptr));
    EXPECT_STREQ(error, "No BIOS selected.");
}

// The preparation script runs under the interpreter a Linux system has by
// that name, with each path one whole argument (blanks included).
TEST(LauncherCallbacks, TheDiscPreparationScriptRunsAndItsSheetIsHandedBack) {
    TempDir dir;
    const fs::path root = dir / "game folder";
    fs::create_directories(root / "tools");
    write_file(root / ".gitignore", "");
    write_file(root / "tools" / "prepare_disc.py",
               "import os, sys\n"
               "src, out = sys.argv[1], sys.argv[sys.argv.index('--out-dir') + 1]\n"
               "assert os.path.isfile(src), src\n"
               "open(os.path.join(out, 'Quarn Showdown (USA).cue'), 'w').write('FILE \"x.bin\" BINARY\\n')\n");
    write_file(dir / "my dump.iso", std::string(2448, '\0'));
    const std::string exe = (root / "Ruckus_Zovirarodu").string();
    runtime_paths_set_module_path_for_test(exe.c_str(), true);
    char out[1024] = "x", error[256] = "x";
    const int made = ae_prepare_disc((dir / "my dump.iso").string().c_str(), out, sizeof out, error, sizeof error);
    runtime_paths_set_module_path_for_test(nullptr, false);
    ASSERT_EQ(made, 1) << error;
    EXPECT_STREQ(error, "");
    EXPECT_EQ(fs::path(out).filename(), "Quarn Showdown (USA).cue");
    EXPECT_TRUE(fs::exists(root / "quarn" / "Quarn Showdown (USA).cue"));
}

// The script's other endings: a failure names its exit status, a data file
// alone is handed back, and a script that wrote neither is not a success.
TEST(LauncherCallbacks, TheDiscPreparationScriptsOtherEndings) {
    struct Case {
        const char* script_tail;
        int made;
        const char* out_name;
        const char* error;
    } const cases[] = {
        {"sys.exit(3)\n", 0, "", "prepare_disc.py failed (exit 3). Check the dump is 2448 bytes/sector."},
        {"open(os.path.join(out, 'Quarn Showdown (USA).bin'), 'wb').write(b'')\n", 1, "Quarn Showdown (USA).bin", ""},
        {"pass\n", 0, "", "prepare_disc finished but no .cue/.bin was written."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path root = dir / "game";
        fs::create_directories(root / "tools");
        write_file(root / ".gitignore", "");
        write_file(root / "tools" / "prepare_disc.py",
                   std::string("import os, sys\nout = sys.argv[sys.argv.index('--out-dir') + 1]\n") + c.script_tail);
        write_file(dir / "dump.iso", std::string(2448, '\0'));
        const std::string exe = (root / "Ruckus_Zovirarodu").string();
        runtime_paths_set_module_path_for_test(exe.c_str(), true);
        char out[1024] = "x", error[256] = "x";
        const int made = ae_prepare_disc((dir / "dump.iso").string().c_str(), out, sizeof out, error, sizeof error);
        runtime_paths_set_module_path_for_test(nullptr, false);
        EXPECT_EQ(made, c.made) << c.script_tail;
        EXPECT_STREQ(error, c.error) << c.script_tail;
        EXPECT_EQ(fs::path(out).filename().string(), c.out_name) << c.script_tail;
    }
}

// ---- The launcher run against a test window ----

struct TestWindow {
    int result = 2;
    std::string out;
    std::function<void(RecompLauncherCSettings&, RecompLauncherCGameInfo&)> choose;
    int calls = 0;
    std::string title;
};
TestWindow* s_window = nullptr;

int test_window(const char* title, void* settings, void* info, const char*, const char*, char* out, size_t size) {
    s_window->calls++;
    s_window->title = title;
    if (s_window->choose) {
        s_window->choose(*static_cast<RecompLauncherCSettings*>(settings), *static_cast<RecompLauncherCGameInfo*>(info));
    }
    std::snprintf(out, size, "%s", s_window->out.c_str());
    return s_window->result;
}

class LauncherRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_window = &window;
        launcher_set_window_for_test(test_window);
        exe = (dir / "ruckus").string();
        runtime_paths_set_module_path_for_test(exe.c_str(), true);
        run.argv0 = exe.c_str();
        run.title = "Ruckus";
        run.game_id = "SLUS-99999";
        run.settings_path = dir / "settings.toml";
        run.languages = {"en", "fr"};
        run.init_video = [this] { return video_ok; };
        run.shutdown_video = [this] { ++shutdowns; };
        run.join_overlay_worker = [this] { ++joins; };
        run.relaunch = [this](const std::string& path) {
            relaunched = path;
            return 0;
        };
    }
    void TearDown() override {
        launcher_set_window_for_test(nullptr);
        runtime_paths_set_module_path_for_test(nullptr, false);
        s_window = nullptr;
    }
    // The start's launcher run, with this fixture's window system and worker.
    LauncherRun seeded_from(StartState& st) {
        LauncherRun seeded = launcher_run_from_start(st, exe.c_str());
        seeded.init_video = run.init_video;
        seeded.shutdown_video = run.shutdown_video;
        seeded.join_overlay_worker = run.join_overlay_worker;
        return seeded;
    }
    TempDir dir;
    std::string exe;
    TestWindow window;
    LauncherRun run;
    bool video_ok = true;
    int shutdowns = 0, joins = 0;
    std::string relaunched;
};

TEST_F(LauncherRunTest, DecisionFollowsRequestSwitchesAndSettings) {
    EXPECT_TRUE(launcher_wanted(true, true, true, true));
    EXPECT_FALSE(launcher_wanted(false, true, false, false));
    EXPECT_FALSE(launcher_wanted(false, false, true, false));
    EXPECT_FALSE(launcher_wanted(false, false, false, true));
    EXPECT_TRUE(launcher_wanted(false, false, false, false));
    // No window system: the direct start, without a window.
    video_ok = false;
    EXPECT_EQ(launcher_run(run), -1);
    EXPECT_EQ(window.calls, 0);
}

TEST_F(LauncherRunTest, PlayAppliesAndSavesTheChoices) {
    const fs::path disc = Tamarind::test::make_serial_disc(dir / "disc", "SLUS_999.99");
    write_file(dir / "game.toml", "# mine\n[controller]\nmultitap_analog = true\n");
    run.game_toml = dir / "game.toml";
    window.result = 0;
    window.out = disc.string();
    window.choose = [](RecompLauncherCSettings& s, RecompLauncherCGameInfo& info) {
        EXPECT_STREQ(info.platform_key, "psx");
        s.renderer_index = 0;
        s.language = 1;
        s.multitap_analog = 0;
        s.bios_path[0] = '\0';  // the player cleared the BIOS
        s.deadzone[0] = 20;  // the start showed 10 %
        std::snprintf(s.player_name, sizeof s.player_name, "Ann");
    };
    ASSERT_EQ(launcher_run(run), -1);
    EXPECT_EQ(window.title, "Ruckus - Launcher");
    EXPECT_EQ(run.bios, fs::path("bios/zovirarodu.bin"));
    EXPECT_FALSE(run.bios_selected);
    EXPECT_EQ(read_file(dir / "bios.cfg"), "\n");
    EXPECT_EQ(run.current_disc, disc.string());
    // Remembered relative to the program's folder, and read back to the same disc.
    EXPECT_EQ(read_file(dir / "disc.cfg"), "disc/boot.cue\n");
    EXPECT_EQ(read_cached_path(run.argv0, "disc.cfg"), disc);
    EXPECT_EQ(read_file(dir / "game.toml"), "# mine\n[controller]\nmultitap_analog = false\n");
    const TamarindV4::UserSettings saved = TamarindV4::load_user_settings(dir / "settings.toml");
    EXPECT_EQ(saved.renderer, 0);
    EXPECT_EQ(saved.language, "fr");
    EXPECT_EQ(saved.player_name, "Ann");
    EXPECT_EQ(saved.pad_deadzone[0], 6553);
    EXPECT_EQ(joins, 0);
}

// game.toml's controller locks reach the launcher: a locked type is the one
// every player takes, a locked device hides the players' tabs.
TEST_F(LauncherRunTest, TheGamesControllerLocksReachTheLauncher) {
    struct Case {
        const char* controller;
        int changeable, type, tabs_hidden;
    };
    const Case cases[] = {
        {"", 1, 1, 0},
        {"lock_mode = true\np1_mode = \"digital\"\n", 0, 2, 0},
        {"lock_device = true\n", 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        Tamarind::test::GameTomlProject project;
        const TamarindV4::GameConfig config =
            project.load(Tamarind::test::minimal_game("", "", std::string("[controller]\n") + c.controller));
        StartState st;
        st.settings_path = dir / "settings.toml";
        testing::internal::CaptureStdout();
        game_config_handoff(config, st.game);
        testing::internal::GetCapturedStdout();
        LauncherRun seeded = seeded_from(st);
        RecompLauncherCGameInfo shown{};
        window.result = 1;
        window.choose = [&shown](RecompLauncherCSettings&, RecompLauncherCGameInfo& info) { shown = info; };
        launcher_run(seeded);
        EXPECT_EQ(shown.controller_types_changeable, c.changeable);
        EXPECT_EQ(shown.locked_controller_type, c.type);
        EXPECT_EQ(shown.player_tabs_hidden, c.tabs_hidden);
    }
}

// The start's launcher step: the run is seeded from the start so far, and a
// play result comes back as the BIOS, disc and gamepads of the start with
// its settings applied to the runtime.
TEST_F(LauncherRunTest, PlayResultGoesBackIntoTheStart) {
    const fs::path disc = Tamarind::test::make_serial_disc(dir / "disc", "SLUS_999.99");
    StartState st;
    st.settings_path = dir / "settings.toml";
    st.game.name = "Ruckus";
    st.game.game_id = "SLUS-99999";
    st.language = "fr";
    st.languages = {"en", "fr"};
    st.pad_mode[1] = 2;
    st.cli.bios_path = (dir / "bios" / "mine.bin").string();
    st.cli.bios_selected = true;
    LauncherRun seeded = launcher_run_from_start(st, exe.c_str());
    EXPECT_EQ(seeded.title, "Ruckus");
    EXPECT_EQ(seeded.snapshot.language, "fr");  // settings.toml is silent: the start's value
    EXPECT_EQ(seeded.snapshot.pad_mode[1], 2);
    EXPECT_TRUE(seeded.bios_selected);
    EXPECT_EQ(seeded.netplay, &st.netplay);
    seeded.init_video = run.init_video;
    seeded.shutdown_video = run.shutdown_video;
    seeded.join_overlay_worker = run.join_overlay_worker;

    window.result = 0;
    window.out = disc.string();
    window.choose = [](RecompLauncherCSettings& s, RecompLauncherCGameInfo&) {
        s.renderer_index = 0;
        s.fullscreen = 1;
        s.vsync = 2;  // off
        s.display_aspect = 1;
        s.bios_path[0] = '\0';
        s.input_source[0] = 2;
        s.pad_slot[0] = 3;
    };
    g_fullscreen = 0;
    g_video_renderer = 1;
    g_video_vsync = 1;
    const int rc = launcher_run(seeded);
    EXPECT_EQ(launcher_result_to_start(st, seeded, rc, exe.c_str()), -1);
    EXPECT_FALSE(st.cli.bios_selected);  // the player cleared the BIOS
    EXPECT_TRUE(st.cli.disc_given);
    EXPECT_EQ(st.cli.disc, disc.string());
    EXPECT_EQ(st.current_disc, disc);
    EXPECT_EQ(st.pad_number[0], 3);
    EXPECT_EQ(g_fullscreen, 1);
    EXPECT_EQ(g_video_renderer, 0);
    EXPECT_EQ(g_video_vsync, 0);
    g_fullscreen = 0;
    g_video_renderer = 1;
    g_video_vsync = 1;

    // Any other result leaves the start as it was.
    StartState untouched;
    LauncherRun closed;
    closed.result = 1;
    EXPECT_EQ(launcher_result_to_start(untouched, closed, 0, exe.c_str()), 0);
    EXPECT_FALSE(untouched.cli.disc_given);
}

TEST(LauncherNetplay, SlotCountOfALaunchedMatch) {
    RecompLauncherCNetplayLaunch l{};
    l.slot_limit = 3;
    EXPECT_EQ(launcher_netplay_slots(l, 4), 3);
    l.slot = 4;
    EXPECT_EQ(launcher_netplay_slots(l, 4), 5);
    l.slot = 7;
    EXPECT_EQ(launcher_netplay_slots(l, 4), 5);
    l.host_spectates = 1;
    EXPECT_EQ(launcher_netplay_slots(l, 4), 6);
    l = {};
    EXPECT_EQ(launcher_netplay_slots(l, 1), 2);  // the game's players, at least two
    EXPECT_EQ(launcher_netplay_slots(l, 4), 4);
    l.player_count = 3;
    EXPECT_EQ(launcher_netplay_slots(l, 4), 3);
    l.slot = 3;
    EXPECT_EQ(launcher_netplay_slots(l, 4), 4);
}

TEST_F(LauncherRunTest, PlayTakesTheLaunchersNetplayMatch) {
    PsxNetplayConfig config{};
    run.netplay = &config;
    run.players = 4;
    window.result = 0;
    window.choose = [](RecompLauncherCSettings& s, RecompLauncherCGameInfo&) {
        s.netplay_launch.active = 1;
        s.netplay_launch.slot = 1;
        s.netplay_launch.session = 77;
        std::snprintf(s.netplay_launch.peer, sizeof s.netplay_launch.peer, "127.0.0.1:7000");
        s.netplay_launch.prediction = 7;
        s.netplay_launch.force_relay = 1;
        s.netplay_launch.rollback = 1;
        s.netplay_launch.guest_memcard = 1;
        s.netplay_launch.host_spectates = 1;
        s.netplay_launch.flag_a = 5;  // an observer seat, as any non-zero word
        s.netplay_launch.flag_b = 2;
        s.netplay_launch.value = 42;
        s.netplay_launch.seat_map[0] = 3;  // ignored: the match carries no seat list
    };
    testing::internal::CaptureStdout();
    ASSERT_EQ(launcher_run(run), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(config.enabled, 1);
    EXPECT_EQ(config.slot, 1);
    EXPECT_EQ(config.slots, 4);
    // The match's own switches reach the session, not the defaults.
    EXPECT_EQ(config.prediction, 7);
    EXPECT_EQ(config.force_turn, 1);
    EXPECT_EQ(config.mode, 1);
    EXPECT_EQ(config.guest_memcard, 1);
    EXPECT_EQ(config.host_spectates, 1);
    EXPECT_EQ(config.spectator, 1);
    EXPECT_EQ(config.handoff_flag, 1);
    EXPECT_EQ(config.handoff_value, 42);
    EXPECT_EQ(config.seat_map_valid, 0);
    for (int seat : config.seat_map) EXPECT_EQ(seat, -1);
    EXPECT_EQ(config.requested_slots, 4);  // no slot count in the match: the computed one
    EXPECT_STREQ(config.peer, "127.0.0.1:7000");
    EXPECT_TRUE(run.netplay_from_lobby);
    EXPECT_NE(out.find("tamarind: launcher netplay slot=1 slots=4 mask=0x0 bind= peer=127.0.0.1:7000 session=77\n"),
              std::string::npos)
        << out;
}

TEST_F(LauncherRunTest, PlayTakesTheMatchsSeatsMaskAndSlotCount) {
    PsxNetplayConfig config{};
    run.netplay = &config;
    run.players = 4;
    window.result = 0;
    window.choose = [](RecompLauncherCSettings& s, RecompLauncherCGameInfo&) {
        s.netplay_launch.active = 1;
        s.netplay_launch.slot = 0;
        s.netplay_launch.slot_limit = 3;
        s.netplay_launch.mask = 0x5;
        s.netplay_launch.seat_map_valid = 1;
        for (int i = 0; i < 9; ++i) s.netplay_launch.seat_map[i] = 8 - i;
    };
    testing::internal::CaptureStdout();
    ASSERT_EQ(launcher_run(run), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(config.slots, 3);
    EXPECT_EQ(config.requested_slots, 3);
    EXPECT_EQ(config.seat_mask, 0x5u);
    EXPECT_EQ(config.seat_map_valid, 1);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(config.seat_map[i], 8 - i) << i;
    EXPECT_NE(out.find("slot=0 slots=3 mask=0x5 "), std::string::npos) << out;
}

// settings.toml is silent: the launcher shows the values the start already
// runs with (game.toml's), and a Play that changes nothing keeps them.
TEST_F(LauncherRunTest, SilentSettingsShowAndKeepTheRunningChoices) {
    StartState st;
    st.settings_path = dir / "settings.toml";
    const int saved[] = {g_video_vsync, g_fullscreen, g_video_aspect_num, g_video_aspect_den, g_video_win_w};
    g_video_vsync = 0;
    g_fullscreen = 1;
    g_video_aspect_num = 16;
    g_video_aspect_den = 9;
    g_video_win_w = 1920;
    st.multitap = false;
    st.card_enabled[1] = false;
    st.pad_deadzone[0] = 9000;
    // A game without Select shortcuts, a slower fast-forward in toggle mode
    // and a finer mouse.
    const int saved_pads[] = {g_hotkey_pad_rewind, g_hotkey_pad_save_state_menu, g_hotkey_pad_fast_forward,
                              g_fast_forward_toggle_mode};
    const double saved_ff = g_fast_forward_preference, saved_mouse = g_runtime_settings.mouse_sensitivity;
    g_hotkey_pad_rewind = g_hotkey_pad_save_state_menu = g_hotkey_pad_fast_forward = 0;
    g_fast_forward_preference = 2;
    g_fast_forward_toggle_mode = 1;
    g_runtime_settings.mouse_sensitivity = 0.5;
    LauncherRun seeded = seeded_from(st);
    RecompLauncherCSettings shown{};
    window.result = 0;
    window.choose = [&](RecompLauncherCSettings& s, RecompLauncherCGameInfo&) { shown = s; };
    const int rc = launcher_run(seeded);
    EXPECT_EQ(launcher_result_to_start(st, seeded, rc, exe.c_str()), -1);
    EXPECT_EQ(shown.vsync, 2);           // off
    EXPECT_EQ(shown.display_aspect, 1);  // 16:9
    EXPECT_EQ(shown.fullscreen, 1);
    EXPECT_EQ(shown.window_size, 1920);
    EXPECT_EQ(shown.multitap, 0);
    EXPECT_EQ(shown.memcard_enabled[1], -1);
    EXPECT_EQ(shown.deadzone[0], 27);  // 9000 of 32767
    EXPECT_FALSE(st.multitap);
    EXPECT_FALSE(st.card_enabled[1]);
    EXPECT_EQ(g_video_vsync, 0);
    EXPECT_EQ(g_fullscreen, 1);
    EXPECT_EQ(g_video_aspect_num, 16);
    EXPECT_EQ(g_video_aspect_den, 9);
    EXPECT_EQ(g_video_win_w, 1920);
    EXPECT_EQ(seeded.snapshot.rewind_pad, 0);
    EXPECT_EQ(g_hotkey_pad_rewind, 0);
    EXPECT_EQ(g_hotkey_pad_save_state_menu, 0);
    EXPECT_EQ(g_hotkey_pad_fast_forward, 0);
    EXPECT_EQ(g_fast_forward_preference, 2);
    EXPECT_EQ(g_fast_forward_toggle_mode, 1);
    EXPECT_EQ(g_runtime_settings.mouse_sensitivity, 0.5);
    g_hotkey_pad_rewind = saved_pads[0];
    g_hotkey_pad_save_state_menu = saved_pads[1];
    g_hotkey_pad_fast_forward = saved_pads[2];
    g_fast_forward_toggle_mode = saved_pads[3];
    g_fast_forward_preference = saved_ff;
    g_runtime_settings.mouse_sensitivity = saved_mouse;
    g_video_vsync = saved[0];
    g_fullscreen = saved[1];
    g_video_aspect_num = saved[2];
    g_video_aspect_den = saved[3];
    g_video_win_w = saved[4];
}

// The player's lobby server and a game that locks every pad to digital are
// settled at start and reach the launcher's run: the lobby address is in
// the settings it is handed, and a multitap analog switch the player turns
// on there stays off, in the running pads and in game.toml.
TEST_F(LauncherRunTest, TheStartsLobbyServerAndDigitalLockReachTheLauncher) {
    write_file(dir / "settings.toml", "[netplay]\nlobby_url = \"wss://lobby.example/room\"\n");
    write_file(dir / "game.toml", "[controller]\nmultitap_analog = false\n");
    StartState st;
    st.game.lock_mode = true;
    for (int& mode : st.game.pad_mode) mode = 2;
    st.game.in_use = true;
    st.game.path = dir / "game.toml";
    sio_set_multitap_analog(1);
    testing::internal::CaptureStdout();
    player_settings_at_start(st, exe.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_lnch_lobby_url, "wss://lobby.example/room");
    EXPECT_TRUE(g_force_digital_pads);
    EXPECT_EQ(sio_get_multitap_analog(), 0);
    LauncherRun seeded = seeded_from(st);
    EXPECT_TRUE(seeded.snapshot.has_lobby_url);
    EXPECT_EQ(seeded.snapshot.lobby_url, "wss://lobby.example/room");
    window.result = 0;
    window.choose = [](RecompLauncherCSettings& s, RecompLauncherCGameInfo&) { s.multitap_analog = 1; };
    const int rc = launcher_run(seeded);
    EXPECT_EQ(launcher_result_to_start(st, seeded, rc, exe.c_str()), -1);
    EXPECT_EQ(sio_get_multitap_analog(), 0);
    EXPECT_EQ(read_file(dir / "game.toml"), "[controller]\nmultitap_analog = false\n");
    EXPECT_EQ(TamarindV4::load_user_settings(dir / "settings.toml").lobby_url, "wss://lobby.example/room");
    g_lnch_lobby_url.clear();
    g_force_digital_pads = false;
    g_controller_mode_locked = false;
}

// The launcher still shows the retired switches (movie skip, turbo loads,
// frame generation and interpolation); a game started from it runs with
// each of them off, whatever the player chose there.
TEST_F(LauncherRunTest, PlayLeavesTheRetiredSwitchesOff) {
    StartState st;
    st.settings_path = dir / "settings.toml";
    LauncherRun seeded = seeded_from(st);
    window.result = 0;
    window.choose = [](RecompLauncherCSettings& s, RecompLauncherCGameInfo&) {
        s.skip_fmv = 1;
        s.turbo_loads = 1;
        s.frame_generation = 1;
    };
    g_frame_interpolation = 1;
    const int rc = launcher_run(seeded);
    EXPECT_EQ(launcher_result_to_start(st, seeded, rc, exe.c_str()), -1);
    EXPECT_EQ(g_auto_skip_fmv, 0);
    EXPECT_EQ(g_turbo_loads_enabled, 0);
    EXPECT_EQ(g_frame_generation, 0);
    EXPECT_EQ(g_frame_interpolation, 0);
}

// The code-generation host's actions, when it attaches them, make the
// launcher able to regenerate and switch the BIOS choice on, and stand in
// for the preparation of a BIOS module; without them a supported module
// build is offered.
TEST_F(LauncherRunTest, TheCodeGenerationActionsDecideRegenerationAndTheBiosPreparation) {
    ASSERT_NE(psx_bios_bundled(), nullptr) << "module builds need the build's own BIOS";
    const char* path = std::getenv("PATH");
    const std::string saved_path = path ? path : "";
    struct Case {
        bool codegen, modules;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codegen ? "code generation" : "no code generation") +
                     (c.modules ? ", modules" : ", no modules"));
        const fs::path project = dir / "project";
        fs::remove_all(project);
        if (c.codegen) {
            fs::create_directories(project / "tamarind");
            write_file(project / "game.toml", "[game]\n");
            write_file(project / "tamarind" / "tamarind_cli.py", "# generator\n");
            setenv("RUCKUSRECOMP_PROJECT_ROOT", project.c_str(), 1);
        } else {
            unsetenv("RUCKUSRECOMP_PROJECT_ROOT");
        }
        const fs::path tools = dir / "overlay_toolchain";
        fs::remove_all(tools);
        if (c.modules) {
            fs::create_directories(tools / "python");
            fs::create_directories(tools / "tcc");
            for (const char* f : {"python/python", "bios_module_build.py", "tamarind-bios", "tcc/tcc"})
                write_file(tools / f, "x");
        }
        ASSERT_EQ(psx_bios_module_supported(dir.path().string().c_str()) != 0, c.modules);
        RecompLauncherCGameInfo shown{};
        window.result = 2;
        window.choose = [&shown](RecompLauncherCSettings&, RecompLauncherCGameInfo& info) { shown = info; };
        testing::internal::CaptureStderr();
        launcher_run(run);
        testing::internal::GetCapturedStderr();
        const bool regen = c.codegen || psx_bios_registry_count == 0;
        EXPECT_EQ(shown.generate_offered != 0, c.codegen);
        EXPECT_EQ(g_lnch_can_regen, regen);
        EXPECT_EQ(shown.bios_applies != 0, psx_bios_has_selectable() || regen || c.modules);
        EXPECT_EQ(shown.bios_prepare != nullptr, c.modules && !c.codegen);
        EXPECT_EQ(shown.bios_prepare_title != nullptr, c.modules && !c.codegen);
    }
    unsetenv("RUCKUSRECOMP_PROJECT_ROOT");
    setenv("PATH", saved_path.c_str(), 1);
    g_lnch_can_regen = false;
}

// The BIOS named on the command line is the one the launcher shows and, when
// the player leaves it, the one the game starts with; settings.toml's and
// bios.cfg's stand behind it.
TEST_F(LauncherRunTest, TheCommandLinesBiosIsTheOneTheLauncherShows) {
    struct Restore {
        bool regen = g_lnch_can_regen;
        uint32_t registered = psx_bios_registry_count;
        ~Restore() {
            g_lnch_can_regen = regen;
            psx_bios_registry_count = registered;
        }
    } const restore;
    // No backend registered: the BIOS is the player's to choose, and any
    // whole image is usable.
    psx_bios_registry_count = 0;
    g_lnch_can_regen = true;
    fs::create_directories(dir / "bios");
    for (const char* name : {"mine.bin", "remembered.bin", "settings.bin"}) {
        write_file(dir / "bios" / name, std::string(524288, name[0]));
    }
    struct Case {
        const char* settings;  // settings.toml's text
        bool command_line;
        const char* shown;
    } const cases[] = {
        {"", true, "mine.bin"},
        {"[bios]\npath = \"bios/settings.bin\"\n", true, "mine.bin"},
        {"[bios]\npath = \"bios/settings.bin\"\n", false, "settings.bin"},
        {"", false, "remembered.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + (c.command_line ? " with a command-line BIOS" : ""));
        write_file(dir / "settings.toml", c.settings);
        write_cached_path(exe.c_str(), "bios.cfg", dir / "bios" / "remembered.bin");  // PLAY rewrites it
        StartState st;
        st.settings_path = dir / "settings.toml";
        if (c.command_line) {
            st.cli.bios_path = (dir / "bios" / "mine.bin").string();
            st.cli.bios_selected = true;
        }
        LauncherRun seeded = seeded_from(st);
        std::string shown;
        window.result = 0;
        window.choose = [&shown](RecompLauncherCSettings& s, RecompLauncherCGameInfo&) { shown = s.bios_path; };
        testing::internal::CaptureStdout();
        const int rc = launcher_run(seeded);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(launcher_result_to_start(st, seeded, rc, exe.c_str()), -1);
        EXPECT_EQ(shown, (dir / "bios" / c.shown).string());
        EXPECT_TRUE(st.cli.bios_selected);
        EXPECT_EQ(fs::path(st.cli.bios_path), dir / "bios" / c.shown);
    }
}

// The disc the launcher is handed is held to the serial of its own place in
// the game's roster: the second disc of a two-disc game is a good disc, with
// nothing to set up; a disc of neither is not.
TEST_F(LauncherRunTest, EachDiscOfTheRosterIsHeldToItsOwnSerial) {
    struct Restore {
        uint32_t registered = psx_bios_registry_count;
        std::vector<fs::path> roster = g_disc_metadata_roster;
        std::vector<std::string> serials = g_disc_serials;
        ~Restore() {
            psx_bios_registry_count = registered;
            g_disc_metadata_roster = roster;
            g_disc_serials = serials;
        }
    } const restore;
    psx_bios_registry_count = 0;  // any whole image is a usable BIOS
    write_file(dir / "scph.bin", std::string(524288, 'B'));
    const fs::path first = Tamarind::test::make_serial_disc(dir / "disc1", "SLUS_999.99");
    const fs::path second = Tamarind::test::make_serial_disc(dir / "disc2", "SLUS_999.98");
    const fs::path other = Tamarind::test::make_serial_disc(dir / "other", "SLUS_111.11");
    g_disc_metadata_roster = {first, second};
    g_disc_serials = {"SLUS-99999", "SLUS-99998"};
    run.discs = {first, second};
    struct Case {
        fs::path disc;
        int setup_needed;
    } const cases[] = {{first, 0}, {second, 0}, {other, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disc.string());
        run.snapshot.bios_path = dir / "scph.bin";
        run.current_disc = c.disc.string();
        RecompLauncherCGameInfo shown{};
        window.result = 2;
        window.choose = [&shown](RecompLauncherCSettings&, RecompLauncherCGameInfo& info) { shown = info; };
        EXPECT_EQ(launcher_run(run), -1);
        EXPECT_EQ(shown.setup_needed, c.setup_needed);
    }
}

TEST_F(LauncherRunTest, MemoryCardFolderFromTheCommandLineIsKept) {
    window.result = 0;
    run.memcard_dir_from_command_line = true;
    run.snapshot.has_memcard_dir = true;
    run.snapshot.memcard_dir = "cards";
    ASSERT_EQ(launcher_run(run), -1);
    EXPECT_EQ(run.snapshot.memcard_dir, fs::path("cards"));
    run.memcard_dir_from_command_line = false;
    ASSERT_EQ(launcher_run(run), -1);
    EXPECT_EQ(run.snapshot.memcard_dir, dir / "cards");
}

TEST_F(LauncherRunTest, ClosedSavesTheChoicesAndExits) {
    window.result = 1;
    window.choose = [](RecompLauncherCSettings& s, RecompLauncherCGameInfo&) { s.volume = 40; };
    testing::internal::CaptureStdout();
    EXPECT_EQ(launcher_run(run), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("tamarind: launcher closed; exiting.\n"), std::string::npos);
    EXPECT_EQ(TamarindV4::load_user_settings(dir / "settings.toml").volume, 40);
    EXPECT_FALSE(fs::exists(dir / "bios.cfg"));
    EXPECT_FALSE(fs::exists(dir / "disc.cfg"));
    EXPECT_EQ(joins, 1);
    EXPECT_EQ(shutdowns, 1);
}

TEST_F(LauncherRunTest, NoWindowRelaunchAndHandOff) {
    window.result = 2;
    EXPECT_EQ(launcher_run(run), -1);
    window.result = -5;
    EXPECT_EQ(launcher_run(run), -1);
    EXPECT_FALSE(fs::exists(dir / "settings.toml"));  // nothing read back or saved

    window.result = 3;
    window.out = "/games/rebuilt.cue";
    testing::internal::CaptureStdout();
    EXPECT_EQ(launcher_run(run), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("relaunch after generate/rebuild"), std::string::npos);
    EXPECT_EQ(relaunched, "/games/rebuilt.cue");
    EXPECT_EQ(joins, 1);
    run.relaunch = [](const std::string&) { return 1; };
    EXPECT_EQ(launcher_run(run), 1);

    // A hand-off with no backend picked cannot start anything.
    window.result = 4;
    EXPECT_EQ(launcher_run(run), 1);
    EXPECT_EQ(joins, 3);
    EXPECT_EQ(shutdowns, 1);
}

// Without a code-generation host nothing remembers the disc for the next
// start: the program is started again with its launcher open on that disc.
TEST(LauncherRelaunch, WithoutTheCodeGenerationHostTheProgramStartsAgainOnTheDisc) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(launcher_self_relaunch_arguments("/opt/ruckus/Ruckus_Zovirarodu", "/games/rebuilt.cue"),
              (Args{"/opt/ruckus/Ruckus_Zovirarodu", "--launcher", "--disc", "/games/rebuilt.cue"}));
    EXPECT_EQ(launcher_self_relaunch_arguments("/opt/ruckus/Ruckus_Zovirarodu", ""),
              (Args{"/opt/ruckus/Ruckus_Zovirarodu", "--launcher"}));
    // A disc path with blanks stays one argument.
    EXPECT_EQ(launcher_self_relaunch_arguments("r", "/my games/a b.cue").back(), "/my games/a b.cue");
}

}  // namespace
