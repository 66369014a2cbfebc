// The extended graphics library's state services on the machine's GTE:
// coordinate blocks and the three compositions against the 1.3.12 model,
// the light matrices in a node's frame, the printers, the display buffer's
// screen offset, the 3D reset, ordering-table headers, the drawing mode,
// the light sources, and the set-up's finishing steps. Callees outside the
// geometry library are recording stand-ins.
#include "generated/game/gte/gte_lib_machine.h"

#include <cmath>

namespace Tamarind::test {
namespace {

using gte::kIdentity;
using gte::mat_vec;
using gte::product;

constexpr uint32_t kA = 0x80100000u, kB = 0x80100040u, kC = 0x80100080u;
constexpr uint32_t kParent = 0x80100100u, kChild = 0x80100180u, kChild2 = 0x80100200u;
constexpr uint32_t kTemplate = 0x8010D54Cu, kLightDirection = 0x800DEADCu, kLightColour = 0x8010D50Cu;
constexpr uint32_t kSetDrawEnv = 0x8005A2C8u, kClearTable = 0x8005A15Cu;

class GteScene : public GteMachine {
protected:
    void SetUp() override {
        GteMachine::SetUp();
        stub(kSetDrawEnv, [this](CPUState& c) { draw_envs.push_back(c.gpr[PSX_REG_A0]); });
        stub(kClearTable, [this](CPUState& c) {
            clears.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]});
            c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A0];
        });
        stub(0x80058E6Cu, [this](CPUState& c) {
            printed.push_back(text(c.gpr[PSX_REG_A0]));
            print_args.assign({c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
            for (uint32_t k = 0; k < 6; ++k) print_args.push_back(word(c.gpr[PSX_REG_SP] + 16 + 4 * k));
        });
        set_word(0x8009669Cu, 0);
    }
    Vec3 translation(uint32_t m) const { return words3(m + 20); }
    std::vector<uint32_t> draw_envs;
    std::vector<std::pair<uint32_t, uint32_t>> clears;
    std::vector<uint32_t> print_args;
};

TEST_F(GteScene, CoordinateBlocksAndTransformParameters) {
    set_matrix(kTemplate, {4096, 1, 2, 3, 4096, 5, 6, 7, 4096}, {10, 20, 30});
    set_half(kTemplate + 18, 0x1234);
    for (uint32_t b : {kParent, kChild, kChild2})
        for (uint32_t a = b; a < b + 0x50; a += 4) set_word(a, 0xA5A5A5A5u);
    const std::vector<uint8_t> before(ram, ram + 0x200000);
    call_routine(0x8005DCA4u, 0, kParent);
    EXPECT_EQ(word(kParent), 0u);
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(word(kParent + 4 + 4 * k), word(kTemplate + 4 * k));
    EXPECT_EQ(word(kParent + 0x44), 0xA5A5A5A5u);
    EXPECT_EQ(word(kParent + 0x48), 0u);
    EXPECT_EQ(word(kParent + 0x4C), 0xA5A5A5A5u);
    // Parent 1: noted, nothing else written anywhere.
    EXPECT_EQ(call_routine(0x8005DCA4u, 1, kChild), 1u);
    EXPECT_EQ(word(kChild + 0x48), 1u);
    for (uint32_t a = 0x10000; a < 0x1FFF00; ++a)
        if ((a < (kParent & 0x1FFFFF) || a >= (kParent & 0x1FFFFF) + 0x50) &&
            (a < (kChild & 0x1FFFFF) || a >= (kChild & 0x1FFFFF) + 0x50)) {
            ASSERT_EQ(ram[a], before[a]) << std::hex << a;
        }
    // Two children of one parent: the parent names the second.
    call_routine(0x8005DCA4u, kParent, kChild);
    call_routine(0x8005DCA4u, kParent, kChild2);
    EXPECT_EQ(word(kParent + 0x4C), kChild2);
    EXPECT_EQ(word(kChild2 + 0x48), kParent);
    // Transform parameters: scales 4096, the rest 0, pads kept.
    for (uint32_t a = kA; a < kA + 40; a += 4) set_word(a, 0xA5A5A5A5u);
    EXPECT_EQ(call_routine(0x8005DD20u, kA), 4096u);
    EXPECT_EQ(words3(kA), (Vec3{4096, 4096, 4096}));
    EXPECT_EQ(word(kA + 12), 0xA5A5A5A5u);
    EXPECT_EQ(word(kA + 16), 0u);
    EXPECT_EQ(half(kA + 20), 0u);
    EXPECT_EQ(half(kA + 22), 0xA5A5u);
    EXPECT_EQ(words3(kA + 24), (Vec3{0, 0, 0}));
    EXPECT_EQ(word(kA + 36), 0xA5A5A5A5u);
}

