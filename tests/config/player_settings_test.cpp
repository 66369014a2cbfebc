#include "config/player_settings.h"

#include "config/host_enhancements.h"
#include "config/runtime_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

// A mod runtime table with a given number of features of its own.
struct FakeMods {
    int features = 5;
    int sets = 0;
    std::string last_set;
};
FakeMods g_mods;

RecompLauncherCModProvider fake_table() {
    RecompLauncherCModProvider t;
    std::memset(&t, 0, sizeof t);
    t.user = &g_mods;
    t.error = [](void*) -> const char* { return "mod error"; };
    t.feature_count = [](void* u) { return static_cast<FakeMods*>(u)->features; };
    t.feature_get = [](void*, int index, RecompLauncherCModFeature* out) {
        std::memset(out, 0, sizeof *out);
        std::snprintf(out->id, sizeof out->id, "mod%d", index);
        return 1;
    };
    t.feature_option_get = [](void*, const char*, const char*, int, RecompLauncherCModOption* out) {
        std::strcpy(out->id, "mod.option");
        return 1;
    };
    t.feature_enable = [](void*, const char*, const char*, int) { return 7; };
    t.feature_set_option = [](void* u, const char*, const char*, const char* option, const char*) {
        auto* m = static_cast<FakeMods*>(u);
        ++m->sets;
        m->last_set = option;
        return 1;
    };
    return t;
}

class PlayerSettingsPages : public ::testing::Test {
protected:
    void SetUp() override {
        original_ = fake_table();
        table_ = player_settings_install(&original_);
        path_ = dir_ / "settings.toml";
        player_settings_configure(path_, player_settings_baseline(false, false, false, 180, dir_ / "cards"));
    }
    int set(const char* feature, const char* option, const char* value) {
        return table_->feature_set_option(table_->user, kPlayerSettingsPackage, feature, option, value);
    }
    std::string error() { return table_->error(table_->user); }

    TempDir dir_;
    fs::path path_;
    RecompLauncherCModProvider original_;
    const RecompLauncherCModProvider* table_ = nullptr;
};

TEST_F(PlayerSettingsPages, InstallNeedsTheWrappedSlots) {
    ASSERT_NE(table_, &original_);
    EXPECT_EQ(table_->user, original_.user);
    RecompLauncherCModProvider partial = fake_table();
    partial.feature_set_option = nullptr;
    EXPECT_EQ(player_settings_install(&partial), &partial);
    EXPECT_EQ(player_settings_install(nullptr), nullptr);
}

TEST_F(PlayerSettingsPages, PagesFollowTheModFeatures) {
    EXPECT_EQ(table_->feature_count(table_->user), 8);
    RecompLauncherCModFeature f;
    ASSERT_EQ(table_->feature_get(table_->user, 4, &f), 1);
    EXPECT_STREQ(f.id, "mod4");
    const char* pages[][3] = {{"general", "General", "15"}, {"display", "Display", "30"}, {"pgxp", "PGXP", "4"}};
    for (int i = 0; i < 3; ++i) {
        std::memset(&f, 0x55, sizeof f);
        ASSERT_EQ(table_->feature_get(table_->user, 5 + i, &f), 1);
        EXPECT_STREQ(f.id, pages[i][0]);
        EXPECT_STREQ(f.group, pages[i][1]);
        EXPECT_STREQ(f.package_id, "psx.runtime.settings");
        EXPECT_EQ(f.option_count, uint32_t(std::stoi(pages[i][2])));
        EXPECT_EQ(f.enabled, 1u);
    }
    EXPECT_EQ(table_->feature_get(table_->user, 8, &f), 0);
    EXPECT_EQ(table_->feature_get(table_->user, 6, nullptr), 0);
}

