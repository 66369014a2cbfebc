// Widescreen sites in interpreted code: the backdrop analysis over a code
// window, and the site hooks leaving every result alone while widening is
// off.
#include "psx_memory.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/gpu/widescreen/gpu_ws_clamps.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "runtime/interp/ws_sites.h"
#include "tests/runtime/interp/interp_fixture.h"
#include "tests/runtime/interp/mips_asm.h"
#include "tests/runtime/gpu/widescreen/ws_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace Tamarind::test {
namespace {

using namespace mips;

constexpr uint32_t mfhi(uint32_t rd) { return r_type(0, 0, rd, 0, 0x10); }
constexpr uint32_t sra(uint32_t rd, uint32_t rt, uint32_t sa) { return r_type(0, rt, rd, sa, 0x03); }
constexpr uint32_t lhu_(uint32_t rt, int32_t off, uint32_t base) { return i_type(0x25, base, rt, static_cast<uint32_t>(off)); }

class WsSites : public InterpTest {
protected:
    // The camera-derived backdrop computation: (camera * 0x66666667) >> 32
    // >> 5, then two sites adding 100 and 40 to it.
    uint32_t backdrop_code(uint32_t at, uint32_t constant_lo) {
        code({lui(4, 0x6666), ori(4, 4, constant_lo), lui(5, 0x1F80), lhu_(6, 0x176, 5), mult(4, 6), mfhi(8),
              sra(9, 8, 5), addiu(10, 9, 100), addiu(11, 9, 40), jr(31), NOP},
             at);
        return at + 7 * 4;  // the first site
    }
    int kind_at(uint32_t pc, int* magnitude) {
        uint32_t base, n = ws_window_load(pc, &base, nullptr);
        return psx_ws_backdrop_kind_at(n, base, pc, magnitude);
    }
};

TEST_F(WsSites, TheBackdropAnalysisFindsBothSitesAndTheirDirection) {
    const uint32_t site1 = backdrop_code(0x80100000u, 0x6667), site2 = site1 + 4;
    int magnitude = 0;
    EXPECT_EQ(kind_at(site1, &magnitude), 2) << "the later site adds less: the first one moves the other way";
    EXPECT_EQ(magnitude, 60);
    EXPECT_EQ(kind_at(site2, &magnitude), 1);
    EXPECT_EQ(magnitude, 60);
    EXPECT_EQ(kind_at(site1 + 8, &magnitude), 0);
}

TEST_F(WsSites, BothBackdropEdgesMoveOutwardInNativeWide) {
    ws_reset_all();
    gpu_ws_configure(16, 9, 0, 0, 2);  // a 53-pixel margin on the 320-wide display
    gpu_ws_set_auto_hooks(0, 1);
    gpu_ws_set_adaptive_backdrop_preload(1);
    const uint32_t at = 0x80100000u;
    backdrop_code(at, 0x6667);
    m.poke(0x1F800174u, 0);  // camera 0: both edges start from 0
    r()[PSX_REG_RA] = 0x80001000u;
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), at, 0), 1);
    gpu_ws_set_adaptive_backdrop_preload(0);
    ws_reset_all(false);
    // ceil(60 * 53 / 320) = 10 pixels each way.
    EXPECT_EQ(r()[10], 110u) << "the far edge adds";
    EXPECT_EQ(r()[11], 30u) << "the near edge subtracts";
}

// A stored backdrop x at a configured site lands on the widened picture:
// the low half is taken as signed, so -16 moves left with the screen edge.
TEST_F(WsSites, AnInterpretedStoreAtABackdropSiteWidensTheSignedHalf) {
    ws_reset_all();
    gpu_ws_configure(16, 9, 0, 0, 2);
    const uint32_t at = 0x80100000u, data = 0x80100200u;
    code({0xA5870000u /* sh a3, 0(t4) */, 0xA5880002u /* sh t0, 2(t4) */, jr(31), NOP}, at);
    psx_ws_set_backdrop_sites(&at, 1);
    ASSERT_EQ(g_psx_ws_sites_live, 1u);
    m.poke(data, 0);
    r()[7] = 0x1234FFF0u;  // -16 in the low half
    r()[8] = 0xFFF0u;      // the same half at no site
    r()[12] = data;
    r()[PSX_REG_RA] = 0x80001000u;
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), at, 0), 1);
    const int32_t widened = psx_ws_backdrop_x(-16);
    ws_reset_all(false);
    ASSERT_LT(widened, -16);
    EXPECT_EQ(m.peek(data) & 0xFFFFu, static_cast<uint32_t>(widened) & 0xFFFFu);
    EXPECT_EQ(m.peek(data) >> 16, 0xFFF0u);
}

