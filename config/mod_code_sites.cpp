// [[draw_distance.clamp]] and [[mod_immediate.sites]]: single guest
// instructions whose operands mods may change while the game runs.
#include "config/config_toml.h"
#include "config/game_config.h"

#include <fmt/format.h>

#include <set>
#include <unordered_set>
#include <utility>

namespace TamarindV4 {

namespace {

// The array of tables root[table][key], or null when either is absent.
const toml::value* entries(const toml::value& root, const char* table, const char* key) {
    const toml::value* t = cfg::find(root, table);
    return t ? cfg::find(*t, key) : nullptr;
}

}  // namespace

bool draw_distance_clamp_reads(uint32_t word, uint32_t reg) {
    if (reg < 1 || reg > 31) return false;
    const uint32_t op = cfg::op(word);
    if (op >= 8 && op <= 14) return cfg::rs(word) == reg;  // ADDI .. XORI
    if (op != 0) return false;
    const uint32_t fn = cfg::funct(word);
    if (fn == 0 || fn == 2 || fn == 3) return cfg::rt(word) == reg;  // SLL, SRL, SRA
    const bool two_sources = fn == 4 || fn == 6 || fn == 7 || (fn >= 32 && fn <= 39) || fn == 42 || fn == 43;
    return two_sources && (cfg::rs(word) == reg || cfg::rt(word) == reg);
}

std::vector<DrawDistanceClampSite> parse_draw_distance_clamps(const toml::value& root, const std::string& path) {
    std::vector<DrawDistanceClampSite> out;
    const toml::value* list = entries(root, "draw_distance", "clamp");
    if (!list) return out;
    std::unordered_set<uint32_t> seen;
    for (const toml::value& e : cfg::array(*list)) {
        DrawDistanceClampSite s;
        s.address = cfg::hex(cfg::need(e, "address"), "draw_distance.clamp.address");
        s.expected = cfg::hex(cfg::need(e, "expected"), "draw_distance.clamp.expected");
        const int64_t reg = cfg::integer(cfg::need(e, "reg"));
        const int64_t max = cfg::integer(cfg::need(e, "max"));
        if (s.address % 4) {
            config_fail(fmt::format("{}: draw-distance clamp address 0x{:08X} is not instruction-aligned", path, s.address));
        }
        if (!seen.insert(cfg::site(s.address)).second) {
            config_fail(fmt::format("{}: duplicate draw-distance clamp address 0x{:08X}", path, s.address));
        }
        if (reg < 1 || reg > 31) config_fail(fmt::format("{}: draw-distance clamp at 0x{:08X}: reg must be 1..31", path, s.address));
        if (max < INT32_MIN || max > INT32_MAX) {
            config_fail(fmt::format("{}: draw-distance clamp at 0x{:08X}: max is not a signed 32-bit value", path, s.address));
        }
        s.reg = uint32_t(reg);
        s.max = int32_t(max);
        if (!draw_distance_clamp_reads(s.expected, s.reg)) {
            config_fail(fmt::format("{}: draw-distance clamp at 0x{:08X}: expected 0x{:08X} must be an ALU instruction "
                                    "that reads reg {}",
                                    path, s.address, s.expected, s.reg));
        }
        out.push_back(s);
    }
    return out;
}

std::string mod_immediate_site_error(const ModImmediateSite& site) {
    if (site.address % 4) return "address is not instruction-aligned";
    if (site.address > 0xBFFFFFFFu || (site.address & 0x1F800000u)) return "address is not main RAM";
    const uint32_t op = cfg::op(site.expected);
    if (!((op >= 8 && op <= 15) || (op >= 32 && op <= 43 && op != 39))) {
        return "expected is not an I-type ALU/load/store instruction (ADDI..LUI or LB..SW)";
    }
    if (site.group > 63) return "group must be 0..63";
    if (site.values.empty()) return "values must list at least one immediate";
    if (site.values.size() > 15) return "at most 15 values";
    return {};
}

std::vector<ModImmediateSite> parse_mod_immediate_sites(const toml::value& root, const std::string& path) {
    std::vector<ModImmediateSite> out;
    const toml::value* list = entries(root, "mod_immediate", "sites");
    if (!list) return out;
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (const toml::value& e : cfg::array(*list)) {
        ModImmediateSite s;
        s.address = cfg::hex(cfg::need(e, "address"), "mod_immediate.sites.address");
        s.expected = cfg::hex(cfg::need(e, "expected"), "mod_immediate.sites.expected");
        s.group = uint32_t(cfg::integer(cfg::need(e, "group")));
        for (const toml::value& v : cfg::array(cfg::need(e, "values"))) {
            const int64_t x = cfg::integer(v);
            if (x < -32768 || x > 65535) {
                config_fail(fmt::format("{}: mod_immediate site 0x{:08X}: value {} does not fit 16 bits", path, s.address, x));
            }
            s.values.push_back(uint16_t(x));
        }
        const std::string problem = mod_immediate_site_error(s);
        if (!problem.empty()) config_fail(fmt::format("{}: mod_immediate site 0x{:08X}: {}", path, s.address, problem));
        if (!seen.emplace(cfg::site(s.address), s.expected).second) {
            config_fail(fmt::format("{}: duplicate mod_immediate site 0x{:08X}", path, s.address));
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace TamarindV4