TEST_F(GteScene, CompositionsFollowTheModel) {
    const Mat a{4000, -300, 200, 100, 3900, -500, -250, 400, 4096}, b{0, 4096, 0, -4096, 0, 0, 0, 0, 4096};
    const Vec3 ta{1000, -2000, 300000}, tb{123456, -7, 65536};
    auto want_t = [&](const Mat& m, const Vec3& t1, const Vec3& t2) {
        const Vec3 p = mat_vec(m, t2);
        return Vec3{p[0] + t1[0], p[1] + t1[1], p[2] + t1[2]};
    };
    // C := A o B; A and B untouched.
    set_matrix(kA, a, ta);
    set_matrix(kB, b, tb);
    call_routine(0x8005DE4Cu, kA, kB, kC);
    EXPECT_EQ(matrix(kC), product(a, b));
    EXPECT_EQ(translation(kC), want_t(a, ta, tb));
    EXPECT_EQ(matrix(kA), a);
    EXPECT_EQ(matrix(kB), b);
    // B := A o B, A untouched.
    call_routine(0x8005DEE0u, kA, kB);
    EXPECT_EQ(matrix(kB), product(a, b));
    EXPECT_EQ(translation(kB), want_t(a, ta, tb));
    EXPECT_EQ(matrix(kA), a);
    EXPECT_EQ(translation(kA), ta);
    // A := A o B, B untouched; and A o A with the old rotation for t.
    set_matrix(kB, b, tb);
    call_routine(0x8005DF64u, kA, kB);
    EXPECT_EQ(matrix(kA), product(a, b));
    EXPECT_EQ(translation(kA), want_t(a, ta, tb));
    EXPECT_EQ(matrix(kB), b);
    EXPECT_EQ(translation(kB), tb);
    set_matrix(kA, a, ta);
    call_routine(0x8005DF64u, kA, kA);
    EXPECT_EQ(matrix(kA), product(a, a));
    EXPECT_EQ(translation(kA), want_t(a, ta, ta));
    EXPECT_EQ(word(0x8009669Cu), 0u);
    // Loading a transform.
    set_matrix(kA, a, ta);
    call_routine(0x8005DD4Cu, kA);
    EXPECT_EQ(gte_matrix(0), a);
    EXPECT_EQ(static_cast<int32_t>(gte_read_ctrl(&ctx, 7)), 300000);
}

TEST_F(GteScene, LightMatricesInANodesFrame) {
    const Mat light{0, 0, -4096, 4096, 0, 0, 0, -2896, -2896}, node{0, 4096, 0, -4096, 0, 0, 0, 0, 4096};
    set_matrix(kLightDirection, light, {1, 2, 3});
    set_matrix(kA, node, {7, 8, 9});
    const Mat camera{4096, 0, 0, 0, 2000, 0, 0, 0, 1000};
    load_rotation(camera, {5, 6, 7});
    call_routine(0x8005DD7Cu, kA);
    EXPECT_EQ(gte_matrix(8), product(light, node));
    EXPECT_EQ(gte_matrix(0), camera) << "the rotation comes back from the stack";
    EXPECT_EQ(gte_read_ctrl(&ctx, 6), 6u);
    EXPECT_EQ(matrix(kA), node);
    EXPECT_EQ(word(0x8009669Cu), 0u);
    EXPECT_TRUE(printed.empty());
    call_routine(0x8005DE18u, kA);
    EXPECT_EQ(matrix(kA), product(light, node));
    EXPECT_EQ(gte_matrix(8), product(light, node));
    EXPECT_EQ(gte_matrix(0), light) << "the rotation registers keep the light direction";
    EXPECT_EQ(translation(kA), (Vec3{7, 8, 9}));
}

