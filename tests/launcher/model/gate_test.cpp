// The PLAY gate, the skip switch, the audio device and the label texts.
#include "launcher/model/gate.h"

#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Tamarind::test::psx_model;

TEST(LauncherGate, DiscIdentityPatchAndJobRules) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g, {}, "/discs/game.cue");
    std::snprintf(m->rom_size_text, sizeof m->rom_size_text, "%s", "600.00 MB (4800 Mbit)");
    m->disc_verdict = 0;
    EXPECT_EQ(launcher_model_can_launch(m.get()), 0) << "no disc verdict yet";
    struct Verdict {
        int verdict, allowed;
    } verdicts[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
    for (const Verdict& v : verdicts) {
        m->disc_verdict = v.verdict;
        EXPECT_EQ(launcher_model_can_launch(m.get()), v.allowed) << "verdict " << v.verdict;
    }
    m->disc_verdict = 1;
    // The size text of a chosen file says whether it could be measured; the
    // name a known dump gave it has no say.
    struct Size {
        const char* text;
        int allowed;
    } sizes[] = {{"--", 0}, {"-", 1}, {"--x", 1}, {"600.00 MB (4800 Mbit)", 1}};
    for (const Size& size : sizes) {
        std::snprintf(m->rom_size_text, sizeof m->rom_size_text, "%s", size.text);
        std::snprintf(m->rom_identity, sizeof m->rom_identity, "%s", "--");
        EXPECT_EQ(launcher_model_can_launch(m.get()), size.allowed) << "size '" << size.text << "'";
    }
    // A patch switch left on without a patch blocks only where patches exist.
    m->settings.rom_patch_enabled = 1;
    EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
    m->rom_patches_offered = true;
    EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
    std::snprintf(m->settings.rom_patch_path, sizeof m->settings.rom_patch_path, "/p.ips");
    EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
    m->job_running = true;
    EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
    m->job_running = false;
    m->rom_chosen = false;
    EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
    EXPECT_EQ(launcher_model_can_launch(nullptr), 0);
}

// A disc path that names a pipe or a folder is no content: nothing is read
// from it (the pipe is not waited on), its size is unknown and PLAY stays
// off whatever verdict the disc check gave.
TEST(LauncherGate, APipeOrAFolderChosenAsTheDiscKeepsPlayOff) {
    Tamarind::test::TempDir dir;
    const std::string pipe = (dir / "game.cue").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = (dir / "folder.cue").string();
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    for (const std::string& path : {pipe, folder}) {
        RecompLauncherCGameInfo g{};
        auto m = psx_model(g, {}, path.c_str());
        ASSERT_TRUE(m->rom_chosen) << path;
        EXPECT_STREQ(m->rom_size_text, "--") << path;
        m->disc_verdict = 1;
        EXPECT_EQ(launcher_model_can_launch(m.get()), 0) << path;
    }
}

TEST(LauncherGate, CartridgeWithFingerprintsMustVerify) {
    RecompLauncherCGameInfo g{};
    g.platform_name = "SUPER NINTENDO";
    Tamarind::test::TempDir dir;
    const std::string rom = (dir / "game.sfc").string();
    Tamarind::test::write_file(rom, std::string(0x8000, '\x5A'));
    LauncherModel m{};
    launcher_model_init(&m, nullptr, &g, rom.c_str());
    EXPECT_EQ(launcher_model_can_launch(&m), 1) << "nothing to verify against";
    g.rom_has_crc32 = 1;
    g.rom_crc32 = 0x1234;
    EXPECT_EQ(launcher_model_can_launch(&m), 0);
    m.rom_verdict = 1;
    EXPECT_EQ(launcher_model_can_launch(&m), 1);
}

TEST(LauncherGate, SkipSwitchAsksOnlyToTurnOn) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    launcher_model_request_skip_toggle(m.get());
    EXPECT_TRUE(m->skip_prompt_open);
    EXPECT_EQ(m->settings.skip_launcher, 0);
    launcher_model_skip_cancel(m.get());
    EXPECT_FALSE(m->skip_prompt_open);
    launcher_model_request_skip_toggle(m.get());
    launcher_model_skip_confirm(m.get());
    EXPECT_EQ(m->settings.skip_launcher, 1);
    EXPECT_FALSE(m->skip_prompt_open);
    launcher_model_request_skip_toggle(m.get());
    EXPECT_EQ(m->settings.skip_launcher, 0);
    EXPECT_FALSE(m->skip_prompt_open);
}

