#include "config/player_settings_table.h"
#include "config/bios_model.h"

#include <gtest/gtest.h>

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