TEST_F(GteScene, PrintersPassSignExtendedElements) {
    set_text(0x8001117Cu, "matrix");
    set_text(0x800111A0u, "translation");
    set_matrix(kA, {-4096, 1, 2, 3, 4, 5, 6, 7, 8}, {-1, 2, 3});
    set_half(kA, 0xF000);
    call_routine(0x8005DFE8u, kA);
    EXPECT_EQ(printed.back(), "matrix");
    EXPECT_EQ(print_args, (std::vector<uint32_t>{0xFFFFF000u, 1, 2, 3, 4, 5, 6, 7, 8}));
    call_routine(0x8005E058u, kA);
    EXPECT_EQ(printed.back(), "translation");
    EXPECT_EQ(std::vector<uint32_t>(print_args.begin(), print_args.begin() + 3),
              (std::vector<uint32_t>{0xFFFFFFFFu, 2, 3}));
}

TEST_F(GteScene, DisplayBufferScreenOffsetAndReset) {
    set_halves(0x800DAFCCu, {0, 320, 0, 0});
    set_halves(0x800DE490u, {160, 120});
    struct Case {
        int mode, index;
        int gte_x, gte_y;      // the GTE offset after (-1: unchanged)
        int env_x, env_y;      // the drawing offset (-1: not written)
        int rec_x, rec_y;
    } cases[] = {
        {0, 0, 480, 120, -1, -1, 480, 120},
        {0, 1, 160, 120, -1, -1, 160, 120},
        {0, 5, 160, 120, -1, -1, 160, 120},
        {4, 1, -1, -1, 480, 120, 0, 0},
        {4, 0, -1, -1, 160, 120, 0, 0},
    };
    for (const Case& c : cases) {
        set_half(0x8012B288u, static_cast<uint16_t>(c.mode));
        set_half(0x8012B280u, static_cast<uint16_t>(c.index));
        set_halves(0x800EB450u, {0x7777, 0x7777});
        gte_write_ctrl(&ctx, 24, 0x12340000u);
        gte_write_ctrl(&ctx, 25, 0x56780000u);
        set_halves(0x800ED500u, {0x1111});
        set_halves(0x8010D504u, {0x1111});
        draw_envs.clear();
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        call_routine(0x8005EF0Cu);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
        if (c.gte_x >= 0) {
            EXPECT_EQ(gte_read_ctrl(&ctx, 24), static_cast<uint32_t>(c.gte_x) << 16);
            EXPECT_EQ(gte_read_ctrl(&ctx, 25), static_cast<uint32_t>(c.gte_y) << 16);
            EXPECT_TRUE(draw_envs.empty());
            EXPECT_EQ(half(0x800EB450u), 0x7777u);
        } else {
            EXPECT_EQ(gte_read_ctrl(&ctx, 24), 0x12340000u);
            EXPECT_EQ(draw_envs, std::vector<uint32_t>{0x800EB448u});
            EXPECT_EQ(half(0x800EB450u), static_cast<uint32_t>(c.env_x));
            EXPECT_EQ(half(0x800EB452u), static_cast<uint32_t>(c.env_y));
        }
        EXPECT_EQ(half(0x800ED500u), static_cast<uint32_t>(c.rec_x)) << c.mode << " " << c.index;
        EXPECT_EQ(half(0x8010D504u), static_cast<uint32_t>(c.rec_y));
    }
    EXPECT_EQ(call_routine(0x8005EEFCu), 0u);
    set_half(0x8012B280u, 0xFFFF);
    EXPECT_EQ(call_routine(0x8005EEFCu), 0xFFFFFFFFu);
    // The reset: the library started, far colour and offsets 0.
    int starts = 0;
    counting_stub(0x8006296Cu, &starts, 0);
    gte_write_ctrl(&ctx, 21, 99);
    call_routine(0x8005EDCCu);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(gte_read_ctrl(&ctx, 21), 0u);
    EXPECT_EQ(gte_read_ctrl(&ctx, 24), 0u);
    EXPECT_EQ(gte_read_ctrl(&ctx, 25), 0u);
    EXPECT_EQ(half(0x800ED500u), 0u);
    EXPECT_EQ(half(0x8010D504u), 0u);
}

