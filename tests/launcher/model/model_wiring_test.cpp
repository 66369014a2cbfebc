// The model's side of the start-from scan and hand-over, the ROM patch
// choice and the automation script's model commands.
#include "launcher/controls/capture.h"
#include "launcher/controls/input.h"
#include "launcher/model/handover.h"
#include "launcher/model/model_wiring.h"
#include "launcher/ui/script.h"
#include "launcher/model/bios.h"
#include "launcher/model/discs.h"
#include "launcher/model/wizard.h"

#include "tests/launcher/psx_model_fixture.h"
#include "runtime/core/switches.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <utime.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

using Tamarind::test::psx_model;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

// A save state as the scan reads it: the image magic, the build hash at
// byte 16, dated `time`.
void save_state(const fs::path& p, int64_t time) {
    std::string b(64, '\0');
    const uint32_t words[] = {0x50535842u, 0, 0, 0, 0x1234ABCDu};
    std::memcpy(b.data(), words, sizeof words);
    fs::create_directories(p.parent_path());
    write_file(p, b);
    struct utimbuf t{static_cast<time_t>(time), static_cast<time_t>(time)};
    ASSERT_EQ(::utime(p.c_str(), &t), 0);
}

fs::path state_name(const fs::path& root, int slot, int n = 0) {
    char name[64];
    std::snprintf(name, sizeof name, "state_0000ABCD_disc%d_slot%02d.pst", 1 + n, slot);
    return root / "saves" / "zovirarodu" / name;
}

class ModelHandover : public testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        psx_start_handover_reset_for_test();
    }
    void TearDown() override { SetUp(); }
    static std::string value(PsxSwitchId id) {
        const char* v = psx_switch(id);
        return v ? v : "<unset>";
    }
};

TEST_F(ModelHandover, ThirtyStatesGiveTwentyFourRowsAndSixOlder) {
    TempDir dir;
    for (int i = 0; i < 30; ++i) save_state(state_name(dir.path(), i % 10, i / 10), 1000000 + i);
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    ASSERT_TRUE(launcher_model_start_from_available(m.get()));
    psx_start_from_load(m.get(), dir.path().string().c_str(), nullptr);
    EXPECT_EQ(launcher_model_start_count(m.get()), 24);
    EXPECT_EQ(launcher_model_start_selected(m.get()), -1);
    LauncherStartSummary summary;
    std::memcpy(&summary, m->start_tag, sizeof summary);
    EXPECT_EQ(summary.older_states, 6u);
    EXPECT_EQ(summary.other, 0u);
    EXPECT_EQ(summary.build_known, 0u) << "no hash header in this folder";
    EXPECT_EQ(launcher_model_start_entry(m.get(), 0)->time, 1000029);

    // Without the list nothing is scanned.
    m->start_from_offered = false;
    psx_start_from_load(m.get(), dir.path().string().c_str(), nullptr);
    m->start_from_offered = true;
    EXPECT_EQ(launcher_model_start_count(m.get()), 24);
}

TEST_F(ModelHandover, SlotThreeSetsTheSwitchThroughTheClose) {
    TempDir dir;
    save_state(state_name(dir.path(), 3), 2000);
    save_state(state_name(dir.path(), 5), 1000);
    RecompLauncherCGameInfo g{};
    g.record_replay_offered = 1;
    auto m = psx_model(g);
    psx_start_from_load(m.get(), dir.path().string().c_str(), nullptr);
    ASSERT_EQ(launcher_model_start_count(m.get()), 2);
    ASSERT_EQ(launcher_model_start_entry(m.get(), 0)->slot, 3);
    launcher_model_select_start(m.get(), 0);
    launcher_model_start_from_on_close(m.get(), PSX_LAUNCHER_END_PLAY);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "3");

    // A later end without play removes what this hand-over set.
    launcher_model_start_from_on_close(m.get(), PSX_LAUNCHER_END_OTHER);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "<unset>");
    // A netplay session always starts from power-on.
    m->settings.netplay_launch.active = 1;
    launcher_model_start_from_on_close(m.get(), PSX_LAUNCHER_END_PLAY);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "<unset>");
    m->settings.netplay_launch.active = 0;
    // Recording a replay returns the selection to power-on.
    m->settings.record_replay = 1;
    launcher_model_start_from_on_close(m.get(), PSX_LAUNCHER_END_PLAY);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "<unset>");
    EXPECT_EQ(launcher_model_start_selected(m.get()), -1);
}