// A split screen's width load at a configured site is widened by the
// interpreter even when no cull site is configured beside it.
TEST_F(WsSites, AnInterpretedLoadAtALocalViewportWidthSiteWidensTheHalfWidth) {
    ws_reset_all();
    ws_xscale(16, 9);
    ws_split_screen(0);
    const uint32_t at = 0x80100000u, data = 0x80100200u;
    code({lw(8, 0, 12), lw(9, 4, 12), jr(31), NOP}, at);
    gpu_ws_set_local_viewport_width_sites(&at, 1);
    const uint32_t live = g_psx_ws_sites_live;
    m.poke(data, 160);
    m.poke(data + 4, 160);
    r()[12] = data;
    r()[PSX_REG_RA] = 0x80001000u;
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), at, 0), 1);
    ws_reset_all(false);
    EXPECT_EQ(live, 1u);
    EXPECT_EQ(r()[8], 214u) << "half of the 320-wide display at the site: ceil(160 * 4 / 3)";
    EXPECT_EQ(r()[9], 160u) << "the same load at no site";
    EXPECT_EQ(g_psx_ws_sites_live, 0u) << "a reset leaves no site live";
}

// Only while backdrop handling is active does a recognised backdrop
// computation change anything: with it off (here: a frame shown at 4:3,
// other sites still live) the sites add as written and the backdrop extent is
// left alone.
TEST_F(WsSites, WithoutBackdropHandlingTheSitesRunAsWritten) {
    struct Case {
        bool handling;
        uint32_t r10, r11, lo;
    } cases[] = {{true, 110u, 30u, 0x80100300u}, {false, 100u, 40u, 0u}};
    for (const Case& c : cases) {
        ws_reset_all();
        gpu_ws_configure(16, 9, 0, 0, 2);
        gpu_ws_set_auto_hooks(0, 1);
        gpu_ws_set_adaptive_backdrop_preload(1);
        ws_present_43(!c.handling);  // a frame shown at 4:3 has no backdrop handling
        ASSERT_EQ(g_psx_ws_sites_live, 1u);
        ASSERT_EQ(psx_ws_backdrop_preload() != 0, c.handling);
        const uint32_t at = 0x80100000u;
        backdrop_code(at, 0x6667);
        m.poke(0x1F800174u, 0);
        m.poke(0x80100304u, 0);
        g_ws_backdrop_lo = 0;
        r()[20] = 0x80100300u;
        r()[23] = 1;
        r()[PSX_REG_RA] = 0x80001000u;
        ASSERT_EQ(dirty_ram_dispatch(&ctx(), at, 0), 1);
        gpu_ws_set_adaptive_backdrop_preload(0);
        ws_present_43(false);
        ws_reset_all(false);
        EXPECT_EQ(r()[10], c.r10) << c.handling;
        EXPECT_EQ(r()[11], c.r11) << c.handling;
        EXPECT_EQ(g_ws_backdrop_lo, c.lo) << c.handling;
        g_ws_backdrop_lo = 0;
    }
}

TEST_F(WsSites, AnotherConstantIsNoBackdrop) {
    const uint32_t site1 = backdrop_code(0x80100000u, 0x6666);
    int magnitude = 7;
    EXPECT_EQ(kind_at(site1, &magnitude), 0);
    EXPECT_EQ(magnitude, 0);
}

TEST_F(WsSites, AWindowNearTheStartOfRamStartsAtZero) {
    uint32_t base = 1, index = 0;
    uint32_t n = ws_window_load(0x80000100u, &base, &index);
    EXPECT_EQ(base, 0u);
    EXPECT_EQ(index, 0x40u);
    EXPECT_EQ(n, 0x300u / 4 + 1) << "up to the word 512 bytes past pc";
    n = ws_window_load(0x80100000u, &base, &index);
    EXPECT_EQ(n, static_cast<uint32_t>(WS_WINDOW_MAX));
    EXPECT_EQ(index, 128u);
    n = ws_window_load(0x801FFF00u, &base, &index);
    EXPECT_EQ(base, 0x1FFD00u);
    EXPECT_EQ(n, (0x200000u - 0x1FFD00u) / 4) << "not past the end of RAM";
}

