// Guest cull-site evaluators and tables: every evaluator at the 16:9 margin
// against the cases worked out by hand, the plain comparison at margin 0,
// and the tables' masking, sorting, caps and keyed look-ups.
#include <cstdint>
#include <string>
#include <vector>

#include "psx_memory.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "tests/runtime/gpu/widescreen/ws_fixture.h"

namespace Tamarind::test {
namespace {

using WsEval = WsTest;

uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }

TEST_F(WsEval, At16By9TheEdgesMoveOutBy53) {
    ws_xscale(16, 9);
    ASSERT_EQ(psx_ws_x_margin(), 53);
    EXPECT_EQ(psx_ws_cull_bltz(u(-40)), 0) << "kept";
    EXPECT_EQ(psx_ws_cull_bltz(u(-54)), 1);
    EXPECT_EQ(psx_ws_cull_bgez(u(-53)), 1);
    EXPECT_EQ(psx_ws_cull_bgez(u(-54)), 0);
    EXPECT_EQ(psx_ws_cull_bltz_hi(u(-52 * 65536)), 0);
    EXPECT_EQ(psx_ws_cull_bltz_hi(u(-54 * 65536)), 1);
    EXPECT_EQ(psx_ws_cull_bgez_hi(u(-53 * 65536)), 1);
    EXPECT_EQ(psx_ws_cull_slti(360, 320), 1u) << "360 < 373";
    EXPECT_EQ(psx_ws_cull_slti(380, 320), 0u);
    EXPECT_EQ(psx_ws_cull_slti_lower(u(-60), 0xFFF0), 0u) << "-60 < -69 fails";
    EXPECT_EQ(psx_ws_cull_slti_lower(u(-70), 0xFFF0), 1u);
    EXPECT_EQ(psx_ws_cull_sltiu(u(-30), 320), 1u) << "23 < 426";
    EXPECT_EQ(psx_ws_cull_sltiu(373, 320), 0u);
    EXPECT_EQ(psx_ws_cull_vxrange(0xFFE0, 320), 1u) << "(u16)(0xFFE0 + 53) = 21 < 426";
    EXPECT_EQ(psx_ws_cull_sltu_band(u(-212), 320), 1u);
    EXPECT_EQ(psx_ws_cull_sltu_band(u(-213), 320), 0u);
    EXPECT_EQ(psx_ws_cull_lui_hi(0x0140), u((320 + 53) << 16));
    EXPECT_EQ(psx_ws_cull_lui_hi(0xFFF0), u((-16 - 53) * 65536));
    EXPECT_EQ(psx_ws_cull_lui_hi(0), 0u);
    EXPECT_EQ(psx_ws_screen_x_bound(-160), -213);
    EXPECT_EQ(psx_ws_screen_x_bound(160), 213);
    EXPECT_EQ(psx_ws_screen_x_bound(0), 0);
    EXPECT_EQ(psx_ws_clip_edge_x(0, 320), u(-53));
    EXPECT_EQ(psx_ws_clip_edge_x(320, 320), 373u);
    EXPECT_EQ(psx_ws_clip_edge_x(100, 320), 100u);
    EXPECT_EQ(psx_ws_xclip_bound(123), 0x7FFFFFFF);
    EXPECT_EQ(psx_ws_cull_keep_result(0, 1), 1u);
    EXPECT_EQ(psx_ws_cull_keep_result(1, 0), 0u);
    EXPECT_EQ(psx_ws_cull_sxy_and(0x00108000u, 0x0010FFD0u), 0x00100000u) << "x -48 is inside the margin";
    EXPECT_EQ(psx_ws_cull_sxy_and(0x00108000u, 0x0010FFC0u), 0x00108000u) << "x -64 is not";
    EXPECT_EQ(psx_ws_depth_bound(1000), 1333);
    EXPECT_EQ(psx_ws_depth_bound(-1000), -1333);
    EXPECT_EQ(psx_ws_plane_nx(4000), 3000);
    EXPECT_EQ(psx_ws_player_x_bound(160), 213);
    EXPECT_EQ(psx_ws_cull_scale(100, 160), 133) << "100 * 213 / 160";
    EXPECT_EQ(psx_ws_cull_scale(100, 0), 100) << "no half extent, no scaling";
    EXPECT_EQ(psx_ws_masked_reject(0xF0, 0x0F), 0) << "only the mask's bits reject while widening";
    EXPECT_EQ(psx_ws_masked_reject(0xF1, 0x0F), 1);
    // Compiled code reaches both through its callback table with the values.
    const OverlayCallbacks* table = overlay_loader_callbacks();
    EXPECT_EQ(table->ws_cull_scale(100, 160), 133);
    EXPECT_EQ(table->ws_masked_reject(0xF0, 0x0F), 0);
}

// With no widening each evaluator is the instruction's own comparison of
// the operands it is given.
TEST_F(WsEval, AtMargin0EveryEvaluatorIsThePlainComparison) {
    const int32_t values[] = {-70000, -400, -54, -40, -1, 0, 1, 159, 319, 320, 321, 360, 0x7FFF, 70000};
    const uint32_t imms[] = {0, 1, 224, 320, 321, 0x7FFF};
    for (int mode : {0, 1, 2}) {
        gpu_ws_configure(4, 3, 0, 0, mode);
        ASSERT_EQ(psx_ws_x_margin(), 0);
        for (int32_t v : values) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " v " << v);
            const uint32_t uv = u(v), lo = u(static_cast<int16_t>(uv & 0xFFFF));
            EXPECT_EQ(psx_ws_cull_bltz(uv), v < 0);
            EXPECT_EQ(psx_ws_cull_bgez(uv), v >= 0);
            EXPECT_EQ(psx_ws_cull_bltz_hi(uv), v < 0);
            EXPECT_EQ(psx_ws_cull_bgez_hi(uv), v >= 0);
            EXPECT_EQ(psx_ws_screen_x_bound(v), v);
            EXPECT_EQ(psx_ws_depth_bound(v), v);
            EXPECT_EQ(psx_ws_plane_nx(v), v);
            EXPECT_EQ(psx_ws_player_x_bound(v), v);
            EXPECT_EQ(psx_ws_xclip_bound(v), v);
            EXPECT_EQ(psx_ws_cull_scale(v, 160), v);
            EXPECT_EQ(psx_ws_masked_reject(uv, 0x0F), v != 0);
            EXPECT_EQ(psx_ws_cull_sxy_and(uv, 0xFFFF8000u), uv & 0xFFFF8000u);
            for (uint32_t imm : imms) {
                EXPECT_EQ(psx_ws_cull_slti(uv, imm), static_cast<uint32_t>(v < static_cast<int32_t>(imm)));
                EXPECT_EQ(psx_ws_cull_slti_lower(uv, imm), static_cast<uint32_t>(v < static_cast<int16_t>(imm)));
                EXPECT_EQ(psx_ws_cull_sltiu(uv, imm), static_cast<uint32_t>(lo < imm));
                EXPECT_EQ(psx_ws_cull_sltu_band(uv, imm), static_cast<uint32_t>(uv < imm));
                EXPECT_EQ(psx_ws_clip_edge_x(uv, imm), uv);
            }
            EXPECT_EQ(psx_ws_cull_lui_hi(uv & 0xFFFF), u(static_cast<int16_t>(uv & 0xFFFF)) << 16);
            EXPECT_EQ(psx_ws_cull_keep_result(uv, 1), uv);
        }
    }
}