// The hand-over reads the model's own selection; a relaunch clears, and
// without the start-from list nothing is handed over.
TEST_F(ModelHandover, TheHandOverTakesTheModelsSelection) {
    TempDir dir;
    save_state(state_name(dir.path(), 4), 2000);
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    psx_start_from_load(m.get(), dir.path().string().c_str(), nullptr);
    ASSERT_EQ(launcher_model_start_count(m.get()), 1);
    launcher_model_select_start(m.get(), 0);

    PsxStartVars vars;
    psx_start_from_vars(m.get(), 0, &vars);
    EXPECT_STREQ(vars.load_slot.name, "PSX_LOAD_SLOT");
    EXPECT_STREQ(vars.load_slot.value, "4");
    EXPECT_STREQ(vars.replay_file.name, "PSX_REPLAY_FILE");
    EXPECT_STREQ(vars.replay_file.value, "");
    psx_start_from_vars(m.get(), 1, &vars);
    EXPECT_STREQ(vars.load_slot.value, "");
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "<unset>") << "computing the values touches nothing";

    EXPECT_EQ(psx_start_from_apply(m.get(), 0), 1);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "4");
    launcher_model_start_from_on_close(m.get(), PSX_LAUNCHER_END_RELAUNCH);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "<unset>") << "a relaunch clears";

    m->start_from_offered = false;
    launcher_model_start_from_on_close(m.get(), PSX_LAUNCHER_END_PLAY);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "<unset>") << "without the start-from list nothing is handed over";
    m->start_from_offered = true;
    launcher_model_start_from_on_close(m.get(), PSX_LAUNCHER_END_PLAY);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "4");
}

TEST(ModelRomPatch, PreparedThroughTheModelsFields) {
    TempDir dir;
    const fs::path rom = dir / "game.smc";
    write_file(rom, "ABCDEFGH");
    write_file(dir / "fix.ips", std::string("PATCH") + std::string("\0\0\1\0\1z", 6) + "EOF");
    fs::create_directory(dir / "cache");
    const std::string cache = (dir / "cache").string() + "/";
    RecompLauncherCGameInfo g{};
    g.platform_name = "SUPER NINTENDO";
    g.rom_patches_offered = 1;
    g.rom_patch_texts[1] = cache.c_str();
    LauncherModel m{};
    launcher_model_init(&m, nullptr, &g, rom.string().c_str());

    launcher_model_toggle_rom_patch(&m);
    EXPECT_STREQ(launcher_model_rom_patch_status(&m), "Select a patch file first.");
    const std::string patch = (dir / "fix.ips").string();
    launcher_model_set_rom_patch(&m, patch.c_str());
    EXPECT_EQ(m.settings.rom_patch_enabled, 1);
    EXPECT_STREQ(launcher_model_rom_patch_status(&m), "");
    EXPECT_EQ(launcher_model_prepare_rom_patch(&m), 0);
    EXPECT_STREQ(launcher_model_rom_patch_status(&m), "The source ROM must verify before applying a patch.");

    m.rom_verdict = 1;
    std::snprintf(m.rom_sha1, sizeof m.rom_sha1, "%s", "00112233445566778899aabbccddeeff00112233");
    ASSERT_EQ(launcher_model_prepare_rom_patch(&m), 1) << launcher_model_rom_patch_status(&m);
    EXPECT_STREQ(launcher_model_rom_patch_status(&m), "Patch prepared and checksum-verified.");
    const std::string cached = m.prepared_path;
    EXPECT_EQ(launcher_model_effective_rom_path(&m), cached) << "the launch takes the patched image";
    EXPECT_EQ(std::string(m.prepared_sha1), m.settings.rom_patch_sha1);
    EXPECT_EQ(cached.rfind(cache + "00112233445566778899aabbccddeeff00112233-", 0), 0u) << cached;
    EXPECT_EQ(cached.substr(cached.size() - 4), ".smc");
    std::ifstream in(cached, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "AzCDEFGH");
    EXPECT_EQ(std::strlen(m.settings.rom_patch_sha1), 40u);
    EXPECT_EQ(std::strlen(m.settings.rom_patch_crc32), 8u);
    EXPECT_EQ(std::string(m.settings.rom_patch_source), rom.string());

    // Another content choice forgets what was prepared for the old one.
    const fs::path second = dir / "second.smc";
    write_file(second, "HGFEDCBA");
    launcher_model_set_rom(&m, second.string().c_str());
    EXPECT_STREQ(m.prepared_path, "");
    EXPECT_STREQ(m.prepared_sha1, "");
    EXPECT_EQ(launcher_model_effective_rom_path(&m), second.string());
    launcher_model_set_rom(&m, rom.string().c_str());
    m.rom_verdict = 1;
    std::snprintf(m.rom_sha1, sizeof m.rom_sha1, "%s", "00112233445566778899aabbccddeeff00112233");
    ASSERT_EQ(launcher_model_prepare_rom_patch(&m), 1);
    EXPECT_EQ(std::string(m.prepared_path), cached);

    launcher_model_toggle_rom_patch(&m);
    EXPECT_EQ(m.settings.rom_patch_enabled, 0);
    EXPECT_STREQ(m.prepared_path, "") << "a toggle forgets the prepared cache";
    launcher_model_clear_rom_patch(&m);
    EXPECT_STREQ(m.settings.rom_patch_path, "");
    EXPECT_EQ(launcher_model_prepare_rom_patch(nullptr), 1);

    // The PlayStation host offers no patches: the setter does nothing and the
    // launch takes the unpatched disc.
    RecompLauncherCGameInfo psx{};
    auto p = psx_model(psx, {}, "/discs/game.cue");
    launcher_model_set_rom_patch(p.get(), patch.c_str());
    EXPECT_EQ(p->settings.rom_patch_enabled, 0);
    EXPECT_EQ(launcher_model_prepare_rom_patch(p.get()), 1);
    EXPECT_STREQ(p->settings.rom_patch_source, "/discs/game.cue");
}

