// The graphics system set-up with its library calls as recording
// stand-ins, the world matrix of block chains under the stamp, the
// single-axis rotations, and the view matrix on the machine's GTE with
// the sine and cosine answered by a model.
#include "generated/game/gte/gte_lib_machine.h"

#include <cmath>
#include <map>

namespace Tamarind::test {
namespace {

using gte::kIdentity;
using gte::product;

constexpr uint32_t kStamp = 0x8012B27Cu, kTemplate = 0x8010D54Cu, kViewTemplate = 0x8010EB44u;
constexpr uint32_t kView = 0x8010EA18u, kViewCopy = 0x800DE73Cu;
constexpr uint32_t kOut = 0x80100000u, kViewpoint = 0x80100040u;
constexpr uint32_t kBlocks = 0x80110000u;  // 80-byte blocks

class GteView : public GteMachine {
protected:
    void SetUp() override {
        GteMachine::SetUp();
        for (int i = 0; i < 192; ++i)
            set_half(0x800971A4u + 2 * i, static_cast<uint16_t>(std::lround(std::sqrt(64.0 + i) * 512.0)));
        set_matrix(kTemplate, kIdentity, {0, 0, 0});
        set_matrix(kViewTemplate, kIdentity, {0, 0, 0});
        set_word(kStamp, 1);
        for (uint32_t i = 0; i < 35; ++i) set_word(0x80011244u + 4 * i, 0x8005EDB4u);
        set_word(0x80011244u + 4 * ('x' - 0x58), 0x8005ED70u);
        set_word(0x80011244u + 4 * ('y' - 0x58), 0x8005ED88u);
        set_word(0x80011244u + 4 * ('z' - 0x58), 0x8005EDA0u);
        // Sine and cosine of 4096 steps a turn.
        stub(0x80063E3Cu, [](CPUState& c) {
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(std::lround(4096.0 * std::sin(static_cast<int32_t>(c.gpr[PSX_REG_A0]) * M_PI / 2048.0)));
        });
        stub(0x80063F18u, [](CPUState& c) {
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(std::lround(4096.0 * std::cos(static_cast<int32_t>(c.gpr[PSX_REG_A0]) * M_PI / 2048.0)));
        });
        set_word(0x8009669Cu, 0);
    }
    uint32_t block(int i) const { return kBlocks + 0x50u * static_cast<uint32_t>(i); }
    void set_block(int i, uint32_t stamp, uint32_t parent, const Mat& local, const Vec3& t, const Mat& world,
                   const Vec3& wt) {
        set_word(block(i), stamp);
        set_matrix(block(i) + 4, local, t);
        set_matrix(block(i) + 0x24, world, wt);
        set_word(block(i) + 0x48, parent);
    }
    void set_viewpoint(const Vec3& eye, const Vec3& ref, int32_t twist, uint32_t coord) {
        set_words3(kViewpoint, eye);
        set_words3(kViewpoint + 12, ref);
        set_word(kViewpoint + 24, static_cast<uint32_t>(twist));
        set_word(kViewpoint + 28, coord);
    }
};

TEST_F(GteView, GraphicsSetUp) {
    std::vector<uint32_t> fills;
    stub(0x8005C984u, [&](CPUState& c) { fills.push_back(c.gpr[PSX_REG_A0]); });
    for (uint32_t width : {320u, 0x10140u}) {
        fills.clear();
        set_word(kStamp, 0);
        call_routine(0x8005D0D0u, width, 240);
        EXPECT_EQ(word(0x8010D544u), 320u);
        EXPECT_EQ(word(0x8010D548u), 240u);
        EXPECT_EQ(half(0x8010EB4Cu), 4096u);
        EXPECT_EQ(matrix(kTemplate), kIdentity);
        EXPECT_EQ(matrix(0x800DEADCu), Mat{});
        EXPECT_EQ(matrix(0x8010D50Cu), Mat{});
        EXPECT_EQ(std::vector<uint16_t>({half(0x8010EB6Cu), half(0x8010EB6Eu), half(0x8010EB70u), half(0x8010EB72u)}),
                  (std::vector<uint16_t>{0, 0, 320, 240}));
        EXPECT_EQ(word(kStamp), 1u);
        EXPECT_EQ(fills, (std::vector<uint32_t>{0x8009E0A8u, 0x8009E0B8u}));
    }
    for (auto [w, m11] : {std::pair{640u, 2048u}, std::pair{512u, 2560u}}) {
        call_routine(0x8005D0D0u, w, 240);
        EXPECT_EQ(half(0x8010EB4Cu), m11) << w;
    }
    // The environments: video mode 1 moves the screen area down 24 lines.
    std::vector<uint32_t> calls;
    uint32_t video_mode = 1;
    stub(0x80059850u, [&](CPUState& c) { calls.push_back(0x80059850u + c.gpr[PSX_REG_A0]); });
    stub(0x8005A2C8u, [&](CPUState& c) { calls.push_back(c.gpr[PSX_REG_A0]); });
    stub(0x8005A3C4u, [&](CPUState& c) { calls.push_back(c.gpr[PSX_REG_A0]); });
    stub(0x80068E3Cu, [&](CPUState& c) { c.gpr[PSX_REG_V0] = video_mode; });
    struct Case {
        uint32_t mode, flags, interlace, offset_mode, y, byte18;
    } cases[] = {{1, 5, 1, 4, 24, 1}, {0, 2, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        video_mode = c.mode;
        calls.clear();
        for (uint32_t a = 0x800EB4A4u; a < 0x800EB4B8u; ++a) set_byte(a, 0xEE);
        set_word(ctx.gpr[PSX_REG_SP] + 16, 1);
        call_routine(0x8005CF00u, 512, 240, c.flags, 1);
        EXPECT_EQ(calls, (std::vector<uint32_t>{0x80059850u, 0x800EB448u, 0x800EB4A4u}));
        EXPECT_EQ(half(0x800EB4A8u), 512u);
        EXPECT_EQ(half(0x800EB4AAu), 240u);
        EXPECT_EQ(half(0x800EB4AEu), c.y) << c.mode;
        EXPECT_EQ(byte(0x800EB4B6u), c.mode == 1 ? 1u : 0xEEu);
        EXPECT_EQ(byte(0x800EB4B4u), c.interlace);
        EXPECT_EQ(half(0x8012B288u), c.offset_mode);
        EXPECT_EQ(byte(0x800EB4B5u), 1u);
        EXPECT_EQ(byte(0x800EB45Eu), 1u) << "dither";
    }
    // The full set-up runs its steps in order and clears the buffer index.
    std::vector<uint32_t> order;
    for (uint32_t f : {0x8005EDCCu, 0x8005E08Cu, 0x8005EF0Cu})
        stub(f, [&order, f](CPUState&) { order.push_back(f); });
    set_half(0x8012B280u, 1);
    set_word(ctx.gpr[PSX_REG_SP] + 16, 0x10000u);
    call_routine(0x8005CE88u, 0x10140u, 240, 0, 1);
    EXPECT_EQ(order, (std::vector<uint32_t>{0x8005EDCCu, 0x8005E08Cu, 0x8005EF0Cu}));
    EXPECT_EQ(half(0x8012B280u), 0u);
    EXPECT_EQ(word(0x8010D544u), 320u);
    EXPECT_EQ(byte(0x800EB4B5u), 0u) << "the 24-bit flag read as a halfword";
    // The coloured fill of buffer 1 at 24 bits: 640 wide is 960 units.
    std::vector<uint32_t> links;
    stub(0x8005C6ACu, [&](CPUState& c) { links = {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]}; });
    set_half(0x8012B280u, 1);
    set_halves(0x800DAFCCu, {0, 640, 0, 256});
    set_word(0x8010D544u, 640);
    set_byte(0x800EB4B5u, 1);
    set_word(0x8010E9C8u + 16, 0x801003FCu);
    call_routine(0x8005D34Cu, 0x11, 0x22, 0x33, 0x8010E9C8u);
    EXPECT_EQ(links, (std::vector<uint32_t>{0x801003FCu, 0x8009E0B8u}));
    EXPECT_EQ(word(0x8009E0B8u + 4) & 0xFFFFFFu, 0x332211u);
    EXPECT_EQ(half(0x8009E0B8u + 8), 640u);
    EXPECT_EQ(half(0x8009E0B8u + 10), 256u);
    EXPECT_EQ(half(0x8009E0B8u + 12), 960u);
    EXPECT_EQ(half(0x8009E0B8u + 14), 240u);
    // The projection distance.
    call_routine(0x8005CE68u, 0x280);
    EXPECT_EQ(gte_read_ctrl(&ctx, 26), 0x280u);
}

TEST_F(GteView, WorldMatrixStamps) {
    const Mat a{4096, 0, 0, 0, 0, -4096, 0, 4096, 0}, b{0, 4096, 0, -4096, 0, 0, 0, 0, 4096};
    const Mat cache{1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto snapshot = [&] { return std::vector<uint8_t>(ram + (kBlocks & 0x1FFFFF), ram + (kBlocks & 0x1FFFFF) + 0x50 * 4); };
    // A root passed directly: stamp 0 or current gives its local transform.
    for (uint32_t stamp : {0u, 1u}) {
        set_block(0, stamp, 0, a, {1, 2, 3}, cache, {9, 9, 9});
        call_routine(0x8005E8C8u, block(0), kOut);
        EXPECT_EQ(matrix(kOut), a);
        EXPECT_EQ(words3(kOut + 20), (Vec3{1, 2, 3}));
        EXPECT_EQ(matrix(block(0) + 0x24), a);
        EXPECT_EQ(word(block(0)), 1u);
    }
    // Any other stamp: its cache, nothing written.
    set_block(0, 7, 0, a, {1, 2, 3}, cache, {9, 9, 9});
    auto before = snapshot();
    call_routine(0x8005E8C8u, block(0), kOut);
    EXPECT_EQ(matrix(kOut), cache);
    EXPECT_EQ(snapshot(), before);
    // A current child: its cache; the parent is not even read.
    set_block(1, 1, 0x80FF0000u, b, {0, 0, 0}, cache, {4, 5, 6});
    call_routine(0x8005E8C8u, block(1), kOut);
    EXPECT_EQ(matrix(kOut), cache);
    EXPECT_EQ(words3(kOut + 20), (Vec3{4, 5, 6}));
    // Child with stamp 0 under a root with an older stamp: the root's cache
    // composed with the child's local transform; the root not written.
    set_block(0, 7, 0, a, {1, 2, 3}, a, {100, 200, 300});
    set_block(1, 0, block(0), b, {10, 0, 0}, cache, {0, 0, 0});
    before = snapshot();
    call_routine(0x8005E8C8u, block(1), kOut);
    EXPECT_EQ(matrix(kOut), product(a, b));
    EXPECT_EQ(words3(kOut + 20), (Vec3{110, 200, 300}));
    EXPECT_EQ(matrix(block(1) + 0x24), product(a, b));
    EXPECT_EQ(word(block(1)), 1u);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 0x50, snapshot().begin()));
    // No stamp 0 and an older root: the start block's own cache, nothing written.
    set_block(1, 5, block(0), b, {10, 0, 0}, cache, {7, 7, 7});
    before = snapshot();
    call_routine(0x8005E8C8u, block(1), kOut);
    EXPECT_EQ(matrix(kOut), cache);
    EXPECT_EQ(snapshot(), before);
    // Grandchild (stamp 0) under a child (older) under a root (older): the
    // child's cache is the base, only the grandchild recomputed.
    set_block(1, 5, block(0), b, {10, 0, 0}, b, {1, 1, 1});
    set_block(2, 0, block(1), a, {0, 0, 5}, cache, {0, 0, 0});
    call_routine(0x8005E8C8u, block(2), kOut);
    EXPECT_EQ(matrix(kOut), product(b, a));
    EXPECT_EQ(word(block(1)), 5u);
    EXPECT_EQ(word(block(2)), 1u);
    EXPECT_EQ(word(0x8012A968u), block(2));
    EXPECT_EQ(word(0x8012A96Cu), block(1));
    // A changed root under the chain: everything recomputed from the root.
    set_block(0, 0, 0, a, {1, 2, 3}, cache, {0, 0, 0});
    set_block(1, 0, block(0), b, {0, 0, 0}, cache, {0, 0, 0});
    set_block(2, 5, block(1), b, {0, 0, 0}, cache, {0, 0, 0});
    call_routine(0x8005E8C8u, block(2), kOut);
    EXPECT_EQ(matrix(kOut), product(product(a, b), b));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(word(block(i)), 1u) << i;
}

TEST_F(GteView, SingleAxisRotations) {
    struct Case {
        uint32_t axis, s, c;
        Mat want;
    } cases[] = {
        {'x', 4096, 0, {4096, 0, 0, 0, 0, -4096, 0, 4096, 0}},
        {0x178, 4096, 0, {4096, 0, 0, 0, 0, -4096, 0, 4096, 0}},
        {'y', 4096, 0, {0, 0, 4096, 0, 4096, 0, -4096, 0, 0}},
        {'z', 4096, 0, {0, -4096, 0, 4096, 0, 0, 0, 0, 4096}},
        {'0', 4096, 0, kIdentity},
        {0x7B, 4096, 0, kIdentity},
        {'X', 4096, 0, kIdentity},
        {'x', 0x12345, 0x1000, {4096, 0, 0, 0, 4096, static_cast<int16_t>(0xDCBB), 0, 0x2345, 4096}},
    };
    for (const Case& c : cases) {
        set_matrix(kOut, {9, 9, 9, 9, 9, 9, 9, 9, 9}, {5, 5, 5});
        call_routine(0x8005ECF4u, kOut, c.s, c.c, c.axis);
        EXPECT_EQ(matrix(kOut), c.want) << std::hex << c.axis;
        EXPECT_EQ(words3(kOut + 20), (Vec3{0, 0, 0}));
    }
}

TEST_F(GteView, ViewMatrix) {
    // Eye = reference: v0 = 1, the copy untouched, V = template x Rz(-twist).
    set_matrix(kViewCopy, {1, 1, 1, 1, 1, 1, 1, 1, 1});
    set_viewpoint({5, 5, 5}, {5, 5, 5}, 0, 0);
    EXPECT_EQ(call_routine(0x8005E274u, kViewpoint), 1u);
    EXPECT_EQ(matrix(kViewCopy), (Mat{1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(matrix(kView), kIdentity);
    set_viewpoint({5, 5, 5}, {5, 5, 5}, 360 * 1024, 0);
    EXPECT_EQ(call_routine(0x8005E274u, kViewpoint), 1u);
    EXPECT_EQ(matrix(kView), (Mat{0, 4096, 0, -4096, 0, 0, 0, 0, 4096})) << "Rz of minus a quarter turn";
    // Large positions are scaled by 2^3 for the lengths only: the rotation
    // equals that of the positions divided by 8, the translation uses the eye.
    set_viewpoint({0, 0x2000, 0x2000}, {0x1000, 0x800, 0x4000}, 0, 0);
    EXPECT_EQ(call_routine(0x8005E274u, kViewpoint), 0u);
    const Mat small = matrix(kView);
    set_viewpoint({0, 0x10000, 0x10000}, {0x8000, 0x4000, 0x20000}, 0, 0);
    EXPECT_EQ(call_routine(0x8005E274u, kViewpoint), 0u);
    EXPECT_EQ(matrix(kView), small);
    EXPECT_EQ(words3(kView + 20), gte::mat_vec(small, {0, -0x10000, -0x10000}));
    EXPECT_EQ(matrix(kViewCopy), small);
    EXPECT_EQ(words3(kViewCopy + 20), words3(kView + 20));
    // Straight up (dx = dz = 0): sine 1, cosine 0 about x, no y rotation.
    set_viewpoint({0, 0, 0}, {0, 0x4000, 0}, 0, 0);
    call_routine(0x8005E274u, kViewpoint);
    EXPECT_EQ(matrix(kView), (Mat{4096, 0, 0, 0, 0, -4096, 0, 4096, 0})) << "Rx of sine 1, cosine 0";
    // An identity block changes nothing.
    set_viewpoint({100, -200, 300}, {-400, 500, 9000}, 7 * 360, 0);
    call_routine(0x8005E274u, kViewpoint);
    const std::vector<uint32_t> plain = {word(kView), word(kView + 4), word(kView + 8), word(kView + 12),
                                         word(kView + 16), word(kView + 20), word(kView + 24), word(kView + 28)};
    set_block(0, 0, 0, kIdentity, {0, 0, 0}, kIdentity, {0, 0, 0});
    set_viewpoint({100, -200, 300}, {-400, 500, 9000}, 7 * 360, block(0));
    call_routine(0x8005E274u, kViewpoint);
    for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(word(kView + 4 * k), plain[k]) << k;
    // The helpers: largest magnitude and bit length.
    set_words3(kOut, {-5, 3, 0x7FFF});
    set_words3(kOut + 12, {-0x8000, 2, 1});
    EXPECT_EQ(call_routine(0x8005E72Cu, kOut), 0x8000u);
    set_word(kOut + 4, 0x80000000u);
    EXPECT_EQ(call_routine(0x8005E72Cu, kOut), 0x8000u) << "0x80000000 compares as negative";
    for (auto [v, n] : {std::pair{0u, 0u}, {0xFFFFFFFFu, 0u}, {1u, 1u}, {0x8000u, 16u}, {0xFFFFu, 16u}, {0x7FFFFFFFu, 31u}})
        EXPECT_EQ(call_routine(0x8005E7F4u, v), n) << v;
}

}  // namespace
}  // namespace Tamarind::test