TEST_F(WsEval, PlainListsMaskSortAndCap) {
    const uint32_t bias[] = {0x80012340u, 0xA0012340u};
    EXPECT_EQ(gpu_ws_set_explicit_cull_sites(bias, 2, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(psx_ws_is_cull_bias_site(0x00012340u), 1) << "one site for all three views";
    EXPECT_EQ(psx_ws_is_cull_bias_site(0x80012344u), 0);
    EXPECT_EQ(g_psx_ws_sites_live, 1u);

    std::vector<uint32_t> depth;
    for (uint32_t i = 0; i < 300; i++) depth.push_back(0x80020000u + (i % 200) * 4);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gpu_ws_set_depth_cull_sites(depth.data(), 300), 200) << "the distinct addresses of the first 256";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "[widescreen] depth_sites: 300 sites exceed the interpreter cap of 256; sites past the cap stay vanilla "
              "in interpreted code\n");

    const uint32_t lower[] = {0x80030010u, 0x80030008u, 0x80030000u};
    gpu_ws_set_bias_lower_cull_sites(lower, 3);
    for (uint32_t a : lower) EXPECT_EQ(psx_ws_is_cull_bias_lower_site(a), 1) << std::hex << a;
    EXPECT_EQ(psx_ws_is_cull_bias_lower_site(0x80030004u), 0);

    EXPECT_EQ(gpu_ws_set_depth_cull_sites(nullptr, 5), 0);
    EXPECT_EQ(psx_ws_is_cull_depth_site(0x80020000u), 0);
    EXPECT_EQ(gpu_ws_set_clip_edge_x_load_sites(lower, 1, 0), 1);
    EXPECT_EQ(psx_ws_clip_edge_width(), 320u);
    gpu_ws_sites_reset();
    EXPECT_EQ(g_psx_ws_sites_live, 0u);
}

constexpr uint32_t kAddu = 0x00854021u;  // addu t0, a0, a1
constexpr uint32_t kBltz = 0x05000004u;  // bltz t0
constexpr uint32_t kSubu = 0x00854823u;  // subu t1, a0, a1
constexpr uint32_t kSltiu320 = 0x2D2A0140u;  // sltiu t2, t1, 320
constexpr uint32_t kSlti224 = 0x288B00E0u;   // slti t3, a0, 224

