// The hash of everything in game.toml that changes how overlay code is
// generated. It names the overlay shard cache, so any change to a hashed
// value selects a fresh cache and no other change does.
#include "config/config_toml.h"
#include "config/game_config.h"

#include <algorithm>
#include <tuple>

namespace TamarindV4 {

namespace {

// 32-bit FNV-1a over a stream of tagged sections.
class ConfigHash {
public:
    void byte(uint8_t b) { state_ = (state_ ^ b) * 0x01000193u; }
    void word(uint32_t w) {
        for (int i = 0; i < 4; ++i) byte(uint8_t(w >> (8 * i)));
    }
    void flag(bool b) { word(b ? 1 : 0); }
    void text(std::string_view s) {
        for (char c : s) byte(uint8_t(c));
        byte(0);
    }
    void count(size_t n) { word(uint32_t(n)); }
    void address(uint32_t a) { word(cfg::site(a)); }
    // The name, then the list sorted with repeats removed (on a copy).
    void words(std::string_view name, std::vector<uint32_t> list) {
        text(name);
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        count(list.size());
        for (uint32_t v : list) word(v);
    }
    // Site records, on a sorted copy: the tag, the count, each record.
    template <typename T, typename Less, typename Feed>
    void records(std::string_view tag, std::vector<T> list, Less less, Feed feed) {
        text(tag);
        std::stable_sort(list.begin(), list.end(), less);
        count(list.size());
        for (const T& r : list) feed(r);
    }
    uint32_t state() const { return state_; }

private:
    uint32_t state_ = 0x811C9DC5u;
};

// Sort key of records hashed by their full address, then their word.
constexpr auto by_address_expected = [](const auto& a, const auto& b) {
    return std::tie(a.address, a.expected) < std::tie(b.address, b.expected);
};

}  // namespace

uint32_t overlay_codegen_config_hash(const GameConfig& c) {
    ConfigHash h;
    h.text("tamarind-overlay-config-v1");
    h.words("sprite_tag_funcs", c.sprite_tag_funcs);
    h.words("mod_function_entry_funcs", c.mod_function_entry_funcs);
    if (!c.geometry_scratch_frames.empty()) {
        h.text("geometry_scratch_frames-v1");
        h.count(c.geometry_scratch_frames.size());
        for (uint32_t a : c.geometry_scratch_frames) h.word(a);
    }
    if (!c.geometry_control_frames.empty()) {
        h.text("geometry_control_frames-v1");
        h.count(c.geometry_control_frames.size());
        for (const auto& [addr, guard] : c.geometry_control_frames) {
            h.word(addr);
            h.text(guard);
        }
    }
    if (!c.packed_x_sites.empty()) {
        h.records(
            "cull_packed_x", c.packed_x_sites,
            [](const auto& a, const auto& b) { return cfg::site(a.address) < cfg::site(b.address); },
            [&](const WidescreenPackedXSite& s) {
                h.address(s.address);
                h.word(s.expected);
            });
    }
    if (!c.masked_reject_sites.empty()) {
        h.records(
            "cull_masked_reject", c.masked_reject_sites,
            [](const auto& a, const auto& b) { return cfg::site(a.address) < cfg::site(b.address); },
            [&](const WidescreenMaskedRejectSite& s) {
                h.address(s.address);
                h.word(s.expected);
                h.word(s.reject_mask);
            });
    }
    if (!c.mod_instruction_sites.empty()) h.words("mod_instruction_sites", c.mod_instruction_sites);
    if (!c.mod_immediate_sites.empty()) {
        h.records(
            "mod_immediate_sites", c.mod_immediate_sites,
            [](const auto& a, const auto& b) {
                return std::make_tuple(cfg::site(a.address), a.expected) < std::make_tuple(cfg::site(b.address), b.expected);
            },
            [&](const ModImmediateSite& s) {
                h.address(s.address);
                h.word(s.expected);
                h.word(s.group);
                h.count(s.values.size());
                for (uint16_t v : s.values) h.word(v);
            });
    }
    h.words("cull_bias", c.bias_sites);
    if (!c.bias_lower_sites.empty()) h.words("cull_bias_lower", c.bias_lower_sites);
    h.words("cull_range", c.range_sites);
    h.words("cull_a1", c.a1_sites);
    h.words("cull_screen_x", c.screen_x_sites);
    h.words("cull_slti", c.slti_sites);
    h.words("cull_slti_lower", c.slti_lower_sites);
    h.words("cull_bltz", c.bltz_sites);
    h.words("cull_negsub", c.negsub_sites);
    h.words("cull_vxrange", c.vxrange_sites);
    h.words("cull_depth", c.depth_sites);
    h.words("cull_plane_nx", c.plane_nx_sites);
    h.words("cull_xclip_load", c.xclip_load_sites);
    h.words("cull_nclip_keep", c.nclip_keep_sites);
    h.words("cull_nclip_exact", c.nclip_exact_sites);
    h.words("cull_branch_keep", c.branch_keep_sites);
    h.words("cull_w_imms", c.screen_w_imms);
    h.words("cull_h_imms", c.screen_h_imms);
    h.words("backdrop_x", c.x_sites);
    h.words("backdrop_unsquash", c.unsquash_funcs);
    if (!c.bgez_sites.empty()) h.words("cull_bgez", c.bgez_sites);
    if (!c.clip_edge_x_load_sites.empty()) h.words("cull_clip_edge_x_load", c.clip_edge_x_load_sites);
    // The width the hand-off would use, so equivalent spellings hash alike.
    h.word(c.clip_edge_width != 0 ? c.clip_edge_width : !c.screen_w_imms.empty() ? c.screen_w_imms.front() : 320);
    if (!c.netplay_local_viewport_width_sites.empty()) {
        h.words("local_viewport_width", c.netplay_local_viewport_width_sites);
    }
    h.text("flags");
    h.flag(c.auto_screen_x);
    h.flag(c.auto_backdrop);
    h.word(c.bg2d_init_func);
    h.word(uint32_t(c.guard_pixels));
    h.word(uint32_t(c.activation_guard_pixels));
    h.records(
        "signed_x_bounds", c.signed_x_bounds,
        by_address_expected,
        [&](const WidescreenSignedBoundSite& s) {
            h.word(s.address);
            h.word(s.expected);
        });
    h.records(
        "cull_keep", c.keep_sites,
        [](const auto& a, const auto& b) {
            return std::tie(a.address, a.expected, a.result) < std::tie(b.address, b.expected, b.result);
        },
        [&](const WidescreenCullKeepSite& s) {
            h.word(s.address);
            h.word(s.expected);
            h.word(s.result);
        });
    if (!c.sxy_sites.empty()) {
        h.records(
            "cull_sxy", c.sxy_sites,
            [](const auto& a, const auto& b) { return a.fold_addresses.front() < b.fold_addresses.front(); },
            [&](const WidescreenSxyCullSite& s) {
                h.word(s.kind);
                for (size_t i = 0; i < s.kind; ++i) {
                    h.word(s.fold_addresses[i]);
                    h.word(s.fold_expected[i]);
                    h.word(s.vertex_regs[i]);
                }
                h.word(s.consumer_address);
                h.word(s.consumer_expected);
            });
    }
    if (!c.scale_sites.empty()) {
        h.records(
            "cull_scale", c.scale_sites, [](const auto& a, const auto& b) { return a.address < b.address; },
            [&](const WidescreenCullScaleSite& s) {
                h.word(s.address);
                h.word(s.expected);
                h.word(s.operand);
                h.word(s.half_extent);
            });
    }
    h.records(
        "cull_angle", c.angle_sites,
        by_address_expected,
        [&](const WidescreenAngleSite& s) {
            h.word(s.address);
            h.word(s.expected);
        });
    h.records(
        "aspect_cone", c.aspect_cone_sites,
        by_address_expected,
        [&](const WidescreenAspectConeSite& s) {
            h.word(s.address);
            h.word(s.expected);
            for (int32_t v : {s.cosine_threshold, s.object_reg, s.x_reg, s.z_reg, s.y_reg}) h.word(uint32_t(v));
            h.flag(s.queue_guard);
        });
    h.word(c.forward_addr);
    if (c.forward_offsets != std::array<uint32_t, 3>{0, 2, 4}) {
        for (uint8_t b : {0x53, 0x49, 0x58, 0x41}) h.byte(b);  // "SIXA"
        for (uint32_t o : c.forward_offsets) h.word(o);
    }
    for (uint32_t v : {c.object_type_offset, c.object_reg, c.x_reg, c.z_reg, c.y_reg, c.hysteresis_pixels, c.queue_reserve}) {
        h.word(v);
    }
    for (const auto* group : {&c.queue_count_addrs, &c.queue_capacities, &c.queue_type_masks}) {
        for (uint32_t v : *group) h.word(v);
    }
    h.records(
        "instruction_patches", c.patches,
        [](const auto& a, const auto& b) {
            return std::make_tuple(cfg::site(a.address), a.expected, a.replacement) <
                   std::make_tuple(cfg::site(b.address), b.expected, b.replacement);
        },
        [&](const RecompilerPatch& p) {
            h.address(p.address);
            h.word(p.expected);
            h.word(p.replacement);
        });
    h.text("load_charge_batch");
    h.flag(c.load_charge_batch);
    std::vector<uint32_t> batch = c.load_charge_batch_funcs;
    std::sort(batch.begin(), batch.end());
    h.count(batch.size());
    for (uint32_t v : batch) h.word(v);
    return h.state();
}

}  // namespace TamarindV4
