// Whole pictures through the extended graphics library: a lit, textured
// cube drawn by the model drawing routine with the game's four installed
// triangle kinds under three light sources, and a large textured quad
// subdivided three levels deep with its off-screen and near parts dropped;
// both linked into an ordering table that the graphics library sends to
// the machine's GPU, drawn by the software rasteriser and compared with
// golden pictures.
#include "generated/game/gte/gte_lib_machine.h"
#include "generated/fixture_contract.h"

#include <cmath>

#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kOtHeader = 0x8010E9C8u, kTable = 0x80130000u, kPackets = 0x80140000u;
constexpr uint32_t kModel = 0x80110000u, kHandler = 0x80100000u, kWorld = 0x80100020u;
constexpr uint32_t kLight = 0x80100080u, kWork = 0x80108000u;  // the game uses the scratchpad
constexpr uint32_t kSubmit = 0x8005A254u, kDrawWait = 0x80059CF0u;
constexpr uint16_t kTpage = 10 | 2 << 7;  // 15-bit texels at VRAM (640, 0)

class GteDraw : public GteMachine {
protected:
    void SetUp() override {
        GteMachine::SetUp();
        for (int i = 0; i < 192; ++i)
            set_half(0x800971A4u + 2 * i, static_cast<uint16_t>(std::lround(std::sqrt(64.0 + i) * 512.0)));
        auto gp0 = [](uint32_t w) { psx_write_word(0x1F801810u, w); };
        for (uint32_t w : {0xE1000600u, 0xE2000000u, 0xE3000000u, 0xE4000000u | 239u << 10 | 319u, 0xE5000000u,
                           0xE6000000u})
            gp0(w);
        gp0(0x02203040u);  // the background
        gp0(0);
        gp0(240u << 16 | 320u);
        // A 64 x 64 checker of two colours with a border.
        gp0(0xA0000000u);
        gp0(640u);
        gp0(64u << 16 | 64u);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; x += 2) {
                auto texel = [&](int tx) -> uint32_t {
                    if (tx < 2 || y < 2 || tx > 61 || y > 61) return 0x7FFF;
                    return ((tx / 8 + y / 8) & 1) ? (31u << 10 | 20u << 5 | 4u) : (4u << 10 | 24u << 5 | 31u);
                };
                gp0(texel(x) | texel(x + 1) << 16);
            }
        // The screen: centre (160, 120), projection distance 300.
        gte_write_ctrl(&ctx, 24, 160u << 16);
        gte_write_ctrl(&ctx, 25, 120u << 16);
        gte_write_ctrl(&ctx, 26, 300);
        gte_write_ctrl(&ctx, 29, 0x155);
        gte_write_ctrl(&ctx, 30, 0x100);
        // The ordering table: 256 entries, depth offset 0.
        set_word(kOtHeader, 8);
        set_word(kOtHeader + 4, kTable);
        call_routine(0x8005EE18u, 0, 0, kOtHeader);
    }
    std::vector<uint32_t> draw_table() {
        call_routine(kSubmit, word(kOtHeader + 16));
        EXPECT_EQ(call_routine(kDrawWait, 0), 0u);
        std::vector<uint32_t> drawn(320 * 240);
        sw_render_display(drawn.data(), 320 * 4, 0, 0, 320, 240);
        return drawn;
    }
};