TEST_F(WsEval, AutomaticDetectionNeedsTheWholePattern) {
    const uint32_t near[] = {kAddu, kBltz, 0, kSubu, kSltiu320};
    EXPECT_EQ(psx_ws_cull_bltz_at(near, 5, 1), 1);
    const uint32_t far[] = {kAddu, kBltz, 0, kSubu, 0, 0, kSltiu320};
    EXPECT_EQ(psx_ws_cull_bltz_at(far, 7, 1), 0) << "three words after the SUBU";
    EXPECT_EQ(psx_ws_cull_bltz_at(near, 4, 1), 0) << "the SLTIU is past the window";
    EXPECT_EQ(psx_ws_cull_bltz_at(near, 5, 0), 0);
    EXPECT_EQ(psx_ws_func_has_screen_cull(near, 5), 0) << "only a width comparison";
    const uint32_t both[] = {kSltiu320, kSlti224};
    EXPECT_EQ(psx_ws_func_has_screen_cull(both, 2), 1);

    const int32_t w[10] = {300, 301, 302, 303, 304, 305, 306, 307, 308, 309};
    gpu_ws_set_cull_imms(w, 10, nullptr, 0);
    EXPECT_EQ(psx_ws_is_cull_w_imm(307), 1);
    EXPECT_EQ(psx_ws_is_cull_w_imm(308), 0) << "eight are kept";
    EXPECT_EQ(psx_ws_is_cull_w_imm(320), 0);
    const uint32_t h_only[] = {0x2D2A012Cu /* sltiu 300 */, kSlti224};
    EXPECT_EQ(psx_ws_func_has_screen_cull(h_only, 2), 1) << "the default heights stay";
}

uint32_t s_guest[16];
uint32_t guest_reader(uint32_t address) { return s_guest[(address - 0x00040000u) / 4 % 16]; }

TEST_F(WsEval, AScreenXyFoldWithAnOverwrittenConsumerIsNoSite) {
    const uint32_t ands[3] = {0x00A21024u, 0x00C21024u, 0x00E21024u};  // and v0, a1/a2/a3, v0
    for (int i = 0; i < 3; i++) s_guest[i] = ands[i];
    s_guest[3] = 0x10400005u;  // beq v0, zero
    const uint32_t counts[] = {3};
    const uint32_t steps[] = {0x80040000u, 0x80040004u, 0x80040008u, 0};
    const uint32_t words[] = {ands[0], ands[1], ands[2], 0};
    const uint32_t regs[] = {5, 6, 7, 0};
    const uint32_t consumer[] = {0x8004000Cu}, consumer_word[] = {0x10400005u};
    gpu_ws_set_sxy_cull_sites(counts, steps, words, regs, consumer, consumer_word, 1);
    EXPECT_EQ(g_psx_ws_sxy_cull_n, 1u);
    EXPECT_EQ(psx_ws_sxy_cull_vertex_reg(0x80040004u, ands[1], guest_reader), 6u);
    EXPECT_EQ(psx_ws_sxy_cull_vertex_reg(0x80040004u, ands[0], guest_reader), 0u);
    s_guest[3] = 0;
    EXPECT_EQ(psx_ws_sxy_cull_vertex_reg(0x80040004u, ands[1], guest_reader), 0u);
}

TEST_F(WsEval, KeyedSitesMatchAddressAndWord) {
    ws_xscale(16, 9);
    const uint32_t addr[] = {0x80050000u}, sltu[] = {0x0085102Bu /* sltu v0, a0, a1 */};
    gpu_ws_set_packed_x_sites(addr, sltu, 1);
    uint32_t out = 7;
    EXPECT_EQ(psx_ws_cull_packed_x_site(0xA0050000u, sltu[0], 0xFFE00000u, 0x01400000u, &out), 1);
    EXPECT_EQ(out, 1u) << "(-32 + 53) < 426";
    EXPECT_EQ(psx_ws_cull_packed_x_site(0x80050000u, sltu[0], 0xFFE00000u, 0, &out), 1);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(psx_ws_cull_packed_x_site(0x80050000u, sltu[0] + 1, 0xFFE00000u, 0x01400000u, &out), 0);

    const int32_t keep[] = {1};
    gpu_ws_set_cull_keep_sites(addr, sltu, keep, 1);
    EXPECT_EQ(psx_ws_cull_keep_site(0x80050000u, sltu[0], 0, &out), 1);
    EXPECT_EQ(out, 1u);

    const uint32_t bne[] = {0x14A00003u}, mask[] = {0x0000000Fu};
    gpu_ws_set_masked_reject_sites(addr, bne, mask, 1);
    EXPECT_EQ(psx_ws_masked_reject_site(0x80050000u, bne[0], 0xF0, 1), 0) << "outside the mask";
    EXPECT_EQ(psx_ws_masked_reject_site(0x80050004u, bne[0], 0xF0, 1), 1);

    const int32_t operand[] = {1}, half[] = {160};
    const uint32_t slt[] = {0x0085102Au};
    gpu_ws_set_cull_scale_sites(addr, slt, operand, half, 1);
    EXPECT_EQ(psx_ws_cull_scale_site(0x80050000u, slt[0], 200, 160, &out), 1);
    EXPECT_EQ(out, 1u) << "200 < 160 * 213 / 160";
    EXPECT_EQ(psx_ws_cull_scale_site(0x80050000u, slt[0], 214, 160, &out), 1);
    EXPECT_EQ(out, 0u) << "214 >= 213";
    EXPECT_EQ(psx_ws_cull_scale_site(0x80050004u, slt[0], 214, 160, &out), 0) << "no site there";

    gpu_ws_configure(4, 3, 0, 0, 1);
    EXPECT_EQ(psx_ws_cull_keep_site(0x80050000u, sltu[0], 0, &out), 1);
    EXPECT_EQ(out, 0u) << "without widening the instruction's own result";
    EXPECT_EQ(psx_ws_masked_reject_site(0x80050000u, bne[0], 0xF0, 1), 1);
}

