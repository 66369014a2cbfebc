// The content scale an X desktop's "Xft.dpi" resource value stands for.
#include "platform/display_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(XftDpiScale, ValueOverNinetySix) {
    const struct {
        const char* value;
        float scale;
    } cases[] = {
        {"192", 2.0f}, {"96", 1.0f},   {"144", 1.5f},  {"72", 0.75f},  {"120.0", 1.25f}, {" 192\t", 2.0f},
        {"0", 1.0f},   {"-192", 1.0f}, {"junk", 1.0f}, {"192dpi", 1.0f}, {"", 1.0f},    {"  ", 1.0f},
        {"nan", 1.0f}, {"inf", 1.0f},  {"1e400", 1.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Tamarind::platform::xft_dpi_scale(c.value), c.scale) << c.value;
    EXPECT_FLOAT_EQ(Tamarind::platform::xft_dpi_scale(nullptr), 1.0f);
}

}  // namespace