TEST_F(GteDraw, LitTexturedCube) {
    // The game's installed routines and the tables that lead to them:
    // 0x20 flat lit, 0x30 shaded lit, 0x24 textured lit, 0x34 shaded
    // textured lit.
    const std::pair<uint32_t, uint32_t> slots[] = {{0x800DCD94u, 0x8005FD00u}, {0x800DCD9Cu, 0x8005FBC0u},
                                                   {0x800DCDB4u, 0x8006021Cu}, {0x800DCDD4u, 0x80061B6Cu},
                                                   {0x800DCDDCu, 0x80061A08u}, {0x800DCDF4u, 0x80062120u}};
    for (const auto& [slot, routine] : slots) set_word(slot, routine);
    for (uint32_t i = 0; i < 30; ++i) {
        set_word(0x80011104u + 4 * i, 0x8005DC58u);
        set_word(0x800111CCu + 4 * i, 0x8005EC98u);
    }
    const uint32_t draw_case[4][2] = {{0, 0x8005D654u}, {4, 0x8005D6E0u}, {16, 0x8005D724u}, {20, 0x8005D7F4u}};
    const uint32_t prep_case[4][2] = {{0, 0x8005EC38u}, {4, 0x8005EC4Cu}, {16, 0x8005EC70u}, {20, 0x8005EC68u}};
    for (int k = 0; k < 4; ++k) {
        set_word(0x80011104u + 4 * draw_case[k][0], draw_case[k][1]);
        set_word(0x800111CCu + 4 * prep_case[k][0], prep_case[k][1]);
    }
    // The cube: eight corners of +-500, six face normals.
    const int corner[8][3] = {{-500, -500, -500}, {500, -500, -500}, {-500, 500, -500}, {500, 500, -500},
                              {-500, -500, 500},  {500, -500, 500},  {-500, 500, 500},  {500, 500, 500}};
    const int normal[6][3] = {{4096, 0, 0}, {-4096, 0, 0}, {0, 4096, 0}, {0, -4096, 0}, {0, 0, 4096}, {0, 0, -4096}};
    const int quad[6][4] = {{1, 3, 5, 7}, {0, 4, 2, 6}, {2, 6, 3, 7}, {0, 1, 4, 5}, {4, 5, 6, 7}, {0, 2, 1, 3}};
    const uint8_t kind[6] = {0x20, 0x20, 0x30, 0x30, 0x24, 0x34};
    const uint32_t size[6] = {16, 16, 20, 20, 24, 28};
    // The model: header, one object, its lists.
    const uint32_t table = kModel + 8, verts = kModel + 0x100, normals = kModel + 0x200, prims = kModel + 0x300;
    set_word(kModel, 0);
    set_word(kModel + 4, 1);
    set_word(table + 0x00, verts - table);
    set_word(table + 0x08, normals - table);
    set_word(table + 0x10, prims - table);
    set_word(table + 0x14, 12);
    for (int i = 0; i < 8; ++i) set_short_vector(verts + 8 * i, corner[i][0], corner[i][1], corner[i][2]);
    for (int i = 0; i < 6; ++i) set_short_vector(normals + 8 * i, normal[i][0], normal[i][1], normal[i][2]);
    uint32_t at = prims;
    for (int f = 0; f < 6; ++f) {
        for (int t = 0; t < 2; ++t) {
            int v[3] = {quad[f][t ? 1 : 0], quad[f][t ? 3 : 1], quad[f][t ? 2 : 2]};
            // Wound so that the faces towards the eye have a positive normal clip.
            auto sub = [&](int a, int b, int k) { return corner[a][k] - corner[b][k]; };
            const long cx = static_cast<long>(sub(v[1], v[0], 1)) * sub(v[2], v[0], 2) -
                            static_cast<long>(sub(v[1], v[0], 2)) * sub(v[2], v[0], 1);
            const long cy = static_cast<long>(sub(v[1], v[0], 2)) * sub(v[2], v[0], 0) -
                            static_cast<long>(sub(v[1], v[0], 0)) * sub(v[2], v[0], 2);
            const long cz = static_cast<long>(sub(v[1], v[0], 0)) * sub(v[2], v[0], 1) -
                            static_cast<long>(sub(v[1], v[0], 1)) * sub(v[2], v[0], 0);
            if (cx * normal[f][0] + cy * normal[f][1] + cz * normal[f][2] > 0) std::swap(v[1], v[2]);
            for (uint32_t b = 0; b < size[f]; ++b) set_byte(at + b, 0);
            set_byte(at + 3, kind[f]);
            const uint32_t uv[3] = {0u, 63u, 63u << 8};
            switch (kind[f]) {
            case 0x20:
                set_word(at + 4, 0x20C0A060u);
                set_half(at + 8, static_cast<uint16_t>(f));
                for (int k = 0; k < 3; ++k) set_half(at + 10 + 2 * k, static_cast<uint16_t>(v[k]));
                break;
            case 0x30:
                set_word(at + 4, 0x3060C0A0u);
                for (int k = 0; k < 3; ++k) {
                    set_half(at + 8 + 4 * k, static_cast<uint16_t>(f));
                    set_half(at + 10 + 4 * k, static_cast<uint16_t>(v[k]));
                }
                break;
            case 0x24:
                set_word(at + 4, uv[0]);
                set_word(at + 8, uv[1] | static_cast<uint32_t>(kTpage) << 16);
                set_word(at + 12, uv[2] | (t ? 63u : 0u));
                set_half(at + 16, static_cast<uint16_t>(f));
                for (int k = 0; k < 3; ++k) set_half(at + 18 + 2 * k, static_cast<uint16_t>(v[k]));
                break;
            default:
                set_word(at + 4, uv[0]);
                set_word(at + 8, uv[1] | static_cast<uint32_t>(kTpage) << 16);
                set_word(at + 12, uv[2] | (t ? 63u : 0u));
                for (int k = 0; k < 3; ++k) {
                    set_half(at + 16 + 4 * k, static_cast<uint16_t>(f));
                    set_half(at + 18 + 4 * k, static_cast<uint16_t>(v[k]));
                }
                break;
            }
            at += size[f];
        }
    }
    call_routine(0x8005E124u, kModel);
    call_routine(0x8005EB8Cu, table, kHandler, 0);
    EXPECT_EQ(half(prims), 4u) << "the two flat faces make the first run";
    // The object's world: turned about y and x, 2500 in front of the eye.
    const double ay = 0.6, ax = -0.45;
    const Mat ry{static_cast<int16_t>(std::lround(4096 * std::cos(ay))), 0, static_cast<int16_t>(std::lround(4096 * std::sin(ay))),
                 0, 4096, 0,
                 static_cast<int16_t>(-std::lround(4096 * std::sin(ay))), 0, static_cast<int16_t>(std::lround(4096 * std::cos(ay)))};
    const Mat rx{4096, 0, 0, 0, static_cast<int16_t>(std::lround(4096 * std::cos(ax))), static_cast<int16_t>(-std::lround(4096 * std::sin(ax))),
                 0, static_cast<int16_t>(std::lround(4096 * std::sin(ax))), static_cast<int16_t>(std::lround(4096 * std::cos(ax)))};
    set_matrix(kWorld, gte::product(rx, ry), {0, 0, 2500});
    call_routine(0x8005DD4Cu, kWorld);
    // Three lights and the background colour; the light matrix in the
    // object's frame.
    set_matrix(0x800DEADCu, Mat{}, {0, 0, 0});
    set_matrix(0x8010D50Cu, Mat{}, {0, 0, 0});
    const int lights[3][6] = {{1000, 1500, 2000, 255, 240, 200}, {-2000, -200, 500, 40, 80, 255}, {0, -1000, -300, 90, 30, 30}};
    for (uint32_t i = 0; i < 3; ++i) {
        set_words3(kLight, {lights[i][0], lights[i][1], lights[i][2]});
        for (int k = 0; k < 3; ++k) set_byte(kLight + 12 + k, static_cast<uint8_t>(lights[i][3 + k]));
        EXPECT_EQ(call_routine(0x8005F028u, i, kLight), 0u);
    }
    call_routine(0x8005DD7Cu, kWorld);
    call_routine(0x8005E19Cu, 400, 400, 480);
    // Drawn with depth shift 2, no division, lit.
    set_word(kHandler, 0);
    set_word(0x8012A9E8u, 0);
    call_routine(0x8005EDBCu, kPackets);
    call_routine(0x8005D4B4u, kHandler, kOtHeader, 2, 0);
    const uint32_t used = word(0x800DE494u) - kPackets;
    EXPECT_GT(used, 0u);
    EXPECT_LE(used, 6u * 40u) << "at most three faces face the eye";
    const std::vector<uint32_t> drawn = draw_table();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/gte_lit_cube.png", 0, 0.0);
}