// A setter handed a count but no array keeps no site, whatever it held.
// A keyed evaluator asked with no answer to fill only tells whether the
// instruction is a site.
TEST_F(WsEval, KeyedSitesAskedWithoutAnAnswerOnlyTellWhetherTheyApply) {
    ws_xscale(16, 9);
    const uint32_t addr[] = {0x80050000u}, sltu[] = {0x0085102Bu}, slt[] = {0x0085102Au};
    const int32_t keep[] = {1}, operand[] = {1}, half[] = {160};
    gpu_ws_set_packed_x_sites(addr, sltu, 1);
    gpu_ws_set_cull_keep_sites(addr, sltu, keep, 1);
    gpu_ws_set_cull_scale_sites(addr, slt, operand, half, 1);
    EXPECT_EQ(psx_ws_cull_packed_x_site(0x80050000u, sltu[0], 0xFFE00000u, 0x01400000u, nullptr), 1);
    EXPECT_EQ(psx_ws_cull_keep_site(0x80050000u, sltu[0], 0, nullptr), 1);
    EXPECT_EQ(psx_ws_cull_scale_site(0x80050000u, slt[0], 200, 160, nullptr), 1);
    EXPECT_EQ(psx_ws_cull_packed_x_site(0x80050004u, sltu[0], 0, 0, nullptr), 0);
    EXPECT_EQ(psx_ws_cull_keep_site(0x80050000u, slt[0], 0, nullptr), 0);
    EXPECT_EQ(psx_ws_cull_scale_site(0x80050000u, sltu[0], 200, 160, nullptr), 0);
}

TEST_F(WsEval, SettersGivenNoArrayKeepNoSite) {
    ws_xscale(16, 9);
    const uint32_t addr[] = {0x80050000u}, sltu[] = {0x0085102Bu}, bne[] = {0x14A00003u}, mask[] = {0x0000000Fu};
    const int32_t keep[] = {1}, operand[] = {1}, half[] = {160};
    uint32_t out = 0;
    gpu_ws_set_bias_lower_cull_sites(addr, 1);
    gpu_ws_set_bias_lower_cull_sites(nullptr, 1);
    EXPECT_EQ(psx_ws_is_cull_bias_lower_site(addr[0]), 0);
    gpu_ws_set_masked_reject_sites(addr, bne, mask, 1);
    gpu_ws_set_masked_reject_sites(addr, bne, nullptr, 1);
    EXPECT_EQ(psx_ws_masked_reject_site(addr[0], bne[0], 0xF0, 1), 1) << "no site: the branch as the guest took it";
    gpu_ws_set_cull_keep_sites(addr, sltu, keep, 1);
    gpu_ws_set_cull_keep_sites(addr, sltu, nullptr, 1);
    EXPECT_EQ(psx_ws_cull_keep_site(addr[0], sltu[0], 0, &out), 0);
    gpu_ws_set_packed_x_sites(addr, sltu, 1);
    gpu_ws_set_packed_x_sites(nullptr, sltu, 1);
    EXPECT_EQ(psx_ws_cull_packed_x_site(addr[0], sltu[0], 0, 0, &out), 0);
    gpu_ws_set_cull_scale_sites(addr, sltu, operand, half, 1);
    gpu_ws_set_cull_scale_sites(addr, sltu, operand, nullptr, 1);
    EXPECT_EQ(psx_ws_cull_scale_site(addr[0], sltu[0], 200, 160, &out), 0);
    const uint32_t ori[] = {0x34020140u};
    gpu_ws_set_signed_x_bound_sites(addr, ori, 1);
    gpu_ws_set_signed_x_bound_sites(addr, nullptr, 1);
    EXPECT_EQ(psx_ws_is_signed_x_bound_site(addr[0], ori[0]), 0);
    const uint32_t k[] = {3}, zero4[4] = {}, one[] = {0};
    gpu_ws_set_sxy_cull_sites(k, zero4, zero4, zero4, one, one, 1);
    ASSERT_EQ(g_psx_ws_sxy_cull_n, 1u);
    gpu_ws_set_sxy_cull_sites(nullptr, zero4, zero4, zero4, one, one, 1);
    EXPECT_EQ(g_psx_ws_sxy_cull_n, 0u);
}

TEST_F(WsEval, ANormalClipSiteWithoutAPreciseSignKeepsTheGuestDecision) {
    ws_xscale(16, 9);
    ws_precise_nclip_cfg = 1;
    const uint32_t addr[] = {0x80060000u}, blez[] = {0x18400004u};
    psx_mod_set_native_wide_nclip_sites(addr, blez, 1);
    EXPECT_EQ(psx_ws_nclip_branch(0x80060000u, blez[0], 0, 1), 1);
    EXPECT_EQ(gpu_ws_native_wide_nclip_rescues(), 0u);
}

