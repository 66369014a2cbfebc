// Screen colour tables: the raw expansion, the black and white points of each
// television kind, the gamma adjust and the name lookup.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "runtime/gpu/gpu_neighbours.h"

namespace {

struct LutDeleter {
    void operator()(ColorLut* l) const { color_lut_destroy(l); }
};
using Lut = std::unique_ptr<ColorLut, LutDeleter>;

std::array<int, 3> entry(const ColorLut* lut, uint16_t c) {
    uint8_t r = 0, g = 0, b = 0;
    color_lut_map555(lut, c, &r, &g, &b);
    return {r, g, b};
}

Lut make(int kind, double gamma = -1.0, int gamut = 0) {
    const PsxScreenDesc d{kind, gamma, gamut};
    return Lut(color_lut_create(&d));
}

TEST(ScreenColourTable, RawAndNullArePassThrough) {
    Lut luts[] = {Lut(color_lut_create(nullptr)), make(0)};
    for (const Lut& lut : luts) {
        ASSERT_TRUE(lut);
        EXPECT_EQ(color_lut_is_passthrough(lut.get()), 1);
        EXPECT_EQ(entry(lut.get(), 0x7FFF), (std::array<int, 3>{255, 255, 255}));
        EXPECT_EQ(entry(lut.get(), 0x0421), (std::array<int, 3>{8, 8, 8}));
        EXPECT_EQ(entry(lut.get(), 0x001F), (std::array<int, 3>{255, 0, 0}));
        EXPECT_EQ(entry(lut.get(), 0x7C00), (std::array<int, 3>{0, 0, 255}));
    }
    EXPECT_EQ(color_lut_is_passthrough(nullptr), 0);
}

TEST(ScreenColourTable, BlackAndWhitePointsPerKind) {
    struct Case {
        int kind, black, white;
    };
    for (const Case& c : {Case{1, 13, 246}, Case{2, 29, 244}, Case{3, 7, 249}}) {
        Lut lut = make(c.kind);
        ASSERT_TRUE(lut);
        EXPECT_EQ(color_lut_is_passthrough(lut.get()), 0) << c.kind;
        EXPECT_EQ(entry(lut.get(), 0), (std::array<int, 3>{c.black, c.black, c.black})) << c.kind;
        EXPECT_EQ(entry(lut.get(), 0x7FFF), (std::array<int, 3>{c.white, c.white, c.white})) << c.kind;
        // The top bit of a VRAM word is the mask bit, not colour.
        EXPECT_EQ(entry(lut.get(), 0x8000 | 0x1234), entry(lut.get(), 0x1234)) << c.kind;
    }
}

TEST(ScreenColourTable, PhosphorsShiftPureColours) {
    // The set's red is less saturated than sRGB red: some green and blue
    // light leaks in, while pure grey stays grey.
    Lut crt = make(1);
    const auto red = entry(crt.get(), 0x001F);
    EXPECT_GT(red[0], red[1]);
    EXPECT_GT(red[1], 13);
    const auto grey = entry(crt.get(), 0x4210);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
    // Display P3's red lies further out than the set's: showing the set's red
    // there takes more green than in sRGB.
    Lut p3 = make(1, -1.0, 1);
    EXPECT_GT(entry(p3.get(), 0x001F)[1], red[1]);
}

TEST(ScreenColourTable, GammaAdjustFollowsTheKind) {
    // Mid grey darkens as gamma rises: 2.4 (default crt) < 2.6 (adjust 0.5)
    // < 2.8 (adjust 1.5); composite's default 2.5 sits between.
    const uint16_t mid = 0x4210;
    const int crt_default = entry(make(1).get(), mid)[0];
    const int crt_zero = entry(make(1, 0.0).get(), mid)[0];
    const int crt_half = entry(make(1, 0.5).get(), mid)[0];
    const int crt_high = entry(make(1, 1.5).get(), mid)[0];
    const int crt_one = entry(make(1, 1.0).get(), mid)[0];
    EXPECT_EQ(crt_default, crt_zero);
    EXPECT_GT(crt_default, crt_half);
    EXPECT_GT(crt_half, crt_high);
    EXPECT_EQ(crt_high, crt_one);
    // Composite at adjust 0.5 uses 2.6 too: the same curve as crt apart from
    // gain and black level, so it lies below its own default (2.5).
    EXPECT_GT(entry(make(2).get(), mid)[0], entry(make(2, 0.5).get(), mid)[0]);
    // Trinitron keeps 2.35 whatever the adjust.
    EXPECT_EQ(entry(make(3).get(), mid), entry(make(3, 1.5).get(), mid));
}

TEST(ScreenColourTable, NamesAreExact) {
    struct Case {
        const char* name;
        int ok, kind;
    };
    for (const Case& c : {Case{"raw", 1, 0}, Case{"crt", 1, 1}, Case{"composite", 1, 2}, Case{"trinitron", 1, 3},
                          Case{"CRT", 0, 7}, Case{"", 0, 7}, Case{"crt ", 0, 7}}) {
        int kind = 7;
        EXPECT_EQ(screen_kind_from_name(c.name, &kind), c.ok) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    int kind = 7;
    EXPECT_EQ(screen_kind_from_name(nullptr, &kind), 0);
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(screen_kind_from_name("crt", nullptr), 0);
}

}  // namespace
