// The widescreen configuration reaches the GPU side's setters in the order
// the configuration lists them; the tables stay fixed afterwards.
#include "host/startup/widescreen_start.h"

#include <vector>

#include "host/frame/host_frame.h"
#include "host/video/widescreen_projection.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"

int g_ws_auto_ui_proportional_cfg = 0;

namespace {

int count(const std::vector<uint32_t>& v) { return static_cast<int>(v.size()); }

// The address and expected-word columns of a keyed site list.
template <typename Site>
void keyed_columns(const std::vector<Site>& sites, std::vector<uint32_t>* addr, std::vector<uint32_t>* expected) {
    for (const Site& s : sites) {
        addr->push_back(s.address);
        expected->push_back(s.expected);
    }
}

void cull_keep_and_scale(const TamarindV4::GameConfig& c) {
    std::vector<uint32_t> a, e;
    std::vector<int32_t> keep;
    keyed_columns(c.keep_sites, &a, &e);
    for (const auto& s : c.keep_sites) keep.push_back(static_cast<int32_t>(s.result));
    gpu_ws_set_cull_keep_sites(a.data(), e.data(), keep.data(), count(a));
    a.clear();
    e.clear();
    keyed_columns(c.packed_x_sites, &a, &e);
    gpu_ws_set_packed_x_sites(a.data(), e.data(), count(a));
    a.clear();
    e.clear();
    std::vector<int32_t> operand, half;
    keyed_columns(c.scale_sites, &a, &e);
    for (const auto& s : c.scale_sites) {
        operand.push_back(static_cast<int32_t>(s.operand));
        half.push_back(static_cast<int32_t>(s.half_extent));
    }
    gpu_ws_set_cull_scale_sites(a.data(), e.data(), operand.data(), half.data(), count(a));
    a.clear();
    e.clear();
    std::vector<uint32_t> masks;
    keyed_columns(c.masked_reject_sites, &a, &e);
    for (const auto& s : c.masked_reject_sites) masks.push_back(s.reject_mask);
    gpu_ws_set_masked_reject_sites(a.data(), e.data(), masks.data(), count(a));
}

void sxy_sites(const TamarindV4::GameConfig& c) {
    std::vector<uint32_t> counts, steps, words, regs, consumer, consumer_word;
    for (const auto& s : c.sxy_sites) {
        counts.push_back(s.kind);
        for (size_t j = 0; j < 4; j++) {
            steps.push_back(j < s.fold_addresses.size() ? s.fold_addresses[j] : 0);
            words.push_back(j < s.fold_expected.size() ? s.fold_expected[j] : 0);
            regs.push_back(j < s.vertex_regs.size() ? s.vertex_regs[j] : 0);
        }
        consumer.push_back(s.consumer_address);
        consumer_word.push_back(s.consumer_expected);
    }
    gpu_ws_set_sxy_cull_sites(counts.data(), steps.data(), words.data(), regs.data(), consumer.data(),
                              consumer_word.data(), count(counts));
}

// A site register of -1 takes the cone-wide one.
uint8_t cone_reg(int32_t site, uint32_t wide) { return static_cast<uint8_t>(site < 0 ? wide : uint32_t(site)); }

void aspect_cone(const TamarindV4::GameConfig& c) {
    std::vector<uint32_t> a, e, cos;
    std::vector<uint8_t> obj, x, z, y, guard;
    for (const auto& s : c.aspect_cone_sites) {
        a.push_back(s.address);
        e.push_back(s.expected);
        cos.push_back(static_cast<uint32_t>(s.cosine_threshold));
        obj.push_back(cone_reg(s.object_reg, c.object_reg));
        x.push_back(cone_reg(s.x_reg, c.x_reg));
        z.push_back(cone_reg(s.z_reg, c.z_reg));
        y.push_back(cone_reg(s.y_reg, c.y_reg));
        guard.push_back(s.queue_guard ? 1 : 0);
    }
    const int32_t offsets[3] = {int32_t(c.forward_offsets[0]), int32_t(c.forward_offsets[1]),
                                int32_t(c.forward_offsets[2])};
    gpu_ws_set_aspect_cone(a.data(), e.data(), cos.data(), obj.data(), x.data(), z.data(), y.data(), guard.data(),
                           count(a), c.forward_addr, offsets, int(c.object_type_offset), int(c.hysteresis_pixels),
                           int(c.queue_reserve), c.queue_count_addrs.data(), c.queue_capacities.data(),
                           c.queue_type_masks.data());
}

}  // namespace