// A normal-clip zero site's query is counted under the site's address, the
// key the statistics table and its debug reply name it by.
TEST_F(WsEval, ANormalClipZeroSiteIsCountedUnderItsAddress) {
    struct Reset {
        Reset() { gte_nclip_stats_reset(); }
        ~Reset() {
            psx_mod_set_native_wide_nclip_zero_sites(nullptr, nullptr, 0);
            gte_nclip_stats_reset();
        }
    } reset;
    ws_xscale(16, 9);
    ws_precise_nclip_cfg = 1;
    const uint32_t addr[] = {0x80060010u, 0x80060020u}, blez[] = {0x18400004u, 0x18400004u};
    psx_mod_set_native_wide_nclip_zero_sites(addr, blez, 2);
    EXPECT_EQ(psx_ws_nclip_branch(addr[0], blez[0], 0, 1), 1) << "no precise sign: the guest's decision";
    EXPECT_EQ(psx_ws_nclip_branch(addr[1], blez[1], 0, 1), 1);
    EXPECT_EQ(psx_ws_nclip_branch(addr[1], blez[1], 0, 1), 1);
    GTENclipStatEntry rows[4] = {};
    ASSERT_EQ(gte_nclip_site_stats(rows, 4), 2);
    for (const GTENclipStatEntry& r : rows) {
        if (r.key == 0) continue;
        EXPECT_TRUE(r.key == addr[0] || r.key == addr[1]) << std::hex << r.key;
        EXPECT_EQ(r.calls, r.key == addr[0] ? 1u : 2u);
        EXPECT_EQ(r.third, r.calls) << "answered without a precise value";
    }
}

TEST_F(WsEval, AnglesWidenWithTheMargin) {
    EXPECT_EQ(psx_ws_widen_angle_q12(512, 53), 604) << "atan(1.33125) is 53.09 degrees";
    EXPECT_EQ(psx_ws_widen_angle_q12(512, 0), 512);
    EXPECT_EQ(psx_ws_widen_angle_q12(1024, 53), 1023);
    EXPECT_EQ(psx_ws_widen_angle_q12(0, 53), 0);
    const uint32_t addr[] = {0x80080000u}, addiu[] = {0x24020200u};  // addiu v0, zero, 512
    gpu_ws_set_angle_sites(addr, addiu, 1);
    uint32_t out = 0;
    EXPECT_EQ(psx_ws_angle_site(0x80080000u, addiu[0], &out), 1);
    EXPECT_EQ(out, 512u) << "4:3";
    ws_xscale(16, 9);
    EXPECT_EQ(psx_ws_angle_site(0x80080000u, addiu[0], &out), 1);
    EXPECT_EQ(out, 604u);
    EXPECT_EQ(psx_ws_angle_site(0x80080004u, addiu[0], &out), 0);
    EXPECT_EQ(psx_ws_angle_widen(0, 512), 604);
    GpuWsAngleStats st;
    gpu_ws_angle_stats(&st);
    EXPECT_EQ(st.calls, 3);
    EXPECT_EQ(st.identity_43, 1);
    EXPECT_EQ(st.max_widened, 604);
    gpu_ws_set_local_view_only(1);
    EXPECT_EQ(psx_ws_angle_widen(0, 512), 512) << "outside a local-view pass";
    gpu_ws_angle_stats(&st);
    EXPECT_EQ(st.calls, 4) << "compiled code's calls are counted like the interpreter's";
    EXPECT_EQ(st.identity_43, 2);
}

// In the local player's half of a vertical split screen the plane normals
// tilt to that half's widened view and the scaled bounds and the margin in
// 320-space follow the half's width (W 320: half 160, widened 427, so
// e = 267 and o = 426).
TEST_F(WsEval, InASplitScreenThePlaneAndTheScaleFollowTheLocalHalf) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    ws_split_screen(0);
    int32_t h = 0, e = 0;
    ASSERT_EQ(ws_local_split_geometry(&h, &e), 1);
    ASSERT_EQ(h, 160);
    ASSERT_EQ(e, 267);
    const int32_t m = psx_ws_x_margin();
    ASSERT_GT(m, 0);
    EXPECT_EQ(psx_ws_plane_nx(4000), 1502) << "round(4000 * 160 / 426)";
    EXPECT_EQ(psx_ws_plane_nx(-4000), -1502);
    EXPECT_EQ(psx_ws_plane_nx(4), 2) << "1.502 rounds up";
    EXPECT_EQ(psx_ws_plane_nx(-4), -2) << "and away from zero below it";
    const int32_t m160 = (m * 160 + 40) / 80;  // the half's half width is 80
    EXPECT_EQ(psx_ws_x_margin_320(), m160);
    EXPECT_EQ(psx_ws_cull_scale(100, 160), 100 * (160 + m160) / 160);
    EXPECT_EQ(psx_ws_player_x_bound(160), 160 * (320 + 2 * m160) / 320);
}

TEST_F(WsEval, TheConeWidensWithTheMargin) {
    EXPECT_EQ(psx_ws_aspect_cone_contains(0, 1000, 0, 0, 4096, 0, 512, 0), 1);
    EXPECT_EQ(psx_ws_aspect_cone_contains(1800, 1000, 0, 0, 4096, 0, 512, 0), 0);
    EXPECT_EQ(psx_ws_aspect_cone_contains(1800, 1000, 0, 0, 4096, 0, 512, 53), 1) << "213/160 * 1732 >= 1800";
    EXPECT_EQ(psx_ws_aspect_cone_contains(0, -1000, 0, 0, 4096, 0, 512, 53), 0) << "behind the camera";
    EXPECT_EQ(psx_ws_aspect_cone_contains(0, 1000, 0, 0, 4096, 0, 0, 53), 0) << "no threshold";
}