TEST_F(GteScene, OrderingTableHeadersAndDrawingMode) {
    constexpr uint32_t header = 0x8010E9C8u;
    set_word(header, 8);
    set_word(header + 4, 0x80100000u);
    EXPECT_EQ(call_routine(0x8005EE18u, 0x12345, 0xFFFF8000u, header), 0x80100000u);
    EXPECT_EQ(word(header + 8), 0x2345u);
    EXPECT_EQ(word(header + 12), 0x8000u);
    EXPECT_EQ(word(header + 16), 0x801003FCu);
    EXPECT_EQ(clears, (std::vector<std::pair<uint32_t, uint32_t>>{{0x80100000u, 256}}));
    // The packet area pointer.
    ctx.gpr[1] = 0;
    call_routine(0x8005EDBCu, 0x800F0000u);
    EXPECT_EQ(word(0x800DE494u), 0x800F0000u);
    EXPECT_EQ(ctx.gpr[1], 0x800E0000u) << "the store's upper half stays in at";
    EXPECT_EQ(call_routine(0x8005ECE4u), 0x800F0000u);
    // Drawing mode 0..3 stored; 4 and -1 only printed.
    set_text(0x800112D0u, "bad mode");
    for (uint32_t m : {0u, 3u, 2u}) {
        call_routine(0x8005EE70u, m);
        EXPECT_EQ(word(0x8012A9E8u), m);
    }
    EXPECT_TRUE(printed.empty());
    for (uint32_t m : {4u, 0xFFFFFFFFu}) {
        call_routine(0x8005EE70u, m);
        EXPECT_EQ(word(0x8012A9E8u), 2u);
        EXPECT_EQ(print_args[0], m);
    }
    EXPECT_EQ(printed, (std::vector<std::string>{"bad mode", "bad mode"}));
}

TEST_F(GteScene, LightSources) {
    for (int i = 0; i < 192; ++i)
        set_half(0x800971A4u + 2 * i, static_cast<uint16_t>(std::lround(std::sqrt(64.0 + i) * 512.0)));
    const Mat direction0{1, 2, 3, 4, 5, 6, 7, 8, 9}, colour0{11, 12, 13, 14, 15, 16, 17, 18, 19};
    auto reset = [&] {
        set_matrix(kLightDirection, direction0, {1, 2, 3});
        set_matrix(kLightColour, colour0, {4, 5, 6});
        for (unsigned k = 16; k < 21; ++k) gte_write_ctrl(&ctx, k, 0);
    };
    auto light = [&](uint32_t k, Vec3 d, uint8_t r, uint8_t g, uint8_t b) {
        set_words3(kA, d);
        set_byte(kA + 12, r);
        set_byte(kA + 13, g);
        set_byte(kA + 14, b);
        return call_routine(0x8005F028u, k, kA);
    };
    reset();
    EXPECT_EQ(light(1, {0, 0, 4096}, 255, 128, 0), 0u);
    Mat d = direction0, c = colour0;
    d[3] = 0, d[4] = 0, d[5] = -4096;
    c[1] = 4096, c[4] = 2056, c[7] = 0;
    EXPECT_EQ(matrix(kLightDirection), d);
    EXPECT_EQ(matrix(kLightColour), c);
    EXPECT_EQ(gte_matrix(16), c);
    EXPECT_EQ(translation(kLightColour), (Vec3{4, 5, 6}));
    EXPECT_EQ(translation(kLightDirection), (Vec3{1, 2, 3}));
    // (3000, 4000, 0): divided by the root routine's answer, truncated.
    const int32_t root = static_cast<int32_t>(call_routine(0x800612BCu, 25000000));
    reset();
    EXPECT_EQ(light(0, {3000, 4000, 0}, 1, 0, 0), 0u);
    EXPECT_EQ(matrix(kLightDirection)[0], static_cast<int16_t>(-3000 * 4096 / root));
    EXPECT_EQ(matrix(kLightDirection)[1], static_cast<int16_t>(-4000 * 4096 / root));
    EXPECT_EQ(matrix(kLightDirection)[2], 0);
    EXPECT_EQ(matrix(kLightColour)[0], 16);
    // Every colour value scales to c x 4096 / 255 rounded down.
    for (int v = 0; v < 256; ++v) {
        light(2, {0, 4096, 0}, static_cast<uint8_t>(v), 0, 0);
        ASSERT_EQ(matrix(kLightColour)[2], v * 4096 / 255) << v;
    }
    // A zero direction: -1, nothing written.
    reset();
    EXPECT_EQ(light(0, {0, 0, 0}, 9, 9, 9), 0xFFFFFFFFu);
    EXPECT_EQ(light(7, {0, 0, 0}, 9, 9, 9), 0xFFFFFFFFu);
    EXPECT_EQ(matrix(kLightDirection), direction0);
    EXPECT_EQ(matrix(kLightColour), colour0);
    EXPECT_EQ(gte_read_ctrl(&ctx, 16), 0u);
    // Index 3: both matrices rewritten with their own contents, the GTE
    // colour matrix reloaded.
    EXPECT_EQ(light(3, {0, 0, 100}, 9, 9, 9), 0u);
    EXPECT_EQ(matrix(kLightDirection), direction0);
    EXPECT_EQ(matrix(kLightColour), colour0);
    EXPECT_EQ(gte_matrix(16), colour0);
    // Read back of the colour matrix.
    call_routine(0x8005F554u, kB);
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(word(kB + 4 * k), word(kLightColour + 4 * k));
}