int g_feature_asked = -1;

class ModelScript : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        provider_.feature_get = [](void*, int index, RecompLauncherCModFeature* out) {
            g_feature_asked = index;
            std::snprintf(out->id, sizeof out->id, "feature");
            return 1;
        };
        g_.mod_provider = &provider_;
        g_.player_count = 4;
        g_.assist_count = 2;
        model_ = psx_model(g_);  // installs the model's script operations
    }
    void TearDown() override {
        launcher_debug_shutdown();
        launcher_input_shutdown();
        launcher_debug_init_script(nullptr);
        SDL_Quit();
    }
    int run(int limit = 100) {
        for (int i = 1; i <= limit; ++i)
            if (launcher_debug_step(nullptr, model_.get()) == 1) return i;
        return -1;
    }
    RecompLauncherCModProvider provider_{};
    RecompLauncherCGameInfo g_{};
    std::unique_ptr<LauncherModel> model_;
};

TEST_F(ModelScript, ModelCommandsReachTheModel) {
    launcher_debug_init_script("player:9;tab:1;cardtab:3;mod-select:2;resource-import:pack:/tmp/x.png;view:settings;"
                               "capbtn:4;capassist:1,1");
    EXPECT_EQ(run(), 9);
    LauncherModel& m = *model_;
    EXPECT_EQ(m.current_player, 7);
    EXPECT_EQ(m.player_tab, 1);
    EXPECT_EQ(m.card_tab, 1);
    EXPECT_EQ(m.mod_selected, 2);
    EXPECT_EQ(g_feature_asked, 2) << "the selected mod's feature";
    EXPECT_EQ(m.view, 1);
    EXPECT_TRUE(m.capture.capture_active);
    EXPECT_TRUE(m.capture.assist_capture_active);
    EXPECT_TRUE(m.capture.capture_from_pad);
    EXPECT_EQ(m.capture.capture_button, 1);
    EXPECT_EQ(m.exit_request, 2) << "the end of the script leaves without playing";

    launcher_debug_init_script("caphk:5;cappad:2");
    m.exit_request = 0;
    EXPECT_EQ(run(), 3);
    EXPECT_TRUE(m.capture.capture_from_pad);
    EXPECT_EQ(m.capture.capture_button, 2);
    EXPECT_FALSE(m.capture.hotkey_capture_active) << "a button capture ends the hotkey capture";
}

