// Internal-resolution, aspect-ratio and pad-mode words.
#include "config/value_words.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

TEST(ValueWords, PresetTableFollowsItsRule) {
    EXPECT_STREQ(k_psx_ir_presets[0].label, "1x (Native)");
    for (int n = 2; n <= 32; ++n) {
        const PsxIrPreset& row = k_psx_ir_presets[n - 1];
        EXPECT_EQ(std::string(row.word), std::to_string(n) + "x");
        EXPECT_STREQ(row.word, row.label);
        EXPECT_EQ(row.value, -(100 + n));
    }
    EXPECT_STREQ(k_psx_ir_presets[PSX_IR_PRESET_COUNT - 1].word, "auto");
    EXPECT_STREQ(k_psx_ir_presets[PSX_IR_PRESET_COUNT - 2].label, "Match display");
}

TEST(ValueWords, InternalResolution) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"4X", -104}, {"4x", -104}, {"1X", -101}, {"32x", -132}, {"NATIVE", 1}, {"8K", 4320}, {"4k", 2160},
        {"1440P", 1440}, {"display", -1}, {"Auto", -2}, {"900", 900}, {"0900", 900}, {"8640", 8640}, {"2", 2},
        {"4x ", std::nullopt}, {"33x", std::nullopt}, {"8641", std::nullopt}, {"99999999999", std::nullopt},
        {"1", std::nullopt}, {"0", std::nullopt}, {"-5", std::nullopt}, {"+5", std::nullopt}, {" 900", std::nullopt},
        {"", std::nullopt}, {"720pp", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        int out = 12345;
        EXPECT_EQ(psx_ir_parse(text, &out), expected.has_value());
        EXPECT_EQ(out, expected.value_or(12345));  // untouched on failure
    }
    EXPECT_FALSE(psx_ir_parse(nullptr, nullptr));
}

TEST(ValueWords, AspectRatio) {
    const std::pair<const char*, std::optional<std::pair<int, int>>> cases[] = {
        {"16:9", std::pair{16, 9}}, {"4:3", std::pair{4, 3}}, {"21:9", std::pair{21, 9}}, {"32:9", std::pair{32, 9}},
        {" 16:9", std::pair{16, 9}}, {"+16:9", std::pair{16, 9}}, {"16: 9", std::pair{16, 9}},
        {"5:4", std::nullopt}, {"33:9", std::nullopt}, {"16:0", std::nullopt}, {"100:9", std::nullopt},
        {":9", std::nullopt}, {"16:", std::nullopt}, {"16/9", std::nullopt}, {"16:9x", std::nullopt},
        {"16 :9", std::nullopt}, {"-16:-9", std::nullopt}, {"99999999999:9", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        int w = -1, h = -1;
        EXPECT_EQ(TamarindV4::parse_aspect_ratio(text, w, h), expected.has_value());
        EXPECT_EQ(std::pair(w, h), expected.value_or(std::pair(-1, -1)));
    }
}

TEST(ValueWords, PadModes) {
    using namespace TamarindV4;
    EXPECT_EQ(pad_mode_from_string("ANALOG", 9), 1);
    EXPECT_EQ(pad_mode_from_string("Digital", 9), 2);
    EXPECT_EQ(pad_mode_from_string("NegCon", 9), 9);
    EXPECT_EQ(pad_mode_from_string("", 7), 7);
    for (const char* hybrid : {"hybrid", "HyBrId"}) {
        try {
            pad_mode_from_string(hybrid, 1);
            ADD_FAILURE() << "accepted " << hybrid;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(),
                         "[controller] pad mode \"hybrid\" is not selectable. Hybrid is a game-owned mod policy, not a "
                         "game.toml value. Use \"analog\" or \"digital\" here.");
        }
    }
    EXPECT_EQ(pad_mode_from_settings_string("NegCon", 9), 3);
    EXPECT_EQ(pad_mode_from_settings_string("Hybrid", 9), 1);
    EXPECT_EQ(pad_mode_from_settings_string("analog", 9), 1);
    EXPECT_EQ(pad_mode_from_settings_string("DIGITAL", 9), 2);
    EXPECT_EQ(pad_mode_from_settings_string("wheel", 9), 9);
    EXPECT_EQ(pad_mode_to_string(2), "digital");
    EXPECT_EQ(pad_mode_to_string(3), "negcon");
    for (int other : {0, 1, 99, -1}) EXPECT_EQ(pad_mode_to_string(other), "analog");
}

}  // namespace