void widescreen_config_apply(const TamarindV4::GameConfig& c) {
    // The UI pre-pass and the 2D background.
    gpu_ws_set_auto_ui_squash(c.auto_ui_squash);
    gpu_ws_set_auto_ui_in_place(c.auto_ui_in_place);
    g_ws_auto_ui_proportional_cfg = c.auto_ui_proportional ? 1 : 0;
    gpu_ws_set_auto_ui_proportional(g_ws_auto_ui_proportional_cfg);
    gpu_ws_set_full_2d(c.full_2d);
    gpu_ws_bg2d_configure(c.bg2d_layer_base, c.bg2d_ring_base, c.bg2d_map_size_addr, c.bg2d_layer_stride_addr,
                          c.bg2d_ring_cols, c.bg2d_layer_count, c.bg2d_layer_struct_stride, c.bg2d_packet_cap);
    gpu_ws_set_gte_game_mode(c.gte_game_mode);
    gpu_ws_set_precise_nclip(c.precise_nclip);
    gpu_ws_set_gameplay_state_gate(c.gameplay_state_addr, c.gameplay_state_values.data(),
                                   count(c.gameplay_state_values));
    // The native-wide adjustments.
    g_ws_native_wide = c.native_wide ? 1 : 0;
    gpu_ws_set_nw_hud_corners(c.nw_hud_corners);
    gpu_ws_set_nw_left_hud_packet_range(c.nw_left_hud_packet_lo, c.nw_left_hud_packet_hi);
    gpu_ws_set_nw_backdrop(c.nw_backdrop);
    gpu_ws_set_nw_phase_backdrop(c.nw_phase_backdrop);
    gpu_ws_set_nw_flat_backdrop(c.nw_flat_backdrop);
    gpu_ws_set_nw_textured_edges(c.nw_textured_edges, c.nw_textured_edge_scale);
    // A full mirror draws the whole wide picture, never the fast centre path.
    gl_renderer_set_wide_fast(c.nw_full_mirror ? 0 : 1);
    std::vector<uint32_t> a, e;
    keyed_columns(c.signed_x_bounds, &a, &e);
    gpu_ws_set_signed_x_bound_sites(a.data(), e.data(), count(a));
    gpu_ws_set_clear_reveal(c.clear_reveal);
    // The cull sites.
    gpu_ws_set_cull_guard_pixels(c.guard_pixels);
    gpu_ws_set_activation_guard_pixels(c.activation_guard_pixels);
    gpu_ws_set_explicit_cull_sites(c.bias_sites.data(), count(c.bias_sites), c.slti_sites.data(),
                                   count(c.slti_sites), c.range_sites.data(), count(c.range_sites));
    gpu_ws_set_bias_lower_cull_sites(c.bias_lower_sites.data(), count(c.bias_lower_sites));
    gpu_ws_set_slti_lower_cull_sites(c.slti_lower_sites.data(), count(c.slti_lower_sites));
    gpu_ws_set_negsub_cull_sites(c.negsub_sites.data(), count(c.negsub_sites));
    gpu_ws_set_vxrange_cull_sites(c.vxrange_sites.data(), count(c.vxrange_sites));
    gpu_ws_set_depth_cull_sites(c.depth_sites.data(), count(c.depth_sites));
    gpu_ws_set_plane_nx_sites(c.plane_nx_sites.data(), count(c.plane_nx_sites));
    gpu_ws_set_xclip_load_sites(c.xclip_load_sites.data(), count(c.xclip_load_sites));
    gpu_ws_set_branch_cull_sites(c.bltz_sites.data(), count(c.bltz_sites), c.bgez_sites.data(),
                                 count(c.bgez_sites), c.branch_keep_sites.data(), count(c.branch_keep_sites));
    const int edge_width = c.clip_edge_width     ? static_cast<int>(c.clip_edge_width)
                           : !c.screen_w_imms.empty() ? static_cast<int>(c.screen_w_imms[0])
                                                      : 320;
    gpu_ws_set_clip_edge_x_load_sites(c.clip_edge_x_load_sites.data(), count(c.clip_edge_x_load_sites), edge_width);
    cull_keep_and_scale(c);
    sxy_sites(c);
    std::vector<uint32_t> angle_addr, angle_word;
    keyed_columns(c.angle_sites, &angle_addr, &angle_word);
    gpu_ws_set_angle_sites(angle_addr.data(), angle_word.data(), count(angle_addr));
    aspect_cone(c);
    gpu_ws_set_auto_hooks(c.auto_screen_x, c.auto_backdrop);
    gpu_ws_set_cull_screen_x_sites(c.screen_x_sites.data(), count(c.screen_x_sites));
    if (!c.screen_w_imms.empty() || !c.screen_h_imms.empty()) {
        const std::vector<int32_t> w(c.screen_w_imms.begin(), c.screen_w_imms.end());
        const std::vector<int32_t> h(c.screen_h_imms.begin(), c.screen_h_imms.end());
        gpu_ws_set_cull_imms(w.data(), count(c.screen_w_imms), h.data(), count(c.screen_h_imms));
    }
    if (!c.x_sites.empty()) psx_ws_set_backdrop_sites(c.x_sites.data(), count(c.x_sites));
    // Kept for every later aspect change.
    g_ws_anchor_addr = c.sprite_anchor_addr;
    g_ws_hud_sprt = c.hud_sprt_squash ? 1 : 0;
}