TEST_F(WsSites, WithWideningOffTheSiteHooksChangeNothing) {
    const uint32_t at = 0x80100000u, data = 0x80100200u;
    code({addiu(4, 0, -5), 0x2885FFFFu /* slti a1, a0, -1 */, 0x2C86000Au /* sltiu a2, a0, 10 */, lui(7, 0x1234),
          ori(7, 7, 0x5678), lw(8, 0, 12), 0xA5870002u /* sh a3, 2(t4) */, r_type(4, 7, 9, 0, 0x2A) /* slt t1 */,
          r_type(0, 4, 13, 0, 0x23) /* subu t5, zero, a0 */, i_type(0x01, 4, 0, 2) /* bltz a0, +2 */, NOP,
          addiu(14, 0, 1), addiu(15, 0, 2), jr(31), NOP},
         at);
    uint32_t regs[2][32];
    for (int live = 0; live < 2; live++) {
        m.poke(data, 0xCAFEF00Du);
        g_psx_ws_sites_live = static_cast<uint32_t>(live);
        for (int i = 1; i < 31; i++) r()[i] = 0;
        r()[12] = data;
        ctx().gpr[PSX_REG_RA] = 0x80001000u;
        ASSERT_EQ(dirty_ram_dispatch(&ctx(), at, 0), 1);
        std::memcpy(regs[live], r(), sizeof regs[live]);
    }
    g_psx_ws_sites_live = 0;
    for (int i = 0; i < 32; i++) EXPECT_EQ(regs[1][i], regs[0][i]) << "r" << i;
    EXPECT_EQ(regs[0][5], 1u);
    EXPECT_EQ(regs[0][14], 0u) << "the branch was taken";
    EXPECT_EQ(regs[0][15], 2u);
}

// Interpreted angle and aspect-cone sites at 16:9: the ADDIU loading a 45
// degree half-angle (512) loads 604, and the SLTI that rejects an object
// outside the plain cone keeps it inside the widened one; at 4:3 both run as
// written.
TEST_F(WsSites, InterpretedAngleAndConeSitesTakeTheWidenedAnswers) {
    const uint32_t at = 0x80100000u, forward = 0x1F800100u, object = 0x80030000u;
    const uint32_t angle = addiu(2, 0, 512), reject = 0x28A87FFFu;  // slti t0, a1, 0x7FFF
    code({angle, reject, jr(31), NOP}, at);
    const uint32_t angle_at[] = {at}, cone_at[] = {at + 4}, cone_word[] = {reject}, cos[] = {512};
    const uint8_t obj[] = {4}, x[] = {5}, z[] = {6}, y[] = {7}, guard[] = {0};
    psx_write_half(forward + 0, 0);
    psx_write_half(forward + 2, 4096);
    psx_write_half(forward + 4, 0);
    struct Case {
        int num, den;
        uint32_t v0, t0;
    } cases[] = {{16, 9, 604, 0}, {4, 3, 512, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + ":" + std::to_string(c.den));
        ws_reset_all();
        gpu_ws_set_angle_sites(angle_at, &angle, 1);
        gpu_ws_set_aspect_cone(cone_at, cone_word, cos, obj, x, z, y, guard, 1, forward, nullptr, 0, 0, 0, nullptr,
                               nullptr, nullptr);
        gpu_ws_configure(c.num, c.den, 0, 0, 1);
        r()[4] = object;
        r()[5] = 1800;  // outside the plain cone at depth 1,000 (1,732 wide), inside the widened one (2,306)
        r()[6] = 1000;
        r()[7] = 0;
        r()[2] = r()[8] = 0xDEADu;
        r()[PSX_REG_RA] = 0x80001000u;
        ASSERT_EQ(dirty_ram_dispatch(&ctx(), at, 0), 1);
        EXPECT_EQ(r()[2], c.v0);
        EXPECT_EQ(r()[8], c.t0);
    }
    psx_write_half(forward + 2, 0);
    ws_reset_all(false);
}

