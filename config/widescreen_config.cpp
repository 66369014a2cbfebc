// [widescreen] of game.toml: HUD and native-wide switches, the culling site
// tables, the aspect cone, the 2D background layout, backdrop and dome.
#include "config/config_toml.h"
#include "config/game_config_parts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace TamarindV4 {

namespace {

using cfg::find;

constexpr uint32_t kOpSpecial = 0, kOpRegimm = 1, kOpBeq = 4, kOpBne = 5, kOpAddi = 8, kOpAddiu = 9, kOpSlti = 10,
                   kOpSltiu = 11, kOpOri = 13, kOpLui = 15;
constexpr uint32_t kFnAnd = 36, kFnSlt = 42, kFnSltu = 43;

// Members of array-of-tables entries: present, or the library's error.
uint32_t need_hex(const toml::value& e, const char* key, std::string_view context) {
    return cfg::hex(cfg::need(e, key), context);
}

// An integer that counts as absent when the key holds another type.
bool lenient_int(const toml::value& t, const char* key, int64_t& out) {
    const toml::value* v = find(t, key);
    if (!v || !v->is_integer()) return false;
    out = v->as_integer();
    return true;
}

// An array of site tables, read in order: each entry through read_entry,
// then the test that its guest site is new to the array, then the count
// limit (0: none).
template <typename Site, typename Read>
void read_sites(const toml::value& table, const char* key, std::vector<Site>& out, Read read_entry,
                const std::function<std::string(uint32_t)>& duplicate, size_t limit = 0, const char* over_limit = "") {
    const toml::value* list = find(table, key);
    if (!list) return;
    std::unordered_set<uint32_t> seen;
    for (const toml::value& e : cfg::array(*list)) {
        const Site s = read_entry(e);
        if (!seen.insert(cfg::site(s.address)).second) config_fail(duplicate(s.address));
        out.push_back(s);
        if (limit && out.size() > limit) config_fail(over_limit);
    }
}

// "{path}: <text> 0x{address}" for the duplicate tests that show the address.
std::function<std::string(uint32_t)> duplicate_at(const std::string& path, const char* text) {
    return [path, text](uint32_t address) { return fmt::format("{}: {} 0x{:08X}", path, text, address); };
}

std::function<std::string(uint32_t)> duplicate_plain(const char* text) {
    return [text](uint32_t) { return std::string(text); };
}

void read_signed_x_bounds(const toml::value& w, const std::string& path, GameConfig& c) {
    auto entry = [&](const toml::value& e) {
        WidescreenSignedBoundSite s;
        s.address = need_hex(e, "address", "widescreen.signed_x_bound.address");
        s.expected = need_hex(e, "expected", "widescreen.signed_x_bound.expected");
        const uint32_t op = cfg::op(s.expected);
        if (op == kOpAddiu || op == kOpOri) {
            if (cfg::rs(s.expected) != 0) {
                config_fail(fmt::format("{}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must use rs=$zero", path));
            }
            if (cfg::rt(s.expected) == 0) {
                config_fail(fmt::format("{}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must not write $zero", path));
            }
            if (cfg::imm(s.expected) == 0) {
                config_fail(fmt::format(
                    "{}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must have a non-zero signed screen edge", path));
            }
        } else if (op != kOpLui) {
            config_fail(fmt::format("{}: [[widescreen.signed_x_bound]] expected must be LUI or ADDIU/ORI", path));
        }
        return s;
    };
    read_sites(w, "signed_x_bound", c.signed_x_bounds, entry,
               duplicate_at(path, "duplicate [[widescreen.signed_x_bound]] address"));
}

void read_masked_rejects(const toml::value& cull, GameConfig& c) {
    auto entry = [](const toml::value& e) {
        WidescreenMaskedRejectSite s;
        s.address = need_hex(e, "address", "widescreen.cull.masked_reject.address");
        s.expected = need_hex(e, "expected", "widescreen.cull.masked_reject.expected");
        s.reject_mask = need_hex(e, "reject_mask", "widescreen.cull.masked_reject.reject_mask");
        const uint32_t op = cfg::op(s.expected);
        if ((op != kOpRegimm && op != kOpBne) || cfg::rt(s.expected) != 0 || cfg::rs(s.expected) == 0 ||
            s.address % 4 || s.reject_mask == 0) {
            config_fail("masked_reject needs aligned BNE reg,zero or BLTZ reg and nonzero reject_mask");
        }
        return s;
    };
    read_sites(cull, "masked_reject", c.masked_reject_sites, entry, duplicate_plain("duplicate masked_reject address"),
               256, "masked_reject supports at most 256 sites");
}

void read_packed_x(const toml::value& cull, GameConfig& c) {
    auto entry = [](const toml::value& e) {
        WidescreenPackedXSite s;
        s.address = need_hex(e, "address", "widescreen.cull.packed_x.address");
        s.expected = need_hex(e, "expected", "widescreen.cull.packed_x.expected");
        const uint32_t w = s.expected;
        if (s.address % 4 || cfg::op(w) != kOpSpecial || cfg::shamt(w) != 0 || cfg::funct(w) != kFnSltu ||
            cfg::rs(w) == 0 || cfg::rt(w) == 0 || cfg::rd(w) == 0) {
            config_fail("packed_x needs aligned SLTU rd,rs,rt with nonzero registers");
        }
        return s;
    };
    read_sites(cull, "packed_x", c.packed_x_sites, entry, duplicate_plain("duplicate packed_x address"), 256,
               "packed_x supports at most 256 sites");
}

bool is_set_less_than(uint32_t w) {
    const uint32_t op = cfg::op(w);
    return op == kOpSlti || op == kOpSltiu ||
           (op == kOpSpecial && (cfg::funct(w) == kFnSlt || cfg::funct(w) == kFnSltu));
}

void read_keeps(const toml::value& cull, const std::string& path, GameConfig& c) {
    auto entry = [&](const toml::value& e) {
        WidescreenCullKeepSite s;
        s.address = need_hex(e, "address", "widescreen.cull.keep.address");
        s.expected = need_hex(e, "expected", "widescreen.cull.keep.expected");
        const int64_t result = cfg::integer(cfg::need(e, "result"));
        if (!is_set_less_than(s.expected)) {
            config_fail(fmt::format("{}: [[widescreen.cull.keep]] expected must be SLT/SLTU/SLTI/SLTIU", path));
        }
        if (result != 0 && result != 1) config_fail(fmt::format("{}: [[widescreen.cull.keep]] result must be 0 or 1", path));
        s.result = uint32_t(result);
        return s;
    };
    read_sites(cull, "keep", c.keep_sites, entry, duplicate_at(path, "duplicate [[widescreen.cull.keep]] address"));
}

void read_sxy(const toml::value& cull, const std::string& path, GameConfig& c) {
    const toml::value* list = find(cull, "sxy");
    if (!list) return;
    std::unordered_set<uint32_t> used;
    for (const toml::value& e : cfg::array(*list)) {
        c.sxy_sites.push_back(parse_sxy_cull_site(e, path, used));
        if (c.sxy_sites.size() > 64) config_fail(fmt::format("{}: [[widescreen.cull.sxy]] supports at most 64 sites", path));
    }
}

void read_scales(const toml::value& cull, const std::string& path, GameConfig& c) {
    auto entry = [&](const toml::value& e) {
        WidescreenCullScaleSite s;
        s.address = need_hex(e, "address", "widescreen.cull.scale.address");
        s.expected = need_hex(e, "expected", "widescreen.cull.scale.expected");
        const std::string& operand = cfg::text(cfg::need(e, "operand"));
        if (operand != "rs" && operand != "rt") {
            config_fail(fmt::format("{}: [[widescreen.cull.scale]] operand must be rs or rt", path));
        }
        s.operand = operand == "rt" ? 1 : 0;
        const int64_t half = cfg::integer(cfg::need(e, "half_extent"));
        if (half < 1 || half > 1024) config_fail(fmt::format("{}: [[widescreen.cull.scale]] half_extent must be 1..1024", path));
        s.half_extent = uint32_t(half);
        if (cfg::op(s.expected) != kOpSpecial ||
            (cfg::funct(s.expected) != kFnSlt && cfg::funct(s.expected) != kFnSltu)) {
            config_fail(fmt::format("{}: [[widescreen.cull.scale]] expected must be SLT/SLTU", path));
        }
        return s;
    };
    read_sites(cull, "scale", c.scale_sites, entry, duplicate_at(path, "duplicate [[widescreen.cull.scale]] address"));
}

void read_angles(const toml::value& cull, const std::string& path, GameConfig& c) {
    auto entry = [&](const toml::value& e) {
        WidescreenAngleSite s;
        s.address = need_hex(e, "address", "widescreen.cull.angle.address");
        s.expected = need_hex(e, "expected", "widescreen.cull.angle.expected");
        const uint32_t op = cfg::op(s.expected), imm = cfg::imm(s.expected);
        if ((op != kOpAddi && op != kOpAddiu) || cfg::rs(s.expected) != 0 || imm < 1 || imm > 1023) {
            config_fail(fmt::format(
                "{}: [[widescreen.cull.angle]] expected must be ADDI/ADDIU rt,zero,imm with imm in [1, 1023]", path));
        }
        if (s.address % 4) config_fail(fmt::format("{}: cull-angle address 0x{:08X} is not instruction-aligned", path, s.address));
        return s;
    };
    read_sites(cull, "angle", c.angle_sites, entry, duplicate_at(path, "duplicate cull-angle address"));
}

// Three integers (forward_offsets, queue_capacities) or three hex strings.
std::array<uint32_t, 3> read_three(const toml::value& t, const char* key, bool hex, const std::string& path) {
    const toml::value& v = cfg::need(t, key);
    // The shape is judged whole before any value: three of the one kind.
    const bool shaped = v.is_array() && v.as_array().size() == 3 &&
                        std::all_of(v.as_array().begin(), v.as_array().end(),
                                    [hex](const toml::value& e) { return hex ? e.is_string() : e.is_integer(); });
    if (!shaped) {
        config_fail(fmt::format("{}: [widescreen.cull.aspect_cone] {} must contain exactly three values", path, key));
    }
    std::array<uint32_t, 3> out{};
    for (size_t i = 0; i < 3; ++i) {
        const toml::value& e = v.as_array()[i];
        if (hex) {
            out[i] = cfg::hex(e, fmt::format("widescreen.cull.aspect_cone.{}", key));
        } else {
            const int64_t x = cfg::integer(e);
            if (x < 0) config_fail(fmt::format("{}: [widescreen.cull.aspect_cone] {} values must be non-negative", path, key));
            // A value past 32 bits is past every range checked later; cut to
            // 32 bits it would pass them as another number (2^32 + 1 as 1).
            out[i] = x > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(x);
        }
    }
    return out;
}

WidescreenAspectConeSite read_cone_site(const toml::value& e, const std::string& path, const GameConfig& c) {
    WidescreenAspectConeSite s;
    s.address = need_hex(e, "address", "widescreen.cull.aspect_cone.sites.address");
    s.expected = need_hex(e, "expected", "widescreen.cull.aspect_cone.sites.expected");
    const uint32_t w = s.expected;
    int64_t threshold = -1;  // none: an SLT has no default
    if (cfg::op(w) == kOpSlti) {
        threshold = cfg::imm(w);
    } else if (!(cfg::op(w) == kOpSpecial && cfg::shamt(w) == 0 && cfg::funct(w) == kFnSlt)) {
        config_fail(fmt::format("{}: [[widescreen.cull.aspect_cone.sites]] expected must be signed SLTI or SLT", path));
    }
    lenient_int(e, "cosine_threshold", threshold);
    if (threshold < 1 || threshold > 1023) {
        config_fail(fmt::format(
            "{}: [[widescreen.cull.aspect_cone.sites]] cosine_threshold must be in [1, 1023] (and is required for SLT)",
            path));
    }
    s.cosine_threshold = int32_t(threshold);
    const std::pair<const char*, std::pair<int32_t*, uint32_t>> regs[] = {
        {"object_reg", {&s.object_reg, c.object_reg}},
        {"x_reg", {&s.x_reg, c.x_reg}},
        {"z_reg", {&s.z_reg, c.z_reg}},
        {"y_reg", {&s.y_reg, c.y_reg}}};
    for (const auto& [key, target] : regs) {
        int64_t r = target.second;
        cfg::read(e, key, r);
        if (r < 0 || r > 31) {
            config_fail(fmt::format("{}: [[widescreen.cull.aspect_cone.sites]] {} must be in [0, 31]", path, key));
        }
        *target.first = int32_t(r);
    }
    if (const toml::value* g = find(e, "queue_guard"); g && g->is_boolean()) s.queue_guard = g->as_boolean();
    if (s.address % 4) {
        config_fail(fmt::format("{}: aspect-cone address 0x{:08X} is not instruction-aligned", path, s.address));
    }
    return s;
}

void read_aspect_cone(const toml::value& cone, const std::string& path, GameConfig& c) {
    const std::string pre = path + ": [widescreen.cull.aspect_cone] ";
    c.forward_addr = cfg::hex(cfg::need(cone, "forward_addr"), "widescreen.cull.aspect_cone.forward_addr");
    const int64_t type_offset = cfg::integer(cfg::need(cone, "object_type_offset"));
    int64_t regs[4];
    const char* const reg_keys[] = {"object_reg", "x_reg", "z_reg", "y_reg"};
    for (int i = 0; i < 4; ++i) regs[i] = cfg::integer(cfg::need(cone, reg_keys[i]));
    int64_t hysteresis = 0, reserve = 0;
    lenient_int(cone, "hysteresis_pixels", hysteresis);
    lenient_int(cone, "queue_reserve", reserve);
    if (type_offset < 0 || type_offset > 65535) config_fail(pre + "object_type_offset must be in [0, 65535]");
    for (int64_t r : regs) {
        if (r < 0 || r > 31) config_fail(pre + "register indices must be in [0, 31]");
    }
    if (hysteresis < 0 || hysteresis > 256 || reserve < 0 || reserve > 256) {
        config_fail(pre + "hysteresis_pixels and queue_reserve must be in [0, 256]");
    }
    if (c.forward_addr & 1) config_fail(pre + "forward_addr must be halfword-aligned");
    c.object_type_offset = uint32_t(type_offset);
    c.object_reg = uint32_t(regs[0]);
    c.x_reg = uint32_t(regs[1]);
    c.z_reg = uint32_t(regs[2]);
    c.y_reg = uint32_t(regs[3]);
    c.hysteresis_pixels = uint32_t(hysteresis);
    c.queue_reserve = uint32_t(reserve);

    if (find(cone, "forward_offsets")) {
        c.forward_offsets = read_three(cone, "forward_offsets", false, path);
        std::array<uint32_t, 3> sorted = c.forward_offsets;
        std::sort(sorted.begin(), sorted.end());
        if (sorted != std::array<uint32_t, 3>{0, 2, 4}) {
            config_fail(pre + "forward_offsets must be a permutation of [0, 2, 4] for X, Z, Y (Y is world vertical)");
        }
    }
    c.queue_count_addrs = read_three(cone, "queue_count_addrs", true, path);
    c.queue_capacities = read_three(cone, "queue_capacities", false, path);
    c.queue_type_masks = read_three(cone, "queue_type_masks", true, path);
    uint32_t masks_so_far = 0;
    for (int q = 0; q < 3; ++q) {
        if (c.queue_count_addrs[q] & 1) config_fail(pre + "queue_count_addrs values must be halfword-aligned");
        if (c.queue_capacities[q] < 1 || c.queue_capacities[q] > 32767) {
            config_fail(pre + "queue_capacities values must be in [1, 32767]");
        }
        if (c.queue_reserve >= c.queue_capacities[q]) config_fail(pre + "queue_reserve must be smaller than every queue capacity");
        if (c.queue_type_masks[q] & masks_so_far) config_fail(pre + "queue_type_masks must not overlap");
        masks_so_far |= c.queue_type_masks[q];
    }

    const toml::value* sites = find(cone, "sites");
    if (!sites || cfg::array(*sites).empty()) config_fail(pre + "requires at least one [[...sites]] entry");
    read_sites(cone, "sites", c.aspect_cone_sites, [&](const toml::value& e) { return read_cone_site(e, path, c); },
               duplicate_at(path, "duplicate aspect-cone address"));
}

void read_guard(const toml::value& cull, const char* key, const std::string& path, int32_t& out) {
    int64_t v = 0;
    if (!cfg::read(cull, key, v)) return;
    if (v < 0 || v > 256) config_fail(fmt::format("{}: [widescreen.cull] {} must be in [0, 256]", path, key));
    out = int32_t(v);
}

void read_cull(const toml::value& cull, const std::string& path, GameConfig& c) {
    const std::pair<const char*, std::vector<uint32_t>*> lists[] = {
        {"bias_sites", &c.bias_sites},
        {"bias_lower_sites", &c.bias_lower_sites},
        {"range_sites", &c.range_sites},
        {"a1_sites", &c.a1_sites},
        {"screen_x_sites", &c.screen_x_sites},
        {"slti_sites", &c.slti_sites},
        {"slti_lower_sites", &c.slti_lower_sites},
        {"bltz_sites", &c.bltz_sites},
        {"negsub_sites", &c.negsub_sites},
        {"vxrange_sites", &c.vxrange_sites},
        {"depth_sites", &c.depth_sites},
        {"plane_nx_sites", &c.plane_nx_sites},
        {"xclip_load_sites", &c.xclip_load_sites},
        {"nclip_keep_sites", &c.nclip_keep_sites},
        {"nclip_exact_sites", &c.nclip_exact_sites},
        {"branch_keep_sites", &c.branch_keep_sites},
        {"bgez_sites", &c.bgez_sites},
        {"clip_edge_x_load_sites", &c.clip_edge_x_load_sites}};
    for (const auto& [key, list] : lists) cfg::read_hex_list(cull, key, fmt::format("widescreen.cull.{}", key), *list);
    int64_t width = 0;
    if (cfg::read(cull, "clip_edge_width", width)) {
        if (width < 1 || width > 1024) config_fail(fmt::format("{}: [widescreen.cull] clip_edge_width must be 1..1024", path));
        c.clip_edge_width = uint32_t(width);
    }
    read_masked_rejects(cull, c);
    read_packed_x(cull, c);
    read_keeps(cull, path, c);
    read_sxy(cull, path, c);
    read_scales(cull, path, c);
    read_angles(cull, path, c);
    if (const toml::value* cone = find(cull, "aspect_cone")) read_aspect_cone(*cone, path, c);
    read_guard(cull, "guard_pixels", path, c.guard_pixels);
    read_guard(cull, "activation_guard_pixels", path, c.activation_guard_pixels);
    cfg::read_hex_list(cull, "screen_w_imms", "widescreen.cull.screen_w_imms", c.screen_w_imms);
    cfg::read_hex_list(cull, "screen_h_imms", "widescreen.cull.screen_h_imms", c.screen_h_imms);
    cfg::read(cull, "auto_screen_x", c.auto_screen_x);
    cfg::read(cull, "auto_backdrop", c.auto_backdrop);
}

void read_bg2d(const toml::value& bg, GameConfig& c) {
    const std::pair<const char*, uint32_t*> addrs[] = {
        {"count_site", &c.bg2d_count_site},         {"startcol_site", &c.bg2d_startcol_site},
        {"startx_site", &c.bg2d_startx_site},       {"stream_left_site", &c.bg2d_stream_left_site},
        {"stream_right_site", &c.bg2d_stream_right_site}, {"bufbase_site", &c.bg2d_bufbase_site},
        {"cap_site", &c.bg2d_cap_site},             {"layer_base", &c.bg2d_layer_base},
        {"ring_base", &c.bg2d_ring_base},           {"map_size_addr", &c.bg2d_map_size_addr},
        {"layer_stride_addr", &c.bg2d_layer_stride_addr}};
    for (const auto& [key, field] : addrs) cfg::read_hex(bg, key, fmt::format("widescreen.bg2d.{}", key), *field);
    const std::pair<const char*, uint32_t*> counts[] = {{"ring_cols", &c.bg2d_ring_cols},
                                                        {"layer_count", &c.bg2d_layer_count},
                                                        {"layer_struct_stride", &c.bg2d_layer_struct_stride},
                                                        {"packet_cap", &c.bg2d_packet_cap}};
    for (const auto& [key, field] : counts) {
        const toml::value* v = find(bg, key);
        if (!v) continue;
        // A count that is no integer at all (a string, a real) is told the same rule.
        if (!v->is_integer() || v->as_integer() < 1 || v->as_integer() > 0xFFFFFFFFll) {
            config_fail(fmt::format("widescreen.bg2d.{} must be a positive 32-bit integer", key));
        }
        *field = uint32_t(v->as_integer());
    }
    if (c.bg2d_ring_cols & (c.bg2d_ring_cols - 1)) config_fail("widescreen.bg2d.ring_cols must be a power of two");
    cfg::read_hex(bg, "init_func", "widescreen.bg2d.init_func", c.bg2d_init_func);
}

void read_widescreen(const toml::value& w, const std::string& path, GameConfig& c) {
    cfg::read_hex_list(w, "sprite_tag_funcs", "widescreen.sprite_tag_funcs", c.sprite_tag_funcs);
    cfg::read_hex(w, "sprite_anchor_addr", "widescreen.sprite_anchor_addr", c.sprite_anchor_addr);
    if (!c.sprite_tag_funcs.empty() && c.sprite_anchor_addr == 0) {
        config_fail(fmt::format("{}: [widescreen] sprite_tag_funcs requires sprite_anchor_addr", path));
    }
    cfg::read(w, "hud_sprt_squash", c.hud_sprt_squash);
    cfg::read(w, "auto_ui_squash", c.auto_ui_squash);
    std::string word;
    if (cfg::read(w, "auto_ui_anchor", word)) {
        if (word != "in_place" && word != "edges") {
            config_fail(fmt::format("{}: [widescreen] auto_ui_anchor must be \"edges\" or \"in_place\", got \"{}\"", path, word));
        }
        c.auto_ui_in_place = word == "in_place";
    }
    if (cfg::read(w, "auto_ui_size", word)) {
        if (word != "proportional" && word != "original") {
            config_fail(fmt::format("{}: [widescreen] auto_ui_size must be \"original\" or \"proportional\", got \"{}\"",
                                    path, word));
        }
        c.auto_ui_proportional = word == "proportional";
    }
    cfg::read(w, "full_2d", c.full_2d);
    cfg::read(w, "gte_game_mode", c.gte_game_mode);
    cfg::read(w, "precise_nclip", c.precise_nclip);
    const toml::value* gaddr = find(w, "gameplay_state_addr");
    const toml::value* gvals = find(w, "gameplay_state_values");
    if ((gaddr != nullptr) != (gvals != nullptr)) {
        config_fail(fmt::format("{}: [widescreen] gameplay_state_addr and gameplay_state_values must be set together", path));
    }
    if (gaddr) {
        c.gameplay_state_addr = cfg::hex(*gaddr, "widescreen.gameplay_state_addr");
        c.gameplay_state_values = cfg::hex_list(*gvals, "widescreen.gameplay_state_values");
        if (c.gameplay_state_values.empty()) {
            config_fail(fmt::format("{}: [widescreen] gameplay_state_values must not be empty", path));
        }
    }
    cfg::read(w, "native_wide", c.native_wide);
    cfg::read(w, "nw_hud_corners", c.nw_hud_corners);
    const toml::value* lo = find(w, "nw_left_hud_packet_lo");
    const toml::value* hi = find(w, "nw_left_hud_packet_hi");
    if ((lo != nullptr) != (hi != nullptr)) {
        config_fail(fmt::format("{}: [widescreen] nw_left_hud_packet_lo and nw_left_hud_packet_hi must be set together", path));
    }
    if (lo) {
        c.nw_left_hud_packet_lo = cfg::hex(*lo, "widescreen.nw_left_hud_packet_lo");
        c.nw_left_hud_packet_hi = cfg::hex(*hi, "widescreen.nw_left_hud_packet_hi");
        if (c.nw_left_hud_packet_lo >= c.nw_left_hud_packet_hi) {
            config_fail(fmt::format("{}: [widescreen] nw_left_hud_packet range is empty or reversed", path));
        }
    }
    for (auto [key, field] : {std::pair{"nw_backdrop", &c.nw_backdrop}, std::pair{"clear_reveal", &c.clear_reveal},
                              std::pair{"nw_flat_backdrop", &c.nw_flat_backdrop},
                              std::pair{"nw_phase_backdrop", &c.nw_phase_backdrop},
                              std::pair{"nw_textured_edges", &c.nw_textured_edges}}) {
        cfg::read(w, key, *field);
    }
    int64_t scale = 0;
    if (cfg::read(w, "nw_textured_edge_scale", scale)) {
        if (scale != 0 && (scale < 100 || scale > 400)) {
            config_fail(fmt::format("{}: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]", path));
        }
        c.nw_textured_edge_scale = int32_t(scale);
    }
    cfg::read(w, "nw_full_mirror", c.nw_full_mirror);
    read_signed_x_bounds(w, path, c);
    cfg::read(w, "offer", c.offer);
    cfg::read(w, "offer_ultrawide", c.offer_ultrawide);
    cfg::read(w, "adaptive_view", c.adaptive_view);

    if (const toml::value* cull = find(w, "cull")) read_cull(*cull, path, c);
    if (const toml::value* bg = find(w, "bg2d")) read_bg2d(*bg, c);
    if (const toml::value* b = find(w, "backdrop")) {
        cfg::read_hex_list(*b, "x_sites", "widescreen.backdrop.x_sites", c.x_sites);
        cfg::read_hex_list(*b, "unsquash_funcs", "widescreen.backdrop.unsquash_funcs", c.unsquash_funcs);
    }
    if (const toml::value* d = find(w, "dome")) cfg::read_hex_list(*d, "call_sites", "widescreen.dome.call_sites", c.call_sites);
}

}  // namespace

