#include "config/player_settings_table.h"
#include "config/bios_model.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

namespace {

using namespace TamarindV4;

const PlayerSettingSpec& row(const std::string& full_key) {
    for (const PlayerSettingSpec& r : kExistingPlayerSettings) {
        if (r.full_key() == full_key) return r;
    }
    for (const PlayerSettingSpec& r : kExtraPlayerSettings) {
        if (r.full_key() == full_key) return r;
    }
    throw std::runtime_error("no row " + full_key);
}

TEST(PlayerSettingTable, RowsKeysAndPages) {
    std::set<std::string> keys;
    int general = 0, display = 0, pgxp = 0;
    auto count = [&](const PlayerSettingSpec& r) {
        EXPECT_TRUE(keys.insert(r.full_key()).second) << r.full_key();
        const std::string page = r.page;
        general += page == "General";
        display += page == "Display";
        pgxp += page == "PGXP";
        if (r.type == kSettingBool) {
            EXPECT_EQ(r.minimum, 0);
            EXPECT_EQ(r.maximum, 1);
        }
        if (r.type == kSettingChoice) {
            EXPECT_STRNE(r.choices, "") << r.full_key();
        }
    };
    for (const auto& r : kExistingPlayerSettings) count(r);
    for (const auto& r : kExtraPlayerSettings) count(r);
    EXPECT_EQ(general, 15);
    EXPECT_EQ(display, 30);
    EXPECT_EQ(pgxp, 4);
    EXPECT_EQ(kExtraPlayerSettings.front().full_key(), "video.internal_resolution");
    EXPECT_EQ(kExtraPlayerSettings.back().full_key(), "video.rewind_interval");
    EXPECT_STREQ(row("video.scanlines").group, "CRT filter");
    EXPECT_EQ(row("video.bloom").group, nullptr);
}

// The 42 extra settings, in their order, each with its kind, range,
// choices, label, page and group.
TEST(PlayerSettingTable, TheExtraSettingsInTheirOrder) {
    struct Row {
        const char* key;
        uint32_t kind;
        double minimum, maximum;
        const char* choices;
        const char* label;
        const char* page;
        const char* group;
    };
    const char* const kIrChoices =
        "default,1x,2x,3x,4x,5x,6x,7x,8x,9x,10x,11x,12x,13x,14x,15x,16x,17x,18x,19x,20x,21x,22x,23x,24x,25x,26x,"
        "27x,28x,29x,30x,31x,32x,native,720p,1080p,1440p,4k,5k,8k,display,auto";
    const Row rows[] = {
        {"video.internal_resolution", 4, 0, 0, kIrChoices, "Internal resolution", "Display", nullptr},
        {"video.antialiasing_mode", 4, 0, 0, "off,fxaa,fxaa_hq", "Post-process antialiasing", "Display", nullptr},
        {"video.bloom", 2, 0, 2, "", "Bloom strength (0-2)", "Display", nullptr},
        {"video.post_shader", 3, 0, 0, "", "Post-effect chain (.pfx)", "Display", nullptr},
        {"video.pgxp_tolerance", 2, -1, 1e12, "", "PGXP tolerance (-1 disables clamp)", "Display", nullptr},
        {"video.pgxp_position_fallback", 0, 0, 1, "", "PGXP position fallback", "Display", nullptr},
        {"video.pgxp_preserve_projection", 0, 0, 1, "", "Preserve PGXP projection", "Display", nullptr},
        {"video.pgxp_depth_buffer", 0, 0, 1, "", "PGXP depth buffer", "Display", nullptr},
        {"video.fmv_chroma_smoothing", 0, 0, 1, "", "FMV chroma smoothing", "Display", nullptr},
        {"video.texture_lod", 4, 0, 0, "off,mipmap", "Texture mipmaps", "Display", nullptr},
        {"video.anisotropic_filtering", 1, 1, 16, "", "Anisotropic filtering (1-16)", "Display", nullptr},
        {"video.accurate_blending", 0, 0, 1, "", "Accurate blending", "Display", nullptr},
        {"video.dithering", 4, 0, 0, "off,on,fine", "Dithering", "Display", nullptr},
        {"video.pgxp_color_correction", 0, 0, 1, "", "PGXP color correction", "Display", nullptr},
        {"video.pgxp_seam", 4, 0, 0, "off,fine,wide", "PGXP seam correction", "Display", nullptr},
        {"video.pgxp_depth_threshold", 2, 0, 1e12, "", "PGXP depth threshold", "Display", nullptr},
        {"video.texture_window_batching", 0, 0, 1, "", "Texture-window batching", "Display", nullptr},
        {"video.frame_generation_method", 4, 0, 0, "redraw,reprojection", "Smooth-motion method", "Display", nullptr},
        {"video.crt_filter", 4, 0, 0, "raw,crt,composite,trinitron", "Screen model", "Display", "CRT filter"},
        {"video.scanlines", 0, 0, 1, "", "Scanlines", "Display", "CRT filter"},
        {"video.scanline_strength", 2, 0, 1, "", "Scanline strength (0-1)", "Display", "CRT filter"},
        {"video.antialiasing", 0, 0, 1, "", "Smooth scaling", "Display", "Image filtering"},
        {"video.texture_filtering", 4, 0, 0, "nearest,bilinear,stable,xbr", "Texture filtering", "Display", "Image filtering"},
        {"video.fmv_filter", 4, 0, 0, "nearest,bilinear,sharp,bicubic", "Movie filtering", "Display", "Image filtering"},
        {"video.dynamic_resolution", 0, 0, 1, "", "Automatic resolution", "Display", "Automatic resolution"},
        {"video.dynamic_resolution_min", 5, 0, 0, "", "Lowest resolution (floor)", "Display", "Automatic resolution"},
        {"video.match_display_max_lines", 1, 0, 8640, "", "Highest display lines (ceiling, 0=none)", "Display", "Automatic resolution"},
        {"video.supersample", 2, 1, 4, "", "Supersample multiplier (1-4)", "Display", "Automatic resolution"},
        {"video.supersample_disable_at_lines", 1, 0, 8640, "", "Disable supersampling at display lines (0=never)", "Display", "Automatic resolution"},
        {"video.geometry_correction", 0, 0, 1, "", "PGXP vertex correction", "PGXP", nullptr},
        {"video.perspective_texturing", 0, 0, 1, "", "Perspective-correct textures", "PGXP", nullptr},
        {"video.pgxp_cpu_mode", 0, 0, 1, "", "PGXP CPU propagation", "PGXP", nullptr},
        {"video.pgxp_culling", 0, 0, 1, "", "PGXP precise culling", "PGXP", nullptr},
        {"runtime.bios_hle_keep_intro", 0, 0, 1, "", "Keep BIOS intro with kernel HLE", "General", nullptr},
        {"audio.buffer_ms", 1, 30, 500, "", "Audio buffer (milliseconds)", "General", nullptr},
        {"controller.anti_deadzone", 1, 0, 32767, "", "Analog anti-deadzone (0-32767)", "General", nullptr},
        {"controller.experimental_jogcon_force_feedback_invert", 0, 0, 1, "", "Invert JogCon force feedback", "General", nullptr},
        {"controller.select_shortcuts", 0, 0, 1, "", "Enable fallback Select shortcuts", "General", nullptr},
        {"audio.spu_hq", 0, 0, 1, "", "Enhanced audio (high-quality mix)", "General", nullptr},
        {"video.rewind", 0, 0, 1, "", "Rewind", "General", "Rewind"},
        {"video.rewind_depth", 1, 50, 200, "", "Rewind buffer (50, 100, 150 or 200)", "General", "Rewind"},
        {"video.rewind_interval", 1, 1, 15, "", "Rewind capture interval (1, 4, 8, 12 or 15 frames)", "General", "Rewind"},
    };
    ASSERT_EQ(std::size(rows), kExtraPlayerSettings.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& want = rows[i];
        const PlayerSettingSpec& got = kExtraPlayerSettings[i];
        SCOPED_TRACE(want.key);
        EXPECT_EQ(got.full_key(), want.key);
        EXPECT_EQ(got.type, want.kind);
        EXPECT_EQ(got.minimum, want.minimum);
        EXPECT_EQ(got.maximum, want.maximum);
        EXPECT_STREQ(got.choices, want.choices);
        EXPECT_STREQ(got.label, want.label);
        EXPECT_STREQ(got.page, want.page);
        if (want.group) {
            EXPECT_STREQ(got.group, want.group);
        } else {
            EXPECT_EQ(got.group, nullptr);
        }
    }
}

TEST(PlayerSettingTable, InternalResolutionChoicesAreTheWords) {
    // "default", then every preset word in table order.
    const std::string choices = row("video.internal_resolution").choices;
    size_t words = 1;
    for (char c : choices) words += c == ',';
    EXPECT_EQ(words, 42u);
    EXPECT_EQ(choices.rfind("default,1x,2x,", 0), 0u);
    EXPECT_NE(choices.find(",32x,native,720p,1080p,1440p,4k,5k,8k,display,auto"), std::string::npos);
}

struct ValidCase {
    const char* key;
    std::string text;
    bool valid;
};

void PrintTo(const ValidCase& c, std::ostream* os) { *os << c.key << "=" << c.text.substr(0, 20); }

class PlayerSettingValid : public ::testing::TestWithParam<ValidCase> {};

TEST_P(PlayerSettingValid, Accepts) {
    const ValidCase& c = GetParam();
    EXPECT_EQ(player_setting_valid(row(c.key), c.text), c.valid) << c.key << " = '" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlayerSettingValid,
    ::testing::Values(
        // on/off
        ValidCase{"video.scanlines", "true", true}, ValidCase{"video.scanlines", "false", true},
        ValidCase{"video.scanlines", "True", false}, ValidCase{"video.scanlines", "1", false},
        ValidCase{"video.scanlines", "", false},
        // whole numbers
        ValidCase{"audio.buffer_ms", "30", true}, ValidCase{"audio.buffer_ms", "500", true},
        ValidCase{"audio.buffer_ms", "29", false}, ValidCase{"audio.buffer_ms", "501", false},
        ValidCase{"audio.buffer_ms", "100.5", false}, ValidCase{"audio.buffer_ms", "100abc", false},
        ValidCase{"audio.buffer_ms", "1e2", true}, ValidCase{"audio.buffer_ms", "", false},
        ValidCase{"audio.buffer_ms", std::string("100\0x", 5), false},
        // The length rule comes first: 100 written with 252 leading zeros
        // is 255 bytes and valid, with one more it is refused.
        ValidCase{"audio.buffer_ms", std::string(252, '0') + "100", true},
        ValidCase{"audio.buffer_ms", std::string(253, '0') + "100", false},
        // numbers
        ValidCase{"video.bloom", "2", true}, ValidCase{"video.bloom", "2.0001", false},
        ValidCase{"video.bloom", "nan", false}, ValidCase{"video.bloom", "inf", false},
        ValidCase{"video.bloom", "0", true}, ValidCase{"video.bloom", "-0.1", false},
        ValidCase{"video.pgxp_tolerance", "-1", true}, ValidCase{"video.pgxp_tolerance", "1e12", true},
        ValidCase{"video.pgxp_tolerance", "1e13", false}, ValidCase{"video.pgxp_tolerance", "1e999", false},
        ValidCase{"video.fov_scale", "0", false}, ValidCase{"video.fov_scale", "8", true},
        // line-count rules
        ValidCase{"video.match_display_max_lines", "0", true},
        ValidCase{"video.match_display_max_lines", "240", true},
        ValidCase{"video.match_display_max_lines", "120", false},
        ValidCase{"video.supersample_disable_at_lines", "239", false},
        ValidCase{"video.supersample_disable_at_lines", "8640", true},
        ValidCase{"video.supersample_disable_at_lines", "8641", false},
        // rewind sets
        ValidCase{"video.rewind_depth", "150", true}, ValidCase{"video.rewind_depth", "120", false},
        ValidCase{"video.rewind_interval", "15", true}, ValidCase{"video.rewind_interval", "10", false},
        ValidCase{"video.rewind_interval", "12", true},
        // resolution floor
        ValidCase{"video.dynamic_resolution_min", "720p", true},
        ValidCase{"video.dynamic_resolution_min", "4K", true},
        ValidCase{"video.dynamic_resolution_min", "1080", true},
        ValidCase{"video.dynamic_resolution_min", "auto", false},
        ValidCase{"video.dynamic_resolution_min", "1", false},
        ValidCase{"video.dynamic_resolution_min", "", false},
        ValidCase{"video.dynamic_resolution_min", std::string("720p\0x", 6), false},
        // choices: whole words only
        ValidCase{"video.dithering", "off", true}, ValidCase{"video.dithering", "of", false},
        ValidCase{"video.dithering", "max", false}, ValidCase{"video.dithering", "", false},
        ValidCase{"video.dithering", "off,on", false}, ValidCase{"video.dithering", "on,fine", false}, ValidCase{"video.internal_resolution", "default", true},
        ValidCase{"video.internal_resolution", "auto", true}, ValidCase{"video.internal_resolution", "4X", false},
        // free text: any single line under 256 bytes
        ValidCase{"video.post_shader", "", true}, ValidCase{"video.post_shader", "a \"b\" \\c\td", true},
        ValidCase{"video.post_shader", std::string(255, 'x'), true},
        ValidCase{"video.post_shader", std::string(256, 'x'), false},
        ValidCase{"video.post_shader", "a\nb", false}, ValidCase{"video.post_shader", "a\rb", false},
        ValidCase{"video.post_shader", std::string("x.pfx\0y", 7), false},
        ValidCase{"memcard.dir", "cards", true}));

struct BiosCase {
    const char* path;
    const char* model;
    bool match;
};

TEST(BiosNameMatches, Table) {
    const BiosCase cases[] = {
        {"scph-7001.BIN", "7001", true},     {"bios/scph-7001.bin", "7001", true},
        {"scph-7001.img", "7001", false},    {"scph-7001b.bin", "7001", false},
        {"SCPH1001.rom", "SCPH1001", true},  {"scph1001.bin", "scph1001", false},
        {"a-b-c-1001.Rom", "1001", true},    {"scph-7001.bin", "", false},
        {"scph-7001", "7001", false},        {"Zovirarodu.BIN", "ZOVIRARODU", true},
    };
    for (const BiosCase& c : cases) EXPECT_EQ(bios_name_matches(c.path, c.model), c.match) << c.path << " " << c.model;
}

TEST(BiosModelToken, StemAfterLastDashUpperCased) {
    EXPECT_EQ(bios_model_token("SCPH-1001.bin"), "1001");
    EXPECT_EQ(bios_model_token("dir/scph1001.bin"), "SCPH1001");
    EXPECT_EQ(bios_model_token("Zovirarodu.BIN"), "ZOVIRARODU");
    EXPECT_EQ(bios_model_token("x-.bin"), "");
}

}  // namespace
