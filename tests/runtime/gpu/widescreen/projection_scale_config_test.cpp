// The default field-of-view scale from game.toml: accepted values, silent
// defaults and the one-line reasons for ignoring a value.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/gpu/widescreen/projection_scale_config.h"

namespace {

struct Case {
    const char* text;
    double scale;
    const char* reason;  // null: nothing printed
};

double scale_of(const char* text) {
    std::istringstream in(text);
    return psx_projection_scale_from_config(toml::parse(in, "game.toml"));
}

TEST(ProjectionScaleConfig, ValuesAndReasons) {
    const Case cases[] = {
        {"[video]\nfov_scale = 8\n", 8.0, nullptr},
        {"[video]\nfov_scale = 2\n", 2.0, nullptr},
        {"[video]\nfov_scale = 0.75\n", 0.75, nullptr},
        {"[video]\nfov_scale = 8.0001\n", 1.0, "must be > 0 and <= 8"},
        {"[video]\nfov_scale = 0\n", 1.0, "must be > 0 and <= 8"},
        {"[video]\nfov_scale = -1.5\n", 1.0, "must be > 0 and <= 8"},
        {"[video]\nfov_scale = inf\n", 1.0, "must be > 0 and <= 8"},
        {"[video]\nfov_scale = nan\n", 1.0, "must be > 0 and <= 8"},
        {"[video]\nfov_scale = \"1.5\"\n", 1.0, "must be a number"},
        {"[video]\nwidth = 3\n", 1.0, nullptr},
        {"[game]\nfov_scale = 2\n", 1.0, nullptr},
        {"", 1.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(scale_of(c.text), c.scale);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.reason)
            EXPECT_EQ(err, std::string("tamarind: [video] fov_scale ignored (") + c.reason + "); using 1.0 (faithful)\n");
        else
            EXPECT_EQ(err, "");
    }
}

// A [video] that is not a table: the library's reason, kept on one line.
TEST(ProjectionScaleConfig, LibraryErrorsKeepTheFaithfulScaleOnOneLine) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(scale_of("video = 2\n"), 1.0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("tamarind: [video] fov_scale ignored (", 0), 0u) << err;
    EXPECT_NE(err.find("); using 1.0 (faithful)\n"), std::string::npos);
    EXPECT_EQ(err.find('\n'), err.size() - 1);
}

}  // namespace