TEST_F(GteDraw, SubdividedQuad) {
    // The game's packet builder is the other share's; the corners at a floor
    // below the eye, from near to far, wider than the screen.
    load_rotation(gte::kIdentity, {0, 0, 0});
    const uint32_t corners = 0x80100100u, tex = 0x80100140u, colour = 0x80100160u;
    auto put = [&](int near_z, int far_z, int half_width) {
        set_short_vector(corners + 0, -half_width, 400, far_z);
        set_short_vector(corners + 8, half_width, 400, far_z);
        set_short_vector(corners + 16, -half_width, 400, near_z);
        set_short_vector(corners + 24, half_width, 400, near_z);
    };
    set_word(tex + 0, 0u);
    set_word(tex + 4, 63u | static_cast<uint32_t>(kTpage) << 16);
    set_word(tex + 8, 63u << 8);
    set_word(tex + 12, 63u << 8 | 63u);
    set_word(colour, 0x2C808080u);
    set_word(kWork, 3);
    set_word(kWork + 4, 320);
    set_word(kWork + 8, 240);
    auto draw = [&](uint32_t entry) {
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        const uint32_t args[8] = {tex, tex + 4, tex + 8, tex + 12, colour, kPackets, entry, kWork};
        for (uint32_t k = 0; k < 8; ++k) set_word(sp + 16 + 4 * k, args[k]);
        const uint32_t end = call_routine(0x80062A9Cu, corners, corners + 8, corners + 16, corners + 24);
        return (end - kPackets) / 40;
    };
    // Wholly in view: 4^3 packets.
    put(1500, 2500, 300);
    EXPECT_EQ(draw(kTable + 4 * 200), 64u);
    // Facing away: none.
    set_short_vector(corners + 0, 300, 400, 2500);
    set_short_vector(corners + 8, -300, 400, 2500);
    EXPECT_EQ(draw(kTable + 4 * 200), 0u);
    // Wider than the screen and from behind the near limit to far away:
    // the sub-quads beyond the edges and the near ones are dropped.
    call_routine(0x8005EE18u, 0, 0, kOtHeader);
    put(60, 3000, 2600);
    const uint32_t n = draw(kTable + 4 * 255);
    EXPECT_GT(n, 8u);
    EXPECT_LT(n, 64u);
    const std::vector<uint32_t> drawn = draw_table();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/gte_subdivided_quad.png", 0, 0.0);
}