TEST_F(PlayerSettingsPages, Options) {
    RecompLauncherCModOption o;
    const char* pkg = kPlayerSettingsPackage;
    ASSERT_EQ(table_->feature_option_get(table_->user, pkg, "display", 0, &o), 1);
    EXPECT_STREQ(o.id, "video.fov_scale");
    EXPECT_EQ(o.kind, uint32_t(RECOMP_OPTION_DECIMAL));
    EXPECT_STREQ(o.value, "1");
    ASSERT_EQ(table_->feature_option_get(table_->user, pkg, "display", 1, &o), 1);
    EXPECT_STREQ(o.id, "video.internal_resolution");
    EXPECT_EQ(o.kind, uint32_t(RECOMP_OPTION_CHOICE));
    EXPECT_EQ(o.choice_count, 42u);
    EXPECT_STREQ(o.value, "4x");
    EXPECT_NE(std::string(o.description).find("Saved to [video] internal_resolution. Applies next launch."),
              std::string::npos);
    EXPECT_EQ(table_->feature_option_get(table_->user, pkg, "display", 30, &o), 0);
    EXPECT_EQ(table_->feature_option_get(table_->user, pkg, "nope", 0, &o), 0);

    bool seen_aniso = false, seen_bloom = false;
    for (int i = 0; table_->feature_option_get(table_->user, pkg, "display", i, &o); ++i) {
        if (std::string(o.id) == "video.anisotropic_filtering") {
            seen_aniso = true;
            EXPECT_EQ(o.kind, uint32_t(RECOMP_OPTION_RANGE));
            EXPECT_EQ(o.min, 1);
            EXPECT_EQ(o.max, 16);
            EXPECT_EQ(o.step, 1);
        }
        if (std::string(o.id) == "video.bloom") {
            seen_bloom = true;
            EXPECT_EQ(o.kind, uint32_t(RECOMP_OPTION_DECIMAL));
            EXPECT_STREQ(o.group, "Display");
        }
        if (std::string(o.id) == "video.scanlines") {
            EXPECT_STREQ(o.group, "CRT filter");
        }
    }
    EXPECT_TRUE(seen_aniso && seen_bloom);
    // Other packages go to the mod runtime.
    ASSERT_EQ(table_->feature_option_get(table_->user, "some.mod", "f", 0, &o), 1);
    EXPECT_STREQ(o.id, "mod.option");
}

TEST_F(PlayerSettingsPages, Choices) {
    RecompLauncherCModChoice c;
    const char* pkg = kPlayerSettingsPackage;
    ASSERT_EQ(table_->feature_choice_get(table_->user, pkg, "display", "video.internal_resolution", 0, &c), 1);
    EXPECT_STREQ(c.value, "default");
    EXPECT_STREQ(c.label, "Game default");
    ASSERT_EQ(table_->feature_choice_get(table_->user, pkg, "display", "video.internal_resolution", 1, &c), 1);
    EXPECT_STREQ(c.value, "1x");
    EXPECT_STREQ(c.label, "1x (Native)");
    ASSERT_EQ(table_->feature_choice_get(table_->user, pkg, "display", "video.internal_resolution", 37, &c), 1);
    EXPECT_STREQ(c.label, "4K");
    EXPECT_EQ(table_->feature_choice_get(table_->user, pkg, "display", "video.internal_resolution", 42, &c), 0);
    ASSERT_EQ(table_->feature_choice_get(table_->user, pkg, "display", "video.texture_filtering", 2, &c), 1);
    EXPECT_STREQ(c.label, "Stable 3D (OpenGL)");
    EXPECT_EQ(table_->feature_choice_get(table_->user, pkg, "display", "video.bloom", 0, &c), 0);
    EXPECT_EQ(table_->feature_choice_get(table_->user, pkg, "display", "video.dithering", -1, &c), 0);
    // The wrapped table has no choice slot.
    EXPECT_EQ(table_->feature_choice_get(table_->user, "some.mod", "f", "o", 0, &c), 0);
}

