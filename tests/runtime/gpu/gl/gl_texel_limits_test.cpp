// The texel limits of a textured triangle: what the console's rasteriser
// reaches of its texture coordinates, and the shift of a mirrored run.
#include <gtest/gtest.h>

#include <array>

#include "runtime/gpu/gl/gl_renderer_internal.h"

namespace {

struct Case {
    const char* what;
    std::array<int, 3> xs, ys;
    std::array<float, 3> us, vs;
    bool perspective;
    std::array<int, 4> limits;  // umin, vmin, umax, vmax
    std::array<float, 3> us_after, vs_after;
};

TEST(GlTexelLimits, ARunAlongOneAxisLosesItsLastTexelAndAMirroredOneMovesUp) {
    const Case cases[] = {
        {"u along x, v along y, both forwards", {0, 16, 0}, {0, 0, 16}, {0, 16, 0}, {0, 0, 16}, false,
         {0, 0, 15, 15}, {0, 16, 0}, {0, 0, 16}},
        {"u runs backwards along x", {0, 16, 0}, {0, 0, 16}, {16, 0, 16}, {0, 0, 16}, false,
         {1, 0, 16, 15}, {17, 1, 17}, {0, 0, 16}},
        {"the other winding gives the same limits", {0, 0, 16}, {0, 16, 0}, {0, 0, 16}, {0, 16, 0}, false,
         {0, 0, 15, 15}, {0, 0, 16}, {0, 16, 0}},
        {"u along both axes keeps its full range", {0, 16, 0}, {0, 0, 16}, {0, 16, 16}, {0, 0, 16}, false,
         {0, 0, 16, 15}, {0, 16, 16}, {0, 0, 16}},
        {"a degenerate triangle keeps the plain range", {0, 8, 16}, {0, 8, 16}, {0, 8, 16}, {4, 2, 9}, false,
         {0, 2, 16, 9}, {0, 8, 16}, {4, 2, 9}},
        {"with perspective weights only the range", {0, 16, 0}, {0, 0, 16}, {16, 0, 16}, {0, 0, 16}, true,
         {0, 0, 16, 16}, {16, 0, 16}, {0, 0, 16}},
        {"a range across a page boundary samples the page", {0, 16, 0}, {0, 0, 16}, {250, 262, 250}, {0, 0, 16},
         false, {0, 0, 255, 15}, {250, 262, 250}, {0, 0, 16}},
        {"a range inside the second page is page-relative", {0, 16, 0}, {0, 0, 16}, {300, 316, 300}, {0, 0, 16},
         false, {44, 0, 59, 15}, {300, 316, 300}, {0, 0, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<float, 3> us = c.us, vs = c.vs;
        int lim[4] = {-1, -1, -1, -1};
        Tamarind::gl::texel_limits(c.xs.data(), c.ys.data(), us.data(), vs.data(), c.perspective, lim);
        EXPECT_EQ((std::array<int, 4>{lim[0], lim[1], lim[2], lim[3]}), c.limits);
        EXPECT_EQ(us, c.us_after);
        EXPECT_EQ(vs, c.vs_after);
    }
}

}  // namespace