// Interpreted cull sites at 16:9 (a margin of 53): an SLTI against the right
// edge, a BLTZ against the left one and a load of the clip edge of a 256-wide
// view take the widened answers; at 4:3 the code runs as written.
TEST_F(WsSites, InterpretedCullSitesTakeTheWidenedComparisons) {
    const uint32_t at = 0x80100000u, data = 0x80100200u;
    code({addiu(4, 0, 360), i_type(0x0A, 4, 8, 320) /* slti t0, a0, 320 */, addiu(5, 0, -40),
          i_type(0x01, 5, 0, 2) /* bltz a1, +2 */, NOP, addiu(9, 0, 1), lh(10, 0, 11), jr(31), NOP},
         at);
    const uint32_t slti_at[] = {at + 4}, bltz_at[] = {at + 12}, edge_at[] = {at + 24};
    struct Case {
        int num, den;
        uint32_t t0, t1, t2;
    } cases[] = {{16, 9, 1, 1, 256 + 53}, {4, 3, 0, 0, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + ":" + std::to_string(c.den));
        ws_reset_all();
        gpu_ws_set_explicit_cull_sites(nullptr, 0, slti_at, 1, nullptr, 0);
        gpu_ws_set_branch_cull_sites(bltz_at, 1, nullptr, 0, nullptr, 0);
        gpu_ws_set_clip_edge_x_load_sites(edge_at, 1, 256);
        gpu_ws_configure(c.num, c.den, 0, 0, 1);
        m.poke(data, 256);
        for (int i = 1; i < 31; i++) r()[i] = 0;
        r()[11] = data;
        r()[PSX_REG_RA] = 0x80001000u;
        ASSERT_EQ(dirty_ram_dispatch(&ctx(), at, 0), 1);
        EXPECT_EQ(r()[8], c.t0) << "360 < 320 + 53";
        EXPECT_EQ(r()[9], c.t1) << "-40 is inside the left edge moved out to -53";
        EXPECT_EQ(r()[10], c.t2) << "the clip edge at the view's width";
    }
    ws_reset_all(false);
}

// What the analyses and hooks are handed but cannot use leaves everything
// alone: a branch into the point from right before it, whose delay slot is
// the point itself (the walk back would come round to the same point
// forever); a fold word asked for between words (the word holding it is
// read, never bytes past the RAM window); a clamp naming no guest register.
TEST_F(WsSites, InputsTheAnalysesCannotUseAreLeftAlone) {
    const uint32_t at = 0x80100000u;
    code({lui(4, 0x1234), j(at + 0x40), beq(0, 0, 0), NOP, NOP}, at);
    uint32_t base = 0, index = 0;
    ws_window_load(at + 12, &base, &index);
    uint32_t value = 7;
    EXPECT_EQ(psx_ws_bd_constant(static_cast<int>(index), 0, 4, 3, &value), 0);

    m.poke(0x80100000u, 0x11223344u);
    m.poke(0x80100004u, 0x55667788u);
    EXPECT_EQ(sxy_fold_word(0x100001u), 0x11223344u);
    EXPECT_EQ(sxy_fold_word(0x100007u), 0x55667788u);
    EXPECT_EQ(sxy_fold_word(0x800000u), 0xFFFFFFFFu);

    const uint32_t pc = psx_game_tables->text_lo | 0x80000000u, insn = addiu(2, 3, 1);
    const PsxDrawDistanceClamp site{pc, insn, 32, 5};
    ASSERT_EQ(psx_draw_distance_set_clamp_sites(&site, 1), 1);
    ASSERT_EQ(psx_mod_set_draw_distance_clamp(1), 1);
    ASSERT_TRUE(psx_game_address_in_text(pc));
    for (int i = 1; i < 32; ++i) ctx().gpr[i] = 0x7FFF0000u;
    ctx().pc = 0x7FFF0000u;
    std::vector<unsigned char> before(sizeof(CPUState)), after(sizeof(CPUState));
    std::memcpy(before.data(), &ctx(), sizeof(CPUState));
    interp_ws_clamp(&ctx(), pc, insn);
    std::memcpy(after.data(), &ctx(), sizeof(CPUState));
    psx_mod_set_draw_distance_clamp(0);
    psx_draw_distance_set_clamp_sites(nullptr, 0);
    EXPECT_EQ(before, after);
}

}  // namespace
}  // namespace Tamarind::test