// The resource name is whatever stands before the next ":" (at most 95
// characters), an empty one too; without that ":" nothing is asked.
TEST_F(ModelScript, AResourceImportTakesTheNameBeforeItsColon) {
    const struct {
        const char* script;
        bool asked;
    } cases[] = {{"resource-import::/tmp/x.png", true},
                 {"resource-import:pack", false},
                 {"resource-import:pack:/tmp/x.png", true}};
    for (const auto& c : cases) {
        model_->exit_request = 0;
        model_->mod_selected = 3;
        g_feature_asked = -1;
        launcher_debug_init_script(c.script);
        EXPECT_EQ(run(), 2) << c.script;
        EXPECT_EQ(g_feature_asked, c.asked ? 3 : -1) << c.script;
    }
    const std::string long_name = "resource-import:" + std::string(96, 'n') + ":/tmp/x.png";
    model_->exit_request = 0;
    g_feature_asked = -1;
    launcher_debug_init_script(long_name.c_str());
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(g_feature_asked, -1) << "a name of 96 characters";
}

// A capture asked for an assist the game does not have never starts, so the
// next key still reaches the interface.
TEST_F(ModelScript, AnAssistCaptureBeyondTheGamesAssistsDoesNotStart) {
    for (const char* script : {"capassist:2,1", "capassist:-1,0", "capassist:7,0"}) {
        launcher_model_cancel_capture(model_.get());
        model_->exit_request = 0;
        launcher_debug_init_script(script);
        EXPECT_EQ(run(), 2) << script;
        EXPECT_FALSE(model_->capture.capture_active) << script;
        EXPECT_FALSE(model_->capture.assist_capture_active) << script;
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_A;
        EXPECT_EQ(try_capture(model_.get(), key), 0) << script << ": the key belongs to the interface";
    }
    launcher_debug_init_script("capassist:1,0");
    model_->exit_request = 0;
    EXPECT_EQ(run(), 2);
    EXPECT_TRUE(model_->capture.capture_active && model_->capture.assist_capture_active) << "the game's last assist";
    EXPECT_EQ(model_->capture.capture_button, 1);
}

// The assist and the pad flag saturate: wrapped, 4294967297 would be assist
// 1 and 4294967296 a keyboard capture.
TEST_F(ModelScript, AnAssistCaptureNumberPastAnIntIsNotItsLowBits) {
    const struct {
        const char* script;
        bool capturing, from_gamepad;
    } cases[] = {{"capassist:4294967297,1", false, false},
                 {"capassist:-4294967295,1", false, false},
                 {"capassist:1,4294967296", true, true},
                 {"capassist:1,0", true, false}};
    for (const auto& c : cases) {
        launcher_model_cancel_capture(model_.get());
        model_->exit_request = 0;
        launcher_debug_init_script(c.script);
        EXPECT_EQ(run(), 2) << c.script;
        EXPECT_EQ(model_->capture.capture_active, c.capturing) << c.script;
        if (c.capturing) {
            EXPECT_EQ(model_->capture.capture_from_pad, c.from_gamepad) << c.script;
        }
    }
}

TEST_F(ModelScript, WaitReadyHoldsWhileAJobRuns) {
    model_->job_running = true;
    launcher_debug_init_script("wait-ready;view:settings");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(launcher_debug_step(nullptr, model_.get()), 0);
    EXPECT_EQ(model_->view, 0);
    model_->job_running = false;
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(model_->view, 1);
}

// A launch PLAY asked for is prepared in the background: the script holds
// until it has started or failed, so a "quit" after it cannot cancel it.
TEST_F(ModelScript, WaitReadyHoldsWhileALaunchIsPrepared) {
    launcher_model_launch_request(model_.get());
    launcher_debug_init_script("wait-ready;view:settings");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(launcher_debug_step(nullptr, model_.get()), 0);
    EXPECT_EQ(model_->view, 0);
    launcher_model_launch_finish(model_.get(), false);  // the preparation failed
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(model_->view, 1);
}

TEST_F(ModelScript, ThreeVirtualPadsAttachTwo) {
    launcher_debug_init_script("vpad:add;vpad:add;vpad:add");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 4);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[dbg] vpad 1 attached"), std::string::npos) << log;
    EXPECT_EQ(log.find("vpad 2"), std::string::npos) << log;
    EXPECT_EQ(SDL_NumJoysticks(), 2);
}

}  // namespace