void read_widescreen_tables(const toml::value& root, const std::string& path, GameConfig& out) {
    if (const toml::value* w = find(root, "widescreen")) read_widescreen(*w, path, out);
}

WidescreenSxyCullSite parse_sxy_cull_site(const toml::value& entry, const std::string& path,
                                          std::unordered_set<uint32_t>& used_sites) {
    auto fail = [&](const std::string& text) { config_fail(fmt::format("{}: [[widescreen.cull.sxy]] {}", path, text)); };
    WidescreenSxyCullSite s;
    const std::string& kind = cfg::text(cfg::need(entry, "kind"));
    if (kind == "tri") {
        s.kind = 3;
    } else if (kind == "quad") {
        s.kind = 4;
    } else {
        fail("kind must be \"tri\" or \"quad\"");
    }
    for (const toml::value& r : cfg::array(cfg::need(entry, "vertex_regs"))) {
        const int64_t reg = cfg::integer(r);
        if (reg < 1 || reg > 31) fail(fmt::format("vertex_regs: {} is not a GPR 1..31", reg));
        s.vertex_regs.push_back(uint32_t(reg));
    }
    s.fold_addresses = cfg::hex_list(cfg::need(entry, "fold_addresses"), "widescreen.cull.sxy.fold_addresses");
    s.fold_expected = cfg::hex_list(cfg::need(entry, "fold_expected"), "widescreen.cull.sxy.fold_expected");
    s.consumer_address = cfg::hex(cfg::need(entry, "consumer_address"), "widescreen.cull.sxy.consumer_address");
    s.consumer_expected = cfg::hex(cfg::need(entry, "consumer_expected"), "widescreen.cull.sxy.consumer_expected");

    const size_t n = s.kind;
    if (s.vertex_regs.size() != n || s.fold_addresses.size() != n || s.fold_expected.size() != n) {
        fail(fmt::format("{} needs exactly {} vertex_regs, fold_addresses and fold_expected", kind, n));
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (s.vertex_regs[i] == s.vertex_regs[j]) fail("vertex_regs must be distinct");
        }
    }
    const uint32_t segment = s.fold_addresses[0] & 0xE0000000u;
    for (size_t i = 0; i <= n; ++i) {
        const uint32_t x = i < n ? s.fold_addresses[i] : s.consumer_address;
        if (x % 4 || (x & 0xE0000000u) != segment) {
            fail(fmt::format("0x{:08X} must be word-aligned and in the segment of the first AND", x));
        }
        if (i > 0) {
            const uint32_t prev = s.fold_addresses[i - 1];
            if (x <= prev) fail(fmt::format("0x{:08X} must follow 0x{:08X}", x, prev));
        }
        if (!used_sites.insert(cfg::site(x)).second) {
            fail(fmt::format("address 0x{:08X} is already used by another sxy site", x));
        }
    }
    if (s.fold_addresses[n - 1] - s.fold_addresses[0] > 60) fail("the AND fold spans more than 16 instructions");
    if (s.consumer_address - s.fold_addresses[n - 1] > 16) fail("consumer_address must be within 4 instructions of the last AND");
    const uint32_t t = cfg::rd(s.fold_expected[0]);
    if (t == 0) fail("the AND fold must not write $zero");
    for (size_t j = 0; j < n; ++j) {
        const uint32_t e = s.fold_expected[j], v = s.vertex_regs[j];
        if (cfg::op(e) != kOpSpecial || cfg::shamt(e) != 0 || cfg::funct(e) != kFnAnd || cfg::rd(e) != t) {
            fail(fmt::format("fold_expected 0x{:08X} must be `and r, ...` with the same destination as the first AND", e));
        }
        if (v == t) fail(fmt::format("vertex register {} is the fold register", t));
        uint32_t other = 0;
        if (cfg::rs(e) == v) {
            other = cfg::rt(e);
        } else if (cfg::rt(e) == v) {
            other = cfg::rs(e);
        } else {
            fail(fmt::format("fold_expected 0x{:08X} does not read vertex register {}", e, v));
        }
        if (j == 0) {
            const bool is_vertex = std::find(s.vertex_regs.begin(), s.vertex_regs.end(), other) != s.vertex_regs.end();
            if (other == 0 || other == t || is_vertex) {
                fail(fmt::format("first AND 0x{:08X} must combine vertex register {} with a separate mask register", e, v));
            }
        } else if (other != t) {
            fail(fmt::format("fold_expected 0x{:08X} must combine vertex register {} with the fold register {}", e, v, t));
        }
    }
    const uint32_t b = s.consumer_expected;
    const bool branch = cfg::op(b) == kOpBeq || cfg::op(b) == kOpBne;
    const bool against_zero = (cfg::rs(b) == t && cfg::rt(b) == 0) || (cfg::rs(b) == 0 && cfg::rt(b) == t);
    if (!branch || !against_zero) {
        fail(fmt::format("consumer_expected 0x{:08X} must be beq/bne of the fold register {} against $zero", b, t));
    }
    return s;
}

}  // namespace TamarindV4