TEST_F(GteScene, SetUpFinishingSteps) {
    struct Size {
        int32_t w, h, cx, cy;
    } sizes[] = {{320, 240, 160, 120}, {321, 241, 160, 120}, {-3, 0, -1, 0}};
    int offsets = 0;
    counting_stub(0x8005EF0Cu, &offsets, 0);
    for (const Size& s : sizes) {
        set_word(0x8010D544u, static_cast<uint32_t>(s.w));
        set_word(0x8010D548u, static_cast<uint32_t>(s.h));
        set_word(0x8012A9E8u, 3);
        EXPECT_EQ(call_routine(0x8005E1C4u), 0x3FFFu);
        EXPECT_EQ(static_cast<int16_t>(half(0x800DE490u)), s.cx);
        EXPECT_EQ(static_cast<int16_t>(half(0x800DE492u)), s.cy);
        EXPECT_EQ(word(0x8012A9ECu), 10u);
        EXPECT_EQ(word(0x8012A9E8u), 0u);
        EXPECT_EQ(word(0x8010EB40u), 0x3FFFu);
    }
    EXPECT_EQ(offsets, 3);
    // Background colours with the low four bits cleared.
    struct Bk {
        uint32_t r, g, b, want_r, want_g, want_b;
    } bks[] = {{2048, 2048, 2048, 2048, 2048, 2048}, {2063, 0, 0, 2048, 0, 0}, {4095, 4095, 0xFFFFFFFFu, 4080, 4080, 0xFFFFFFF0u}};
    for (const Bk& k : bks) {
        call_routine(0x8005E19Cu, k.r, k.g, k.b);
        EXPECT_EQ(gte_read_ctrl(&ctx, 13), k.want_r);
        EXPECT_EQ(gte_read_ctrl(&ctx, 14), k.want_g);
        EXPECT_EQ(gte_read_ctrl(&ctx, 15), k.want_b);
        EXPECT_EQ(ctx.gpr[PSX_REG_A2], k.want_b);
    }
    // The clip window at buffer 1's origin.
    set_halves(0x800DAFCCu, {0, 320, 0, 16});
    set_halves(0x8010EB6Cu, {-8, 4, 300, 0xF000});
    set_half(0x8012B280u, 1);
    call_routine(0x8005E08Cu);
    EXPECT_EQ(draw_envs, std::vector<uint32_t>{0x800EB448u});
    EXPECT_EQ(half(0x800EB448u), 312u);
    EXPECT_EQ(half(0x800EB44Au), 20u);
    EXPECT_EQ(half(0x800EB44Cu), 300u);
    EXPECT_EQ(half(0x800EB44Eu), 0xF000u);
    // Root counter 1: its mode and target, its interrupt enabled.
    std::vector<std::vector<uint32_t>> counter;
    stub(0x80058468u, [&](CPUState& c) {
        counter.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]});
        c.gpr[PSX_REG_V0] = 1;
    });
    stub(0x80058540u, [&](CPUState& c) {
        counter.push_back({c.gpr[PSX_REG_A0]});
        c.gpr[PSX_REG_V0] = 1;
    });
    EXPECT_EQ(call_routine(0x8005E23Cu), 1u);
    EXPECT_EQ(counter, (std::vector<std::vector<uint32_t>>{{0xF2000001u, 0xFFFFFFFFu, 0x2000u}, {0xF2000001u}}));
}

}  // namespace
}  // namespace Tamarind::test