TEST(LauncherGate, AudioDeviceAndFormattedLabels) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    EXPECT_STREQ(launcher_model_audio_device_label(m.get()), "(system default)");
    launcher_model_set_audio_device(m.get(), std::string(200, 'd').c_str());
    EXPECT_EQ(std::strlen(launcher_model_audio_device_label(m.get())), 127u);
    launcher_model_set_audio_device(m.get(), nullptr);
    EXPECT_STREQ(launcher_model_audio_device_label(m.get()), "(system default)");

    m->settings.audio_rate = 44100;
    const char* first = launcher_model_freq_label(m.get());
    EXPECT_STREQ(first, "44100 Hz");
    m->settings.audio_rate = 48000;
    EXPECT_EQ(launcher_model_freq_label(m.get()), first) << "one static buffer";
    EXPECT_STREQ(first, "48000 Hz");
    m->settings.window_scale = 0;
    EXPECT_STREQ(launcher_model_scale_label(m.get()), "1x");
    m->settings.window_scale = 3;
    EXPECT_STREQ(launcher_model_scale_label(m.get()), "3x");
}

// Every name of the three tables in its place, and "?" on either side.
TEST(LauncherGate, NameTables) {
    const std::vector<std::string> buttons = {"Up", "Down", "Left", "Right", "A", "B",
                                              "X",  "Y",    "L",    "R",     "Start", "Select"};
    const std::vector<std::string> hotkeys = {
        "Fullscreen",   "Reset",           "Pause",           "Pause (dimmed)",  "Fast-forward",
        "Window bigger", "Window smaller", "Volume up",       "Volume down",     "FPS readout",
        "Toggle renderer", "Solar level up", "Solar level down", "Resume live solar", "Rewind",
        "Save states menu", "Open launcher", "Fast-forward toggle", "Quick save",  "Quick load",
        "Screenshot"};
    const std::vector<std::string> views = {"Dashboard", "Settings", "Controller",   "Netplay",
                                            "Mods",      "Assist Tools", "Credits", "Lobby"};
    const struct {
        const char* (*name)(int);
        const std::vector<std::string>* names;
    } tables[] = {{launcher_button_name, &buttons}, {launcher_hotkey_name, &hotkeys}, {launcher_view_name, &views}};
    for (const auto& t : tables) {
        const int n = static_cast<int>(t.names->size());
        for (int i = 0; i < n; ++i) EXPECT_EQ(t.name(i), (*t.names)[static_cast<size_t>(i)]) << i;
        EXPECT_STREQ(t.name(-1), "?");
        EXPECT_STREQ(t.name(n), "?") << n;
    }
    EXPECT_EQ(hotkeys.size(), 21u);
}

// Each start error the host's netplay client reports, word for word; a code
// without its own explanation leaves the client's message to the caller.
TEST(LauncherGate, RelayErrorTexts) {
    const struct {
        const char* code;
        int flag;
        const char* text;
    } cases[] = {
        {nullptr, 0, nullptr},
        {"", 1, nullptr},
        {"timeout", 1, nullptr},
        {"ice_not_connected", 0,
         "Couldn't start: not every player has a connection to the host yet. Wait for each seat to show connected, "
         "remove anyone stuck, and press Play again. Spectators can't join a match carried by the host."},
        {"host_relay_unproven", 1,
         "Couldn't start through the host: a guest hasn't proven it can reach you. Wait for every seat to show "
         "connected, then press Play again."},
        {"host_relay_spectators", 0,
         "A match carried by the host can't include spectators. Remove them and press Play again."},
        {"relay_unavailable", 1,
         "Couldn't start through the host. A guest has no connection to you yet. Wait for each seat to show "
         "connected and remove any spectators."},
        {"relay_unavailable", 0,
         "Couldn't start through the host. A guest can't reach your port, or no public endpoint was found. Check "
         "port forwarding/UPnP and remove any spectators."},
        {"RELAY_UNAVAILABLE", 0, nullptr},
    };
    for (const auto& c : cases) {
        const char* got = launcher_model_relay_error_text(c.code, c.flag);
        if (!c.text) {
            EXPECT_EQ(got, nullptr) << (c.code ? c.code : "(null)");
        } else {
            EXPECT_STREQ(got, c.text) << c.code << " flag " << c.flag;
        }
    }
}

}  // namespace