// A site whose object lies inside the widened cone but only in the guard
// band (16:9 with 40 guard pixels: margin 93, 53 without the guard), with
// the object's queue nearly full: kept only while the queue has room.
class WsCone : public WsTest {
protected:
    static constexpr uint32_t kForward = 0x1F800100u, kObject = 0x80030000u, kQueue = 0x80031000u;
    void SetUp() override {
        WsTest::SetUp();
        psx_write_half(kForward + 0, 0);     // fx
        psx_write_half(kForward + 2, 4096);  // fz
        psx_write_half(kForward + 4, 0);     // fy
        psx_write_byte(kObject + 8, 3);      // type 3
        const uint32_t addr[] = {0x80040000u}, cos[] = {512};
        const uint8_t obj[] = {4}, x[] = {5}, z[] = {6}, y[] = {7}, guard[] = {1};
        const uint32_t counts[3] = {kQueue, 0, 0}, caps[3] = {32, 0, 0}, masks[3] = {1u << 3, 0, 0};
        gpu_ws_set_aspect_cone(addr, nullptr, cos, obj, x, z, y, guard, 1, kForward, nullptr, 8, 0, 4, counts, caps,
                               masks);
        ws_xscale(16, 9);
        gpu_ws_set_cull_guard_pixels(40);
    }
    void TearDown() override {
        psx_write_half(kForward + 2, 0);
        psx_write_byte(kObject + 8, 0);
        psx_write_half(kQueue, 0);
        WsTest::TearDown();
    }
    static int decide(int vanilla, int x) { return psx_ws_aspect_cone_result(0x80040000u, vanilla, kObject, x, 1000, 0); }
};

TEST_F(WsCone, TheQueueGuardKeepsRoomInTheGamesQueues) {
    ASSERT_EQ(psx_ws_x_margin(), 93);
    psx_write_half(kQueue, 30);
    EXPECT_EQ(decide(1, 2400), 1) << "30 >= 32 - 4";
    psx_write_half(kQueue, 27);
    EXPECT_EQ(decide(1, 2400), 0);
    EXPECT_EQ(decide(1, 1800), 0) << "inside the cone widened without the guard";
    EXPECT_EQ(decide(1, 5000), 1) << "outside even the widened cone";
    EXPECT_EQ(decide(0, 5000), 0) << "the guest keeps it";
    GpuWsConeSiteDebug d;
    ASSERT_EQ(gpu_ws_get_aspect_cone_site_debug(0x00040000u, &d), 1);
    EXPECT_EQ(d.address, 0x80040000u);
    EXPECT_EQ(d.n.calls, 5u);
    EXPECT_EQ(d.n.queue_reject, 1u);
    EXPECT_EQ(d.n.guard_keep, 1u);
    EXPECT_EQ(d.n.visible_keep, 1u);
    EXPECT_EQ(d.n.outside_reject, 1u);
    EXPECT_EQ(d.n.vanilla_keep, 1u);
    gpu_ws_configure(4, 3, 0, 0, 1);
    EXPECT_EQ(decide(1, 500), 1) << "at 4:3 the guest's answer stands";
    EXPECT_EQ(psx_ws_aspect_cone_result(0x80040004u, 1, kObject, 1800, 1000, 0), 1) << "no site there";
    EXPECT_EQ(gpu_ws_get_aspect_cone_site_debug(0x80040004u, &d), 0);
}

// The queue check of an object kept only by the guard band: which queue its
// type enters, and what a queue without a capacity or counter, or with a
// reserve as large as its capacity, answers.
TEST_F(WsCone, TheQueueCheckFollowsTheObjectsTypeAndItsQueue) {
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t object;
        uint32_t count_addr, capacity, reserve, counter;
        int result;  // 0 kept, 1 rejected
    } cases[] = {
        {"room in its queue", 3, kObject, kQueue, 32, 4, 27, 0},
        {"its queue full but for the reserve", 3, kObject, kQueue, 32, 4, 28, 1},
        {"a type above 31", 40, kObject, kQueue, 32, 4, 30, 0},
        {"a type no queue takes", 5, kObject, kQueue, 32, 4, 30, 0},
        {"a queue without a capacity", 3, kObject, kQueue, 0, 4, 30, 0},
        {"a queue without a counter", 3, kObject, 0, 32, 4, 30, 0},
        {"a reserve as large as the capacity", 3, kObject, kQueue, 4, 4, 0, 1},
        {"a reserve above the capacity", 3, kObject, kQueue, 4, 5, 0, 1},
        {"no object", 3, 0, kQueue, 32, 4, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t addr[] = {0x80040000u}, cos[] = {512};
        const uint8_t obj[] = {4}, x[] = {5}, z[] = {6}, y[] = {7}, guard[] = {1};
        const uint32_t counts[3] = {c.count_addr, 0, 0}, caps[3] = {c.capacity, 0, 0}, masks[3] = {1u << 3, 0, 0};
        gpu_ws_set_aspect_cone(addr, nullptr, cos, obj, x, z, y, guard, 1, kForward, nullptr, 8, 0,
                               static_cast<int>(c.reserve), counts, caps, masks);
        psx_write_byte(kObject + 8, c.type);
        psx_write_half(kQueue, static_cast<uint16_t>(c.counter));
        EXPECT_EQ(psx_ws_aspect_cone_result(0x80040000u, 1, c.object, 2400, 1000, 0), c.result);
        GpuWsConeSiteDebug d;
        ASSERT_EQ(gpu_ws_get_aspect_cone_site_debug(0x80040000u, &d), 1);
        EXPECT_EQ(d.n.guard_keep, c.result ? 0u : 1u);
        EXPECT_EQ(d.n.queue_reject, c.result ? 1u : 0u);
    }
}