// The launcher may ask with no feature or option id; the settings pages
// answer "nothing there" instead of reading through the missing text.
TEST_F(PlayerSettingsPages, NoFeatureOrOptionIdFindsNoRow) {
    const char* pkg = kPlayerSettingsPackage;
    RecompLauncherCModOption o;
    RecompLauncherCModChoice c;
    EXPECT_EQ(table_->feature_option_get(table_->user, pkg, nullptr, 0, &o), 0);
    EXPECT_EQ(table_->feature_choice_get(table_->user, pkg, "display", nullptr, 0, &c), 0);
    EXPECT_EQ(set(nullptr, "video.bloom", "1"), 0);
    EXPECT_EQ(set("display", nullptr, "1"), 0);
    EXPECT_EQ(error(), "That setting value is not valid.");
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(PlayerSettingsPages, SetValidatesAndSaves) {
    EXPECT_EQ(set("general", "video.rewind_depth", "120"), 0);
    EXPECT_EQ(error(), "That setting value is not valid.");
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(set("general", "video.bloom", "1"), 0);  // wrong page
    EXPECT_EQ(set("general", "video.nothing", "1"), 0);
    EXPECT_EQ(set("general", "video.rewind_depth", nullptr), 0);

    EXPECT_EQ(set("general", "video.rewind_depth", "150"), 1);
    EXPECT_EQ(error(), "mod error");  // no settings error: the wrapped table's shows
    EXPECT_EQ(set("display", "video.fov_scale", "2.5"), 1);
    EXPECT_EQ(set("general", "video.fast_boot", "true"), 1);
    const UserSettings s = load_user_settings(path_);
    EXPECT_EQ(s.extra_settings.at("video.rewind_depth"), "150");
    EXPECT_TRUE(s.has_fov_scale);
    EXPECT_EQ(s.fov_scale, 2.5);
    EXPECT_TRUE(s.has_fast_boot && s.fast_boot);
    EXPECT_EQ(player_settings_values().at("video.rewind_depth"), "150");

    // Other packages keep the wrapped behaviour.
    EXPECT_EQ(table_->feature_set_option(table_->user, "some.mod", "f", "o", "v"), 1);
    EXPECT_EQ(g_mods.last_set, "o");
    EXPECT_EQ(table_->feature_enable(table_->user, kPlayerSettingsPackage, "general", 0), 0);
    EXPECT_EQ(table_->feature_enable(table_->user, kPlayerSettingsPackage, "general", 1), 1);
    EXPECT_EQ(table_->feature_enable(table_->user, "some.mod", "f", 0), 7);
}

TEST_F(PlayerSettingsPages, BrokenFileIsNeverOverwritten) {
    write_file(path_, "[video\nbloom = 1\n");
    EXPECT_EQ(set("display", "video.bloom", "1.5"), 0);
    EXPECT_EQ(error(), "Settings file changed and is invalid. Fix it before saving.");
    EXPECT_EQ(read_file(path_), "[video\nbloom = 1\n");
}

TEST_F(PlayerSettingsPages, FailedSaveIsReported) {
    fs::create_directories(dir_ / "plain");
    write_file(dir_ / "file", "x");
    player_settings_configure(dir_ / "file" / "settings.toml", {});
    EXPECT_EQ(set("display", "video.bloom", "1.5"), 0);
    EXPECT_EQ(error(), "Could not save settings.toml.");
}

// An operation handed to the wrapped table reports through its error slot,
// never through a settings refusal made before it.
TEST_F(PlayerSettingsPages, AWrappedOperationReportsTheWrappedError) {
    original_.commit = [](void*, const char*) { return 0; };
    original_.commit_netplay = [](void*, const char*) { return 0; };
    table_ = player_settings_install(&original_);
    const struct {
        const char* name;
        std::function<int()> run;
    } cases[] = {
        {"commit", [&] { return table_->commit(table_->user, "game.cue"); }},
        {"netplay commit", [&] { return table_->commit_netplay(table_->user, "game.cue"); }},
        {"feature switch", [&] { return table_->feature_enable(table_->user, "some.mod", "f", 1); }},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(set("general", "video.nothing", "1"), 0) << c.name;
        ASSERT_EQ(error(), "That setting value is not valid.") << c.name;
        c.run();
        EXPECT_EQ(error(), "mod error") << c.name;
    }
    EXPECT_EQ(original_.commit(nullptr, nullptr), table_->commit(table_->user, "x")) << "the answer is the wrapped one";
}

TEST_F(PlayerSettingsPages, ConfigureOverlaysTheFile) {
    write_file(path_, "[video]\nbloom = 1.5\nfov_scale = 3\n");
    player_settings_configure(path_, player_settings_baseline(true, false, false, 180, "cards"));
    EXPECT_EQ(player_settings_values().at("video.bloom"), "1.5");
    EXPECT_EQ(player_settings_values().at("video.fov_scale"), "3");
    EXPECT_EQ(player_settings_values().at("video.fast_boot"), "true");
    EXPECT_EQ(player_settings_values().at("memcard.dir"), "cards");
}

TEST(PlayerSettings, LookupAndTypedAccess) {
    ASSERT_NE(player_setting_named("controller.mouse_capture"), nullptr);
    EXPECT_EQ(player_setting_named("video.rewind_interval"), &kExtraPlayerSettings.back());
    EXPECT_EQ(player_setting_named("video.nothing"), nullptr);

    UserSettings s;
    std::string v;
    EXPECT_FALSE(player_setting_typed_get(s, "video.fast_boot", v));
    player_setting_typed_set(s, "video.fast_boot", "true");
    player_setting_typed_set(s, "controller.mouse_capture", "yes");
    player_setting_typed_set(s, "controller.mouse_sensitivity", "0.1");
    player_setting_typed_set(s, "memcard.dir", "saves/cards");
    player_setting_typed_set(s, "video.bloom", "1.5");
    EXPECT_TRUE(s.has_fast_boot && s.fast_boot);
    EXPECT_TRUE(s.has_mouse_capture && !s.mouse_capture);
    ASSERT_TRUE(player_setting_typed_get(s, "controller.mouse_sensitivity", v));
    EXPECT_EQ(v, "0.10000000000000001");
    ASSERT_TRUE(player_setting_typed_get(s, "memcard.dir", v));
    EXPECT_EQ(v, "saves/cards");
    ASSERT_TRUE(player_setting_typed_get(s, "video.bloom", v));
    EXPECT_EQ(v, "1.5");
    EXPECT_EQ(player_setting_text(0.1f), "0.10000000149011612");
    EXPECT_EQ(player_setting_text(-3), "-3");
}

TEST(PlayerSettings, PlatformWord) {
    EXPECT_TRUE(lps_streq_ci("PSX"));
    EXPECT_TRUE(lps_streq_ci("Psx"));
    EXPECT_FALSE(lps_streq_ci("ps1"));
    EXPECT_FALSE(lps_streq_ci("psx "));
    EXPECT_FALSE(lps_streq_ci("ps"));
    EXPECT_FALSE(lps_streq_ci(nullptr));
}

TEST(PlayerSettings, MergeKeepsWhatOnlyTheFileHolds) {
    TempDir dir;
    const fs::path path = dir / "settings.toml";
    write_file(path,
               "legacy_builtin_settings_migrated = true\n[video]\nadaptive_view = true\nbloom = 0.5\n"
               "low_latency_input = false\n[corvane_timing]\nmode = \"easy\"\nextra_late = 9\n");
    player_settings_configure(path, {});
    UserSettings launcher;
    launcher.has_volume = true, launcher.volume = 30;
    launcher.extra_settings["video.dithering"] = "off";
    launcher.extra_settings["video.bloom"] = "2";
    player_settings_merge(launcher);
    EXPECT_TRUE(launcher.legacy_builtin_settings_migrated);
    EXPECT_TRUE(launcher.has_adaptive_view && launcher.adaptive_view);
    EXPECT_TRUE(launcher.has_timing_mode);
    EXPECT_EQ(launcher.timing_mode, "easy");
    EXPECT_EQ(launcher.timing_extra_late, 9);
    EXPECT_EQ(launcher.extra_settings.at("video.bloom"), "0.5");
    EXPECT_EQ(launcher.extra_settings.at("video.dithering"), "off");
    EXPECT_TRUE(launcher.has_low_latency_input && !launcher.low_latency_input);
    EXPECT_EQ(launcher.volume, 30);
}

TEST(PlayerSettings, Baseline) {
    g_runtime_settings.video_dynres_min = 720;
    g_runtime_settings.title_look.screen = 7;
    g_runtime_settings.title_look.fmv_filter = 9;
    g_runtime_settings.title_look.texture_filter = 2;
    g_runtime_settings.title_look.scanline_strength = 35;
    g_runtime_settings.video_ss_milli = 1500;
    g_runtime_settings.video_post_aa = 5;
    PlayerSettingValues b = player_settings_baseline(true, false, true, 64, "cards");
    EXPECT_EQ(b.size(), kExistingPlayerSettings.size() + kExtraPlayerSettings.size());
    for (const auto& [key, text] : b) {
        const PlayerSettingSpec* row = player_setting_named(key);
        ASSERT_NE(row, nullptr) << key;
    }
    EXPECT_EQ(b.at("video.dynamic_resolution_min"), "720p");
    EXPECT_EQ(b.at("video.internal_resolution"), "4x");
    EXPECT_EQ(b.at("video.rewind"), "false");
    EXPECT_EQ(b.at("video.pgxp_culling"), "false");
    EXPECT_EQ(b.at("video.crt_filter"), "raw");
    EXPECT_EQ(b.at("video.fmv_filter"), "nearest");
    EXPECT_EQ(b.at("video.texture_filtering"), "stable");
    EXPECT_EQ(b.at("video.scanline_strength"), "0.34999999999999998");
    EXPECT_EQ(b.at("video.supersample"), "1.5");
    EXPECT_EQ(b.at("video.antialiasing_mode"), "fxaa_hq");
    EXPECT_EQ(b.at("runtime.bios_hle_keep_intro"), "true");
    EXPECT_EQ(b.at("audio.buffer_ms"), "64");
    EXPECT_EQ(b.at("video.fast_boot"), "true");
    g_runtime_settings.video_dynres_min = 600;
    EXPECT_EQ(player_settings_baseline(true, false, true, 64, "cards").at("video.dynamic_resolution_min"), "600");
    runtime_settings_reset();
}

UserSettings with(std::initializer_list<std::pair<const char*, const char*>> extras) {
    UserSettings s;
    for (const auto& [k, v] : extras) s.extra_settings[k] = v;
    return s;
}

TEST(PlayerSettings, ApplyExtraSettings) {
    bool intro = false;
    int buffer = 180;
    g_runtime_settings.video_dynres_min = 480;
    apply_extra_player_settings(with({{"video.supersample", "1.5"},
                                      {"video.dynamic_resolution_min", "1080P"},
                                      {"audio.buffer_ms", "1e2"},
                                      {"runtime.bios_hle_keep_intro", "true"},
                                      {"video.dithering", "fine"},
                                      {"video.anisotropic_filtering", "16.0"},
                                      {"video.pgxp_cpu_mode", "true"},
                                      {"video.scanlines", "true"}}),
                                intro, buffer);
    EXPECT_EQ(g_runtime_settings.video_ss_milli, 1500);
    EXPECT_EQ(g_runtime_settings.title_resolution.supersample_milli, 1500);
    EXPECT_EQ(g_runtime_settings.video_dynres_min, 1080);
    EXPECT_EQ(g_runtime_settings.title_resolution.dynamic_resolution_min, 1080);
    EXPECT_EQ(buffer, 100);
    EXPECT_TRUE(intro);
    EXPECT_EQ(g_runtime_settings.video_dithering, 2);
    EXPECT_EQ(g_runtime_settings.video_aniso, 16);
    EXPECT_EQ(g_runtime_settings.player_pgxp_cpu_set, 1);
    EXPECT_EQ(g_runtime_settings.video_pgxp_cpu_mode, 1);
    psx_host_enh_reset();
    PsxHostEnhRequests r;
    psx_host_enh_requests(&r);
    EXPECT_EQ(r.scanlines, 1);
    EXPECT_EQ(r.supersample_milli, 1500);

    apply_extra_player_settings(with({{"video.supersample", "2.0004"}, {"video.dynamic_resolution_min", "9000"}}),
                                intro, buffer);
    EXPECT_EQ(g_runtime_settings.video_ss_milli, 2000);
    EXPECT_EQ(g_runtime_settings.video_dynres_min, 1080);  // not a valid floor: nothing changes
    EXPECT_EQ(g_runtime_settings.player_pgxp_cpu_set, 0);  // cleared at every application

    // An invalid value changes nothing, requests included.
    g_runtime_settings.video_dithering = 1;
    apply_extra_player_settings(with({{"video.dithering", "max"}, {"video.dynamic_resolution_min", "auto"}}), intro,
                                buffer);
    EXPECT_EQ(g_runtime_settings.video_dithering, 1);
    psx_host_enh_reset();
    psx_host_enh_requests(&r);
    EXPECT_EQ(r.image_present, 0);

    g_runtime_settings.player_title_select_allowed = 0;
    apply_extra_player_settings(with({{"controller.select_shortcuts", "true"}}), intro, buffer);
    EXPECT_EQ(g_runtime_settings.title_select_shortcuts, 0);
    g_runtime_settings.player_title_select_allowed = 1;
    apply_extra_player_settings(with({{"controller.select_shortcuts", "true"}}), intro, buffer);
    EXPECT_EQ(g_runtime_settings.title_select_shortcuts, 1);
    runtime_settings_reset();
}

}  // namespace