// One level with the packet builder as a recording stand-in: the four
// sub-quads' corners, the midpoints in space and texture, the rejections.
TEST_F(GteDraw, OneLevelSplitsIntoFourQuads) {
    load_rotation(gte::kIdentity, {0, 0, 0});
    std::vector<std::array<uint32_t, 4>> packets;
    stub(0x80063250u, [&](CPUState& c) {
        packets.push_back({c.gpr[8], c.gpr[9], c.gpr[10], c.gpr[11]});  // t0..t3
        c.gpr[PSX_REG_A0] += 40;
    });
    const uint32_t w = kWork;
    set_word(w, 1);
    set_word(w + 4, 320);
    set_word(w + 8, 240);
    auto corner = [&](int k, int x, int y, int z, int u) {
        set_short_vector(w + 0x18 + 0x18 * k, x, y, z);
        set_byte(w + 0x18 + 0x18 * k + 8, static_cast<uint8_t>(u));
        set_byte(w + 0x18 + 0x18 * k + 9, static_cast<uint8_t>(255 - u));
        set_word(w + 0xF0 + 4 * k, w + 0x18 + 0x18 * k);
    };
    auto depths = [&](uint32_t z) {
        for (int k = 0; k < 4; ++k) set_word(w + 0x18 + 0x18 * k + 0x14, z);
    };
    auto screen = [&](int k, int x, int y) { set_word(w + 0x18 + 0x18 * k + 0x10, static_cast<uint32_t>(y) << 16 | static_cast<uint16_t>(x)); };
    corner(0, -3, -100, 1000, 0);
    corner(1, 0, -100, 1000, 255);
    corner(2, -100, 100, 1000, 0);
    corner(3, 100, 100, 1000, 255);
    for (int k = 0; k < 4; ++k) screen(k, 100 + 10 * k, 100);
    depths(1000);
    {
        // The recursion's start keeps the calling contract on a filled work
        // area (on random data it returns through random words of it).
        const FixtureContract contract(ctx, ram, w);
        EXPECT_EQ(call_routine(0x80062DC0u, kPackets, w), kPackets + 160);
        contract.expect_kept();
    }
    const uint32_t f = w + 0x78, c[4] = {w + 0x18, w + 0x30, w + 0x48, w + 0x60};
    const uint32_t r0 = f, r1 = f + 0x18, r2 = f + 0x30, r3 = f + 0x48, r4 = f + 0x60;
    EXPECT_EQ(packets, (std::vector<std::array<uint32_t, 4>>{
                           {c[0], r0, r1, r4}, {c[1], r2, r0, r4}, {c[2], r1, r3, r4}, {c[3], r3, r2, r4}}));
    EXPECT_EQ(static_cast<int16_t>(half(r0)), -2) << "-3 and 0 average to -2";
    EXPECT_EQ(byte(r0 + 8), 127u);
    EXPECT_EQ(byte(r4 + 8), 127u) << "(0 + 255 + 0 + 255) >> 2";
    EXPECT_EQ(static_cast<int16_t>(half(r4 + 2)), 0);
    EXPECT_EQ(ctx.gpr[PSX_REG_A2], 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A3], f);
    // Rejections: all beyond the right edge; all too near; three near only.
    struct Case {
        int x[4], y[4];
        uint32_t z[4];
        bool drawn;
    } cases[] = {
        {{321, 400, 330, 500}, {0, 0, 0, 0}, {1000, 1000, 1000, 1000}, false},
        {{-1, -50, -9, -100}, {0, 0, 0, 0}, {1000, 1000, 1000, 1000}, false},
        {{0, 0, 0, 0}, {241, 300, 250, 241}, {1000, 1000, 1000, 1000}, false},
        {{0, 0, 0, 0}, {-1, -5, -9, -2}, {1000, 1000, 1000, 1000}, false},
        {{-50, 400, -50, 400}, {-50, -50, 300, 300}, {1000, 1000, 1000, 1000}, true},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {149, 100, 0, 20}, false},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {149, 100, 0, 150}, true},
    };
    gte_write_ctrl(&ctx, 24, 160u << 16);
    gte_write_ctrl(&ctx, 25, 120u << 16);
    gte_write_ctrl(&ctx, 26, 300);
    for (const Case& k : cases) {
        packets.clear();
        for (int i = 0; i < 4; ++i) {
            screen(i, k.x[i], k.y[i]);
            set_word(w + 0x18 + 0x18 * i + 0x14, k.z[i]);
        }
        EXPECT_EQ(call_routine(0x80062DC0u, kPackets, w), kPackets + (k.drawn ? 160u : 0u)) << k.x[0] << " " << k.y[0];
    }
}

}  // namespace
}  // namespace Tamarind::test