TEST_F(WsCone, CompiledCodeHandsOverTheContextWhoseRegistersTheSiteNames) {
    CPUState ctx{};
    ctx.gpr[4] = kObject;
    ctx.gpr[5] = 0x7FFF0000u | 1800u;  // only the low half is the position
    ctx.gpr[6] = 1000;
    EXPECT_EQ(psx_ws_aspect_cone_from_registers(&ctx, 0x80040000u, 1), 0u) << "inside the widened cone";
    ctx.gpr[5] = 5000;
    EXPECT_EQ(psx_ws_aspect_cone_from_registers(&ctx, 0x80040000u, 1), 1u);
    EXPECT_EQ(psx_ws_aspect_cone_from_registers(&ctx, 0x80040008u, 1), 1u) << "no site: the guest's result";
    EXPECT_EQ(psx_ws_aspect_cone_from_registers(&ctx, 0x80040008u, 0), 0u);
}

// The cone site is found by its address and word, or by its address alone
// when the word is given as 0; the registers it names are read from the
// context handed in.
TEST_F(WsCone, TheConeSiteIsFoundByAddressAndWordOrByAddressAlone) {
    const uint32_t addr[] = {0x80040000u}, word[] = {0x28A87FFFu}, cos[] = {512};
    const uint8_t obj[] = {4}, x[] = {5}, z[] = {6}, y[] = {7}, guard[] = {0};
    gpu_ws_set_aspect_cone(addr, word, cos, obj, x, z, y, guard, 1, kForward, nullptr, 8, 0, 0, nullptr, nullptr,
                           nullptr);
    CPUState ctx{};
    ctx.gpr[4] = kObject;
    ctx.gpr[5] = 1800;  // inside the widened cone only
    ctx.gpr[6] = 1000;
    uint32_t out = 7;
    EXPECT_EQ(psx_ws_aspect_cone_site(&ctx, 0x80040000u, word[0], 1, &out), 1);
    EXPECT_EQ(out, 0u) << "kept by the widened cone";
    out = 7;
    EXPECT_EQ(psx_ws_aspect_cone_site(&ctx, 0xA0040000u, 0, 1, &out), 1) << "the address alone, in any segment";
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(psx_ws_aspect_cone_site(&ctx, 0x80040000u, word[0] + 1, 1, &out), 0) << "another word";
    EXPECT_EQ(psx_ws_aspect_cone_site(&ctx, 0x80040004u, 0, 1, &out), 0) << "another address";
    EXPECT_EQ(psx_ws_aspect_cone_site(&ctx, 0x80040000u, word[0], 1, nullptr), 1) << "only asking whether it is a site";
}

TEST_F(WsCone, AnObjectAtAddressZeroKeepsItsMemoryLikeAnyOther) {
    // No queue guard and 100 pixels of hysteresis: a kept object stays kept out to a margin of 193.
    const uint32_t addr[] = {0x80040000u}, cos[] = {512};
    const uint8_t obj[] = {4}, x[] = {5}, z[] = {6}, y[] = {7}, guard[] = {0};
    gpu_ws_set_aspect_cone(addr, nullptr, cos, obj, x, z, y, guard, 1, kForward, nullptr, 8, 100, 0, nullptr,
                           nullptr, nullptr);
    ASSERT_EQ(psx_ws_x_margin(), 93);
    for (const uint32_t object : {kObject, 0u}) {
        SCOPED_TRACE(object);
        EXPECT_EQ(psx_ws_aspect_cone_result(0x80040000u, 1, object, 3000, 1000, 0), 1) << "never kept: rejected";
        EXPECT_EQ(psx_ws_aspect_cone_result(0x80040000u, 0, object, 3000, 1000, 0), 0) << "the guest keeps it";
        EXPECT_EQ(psx_ws_aspect_cone_result(0x80040000u, 1, object, 3000, 1000, 0), 0) << "kept last time";
    }
    GpuWsConeSiteDebug d;
    ASSERT_EQ(gpu_ws_get_aspect_cone_site_debug(0x80040000u, &d), 1);
    EXPECT_EQ(d.n.hysteresis_keep, 2u);
    EXPECT_EQ(d.n.outside_reject, 2u);
}

// The per-object memory behind the hysteresis: no queue guard and 100 pixels
// of hysteresis, so an object at x 3,000 is kept exactly while it is
// remembered as kept. Objects 2 KiB apart start their probes at one slot
// (the hash multiplies the word index by an odd number).
class WsConeMemory : public WsCone {
protected:
    void SetUp() override {
        WsCone::SetUp();
        configure(512);
        frame_ = s_frame_count;
    }
    void TearDown() override {
        s_frame_count = frame_;
        WsCone::TearDown();
    }
    static void configure(uint32_t cosine) {
        const uint32_t addr[] = {0x80040000u}, cos[] = {cosine};
        const uint8_t obj[] = {4}, x[] = {5}, z[] = {6}, y[] = {7}, guard[] = {0};
        gpu_ws_set_aspect_cone(addr, nullptr, cos, obj, x, z, y, guard, 1, kForward, nullptr, 8, 100, 0, nullptr,
                               nullptr, nullptr);
    }
    static uint32_t object(int k) { return kObject + 0x800u * static_cast<uint32_t>(k); }
    void at(uint64_t frame) { s_frame_count = frame_ + frame; }
    static int keep(int k) { return psx_ws_aspect_cone_result(0x80040000u, 0, object(k), 3000, 1000, 0); }
    static bool remembered(int k) { return psx_ws_aspect_cone_result(0x80040000u, 1, object(k), 3000, 1000, 0) == 0; }
    uint64_t frame_ = 0;
};

TEST_F(WsConeMemory, TheNinthObjectOnOneStartSlotEvictsTheLeastRecentlySeen) {
    ASSERT_EQ(psx_ws_x_margin(), 93);
    for (int k = 0; k < 8; ++k) {
        at(10 + k);
        ASSERT_EQ(keep(k), 0);
    }
    at(20);
    ASSERT_EQ(keep(0), 0);  // seen again: object 1 is now the least recently seen
    at(21);
    ASSERT_EQ(keep(8), 0);
    EXPECT_TRUE(remembered(0));
    EXPECT_TRUE(remembered(2));
    EXPECT_TRUE(remembered(8));
    EXPECT_FALSE(remembered(1)) << "evicted by the ninth";
}

// An entry unused for more than 120 frames is taken over where the probe
// meets it first, before the least recently seen one further on.
TEST_F(WsConeMemory, AnEntryUnusedFor120FramesIsTakenOverFirst) {
    at(50);
    for (int k = 0; k < 8; ++k) ASSERT_EQ(keep(k), 0);  // slots D to D + 7
    at(60);
    ASSERT_EQ(keep(1), 0);
    at(100);
    for (int k : {0, 3, 4, 5, 6, 7}) ASSERT_EQ(keep(k), 0);
    // At frame 200 objects 1 (140 frames) and 2 (150 frames, the least
    // recently seen) have expired; the others were seen 100 frames ago.
    at(200);
    ASSERT_EQ(keep(8), 0);
    EXPECT_TRUE(remembered(2));
    EXPECT_TRUE(remembered(8));
    EXPECT_FALSE(remembered(1)) << "the first expired entry the probe met";
    // Objects 3 to 6, seen 120 frames ago, have not expired: the probe for
    // object 7 passes their slots and finds its own.
    at(220);
    EXPECT_TRUE(remembered(7));
}

// The first call at 4:3 after widened ones drops the memory: hysteresis
// starts afresh when widening resumes. A switch with no call between keeps it.
TEST_F(WsConeMemory, AFourThreeCallDropsTheMemory) {
    ASSERT_EQ(keep(0), 0);
    gpu_ws_configure(4, 3, 0, 0, 1);
    ws_xscale(16, 9);
    EXPECT_TRUE(remembered(0)) << "no call at 4:3";
    gpu_ws_configure(4, 3, 0, 0, 1);
    EXPECT_EQ(psx_ws_aspect_cone_result(0x80040000u, 1, object(0), 3000, 1000, 0), 1) << "the guest's answer";
    ws_xscale(16, 9);
    EXPECT_FALSE(remembered(0));
}

// A site without a cosine threshold never keeps through the cones, not even
// an object remembered as kept.
TEST_F(WsConeMemory, ASiteWithoutAThresholdKeepsOnlyWhatTheGuestKeeps) {
    configure(0);
    ASSERT_EQ(keep(0), 0);
    EXPECT_FALSE(remembered(0));
    EXPECT_EQ(psx_ws_aspect_cone_result(0x80040000u, 1, object(0), 0, 1000, 0), 1) << "straight ahead";
}

TEST(WsEvalDeath, ContractViolationsEndTheProcessNamingThem) {
    std::vector<uint32_t> a(257, 0x80070000u);
    EXPECT_EXIT(gpu_ws_set_masked_reject_sites(a.data(), a.data(), a.data(), 257), testing::ExitedWithCode(1),
                "tamarind: invalid masked reject site count 257");
    const uint32_t addr[] = {0x80070000u}, addiu[] = {0x24420001u};
    EXPECT_EXIT(psx_mod_set_native_wide_nclip_sites(addr, addiu, 1), testing::ExitedWithCode(1),
                "normal-clip site that is not a sign branch");
    EXPECT_EXIT(psx_mod_set_native_wide_nclip_sites(nullptr, nullptr, 1), testing::ExitedWithCode(1),
                "normal-clip sites without their arrays");
    const uint32_t odd[] = {0x80070002u}, blez[] = {0x18400004u};
    EXPECT_EXIT(psx_mod_set_native_wide_nclip_zero_sites(odd, blez, 1), testing::ExitedWithCode(1), "word aligned");
    EXPECT_EXIT(psx_mod_set_native_wide_nclip_previous_site(0x80070000u, blez[0]), testing::ExitedWithCode(1),
                "unknown normal-clip site");
}

}  // namespace
}  // namespace Tamarind::test
