#include "config/game_config.h"

#include "config/config_toml.h"
#include "config/game_config_parts.h"
#include "config/path_rules.h"
#include "config/project_root.h"
#include "config/value_words.h"
#include "runtime/boot/ps1_exe_parser.h"

#include <fmt/format.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

using cfg::find;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::vector<std::string> required_digests(const toml::value& g, const char* key) {
    std::vector<std::string> out;
    const toml::value* v = find(g, key);
    if (!v) return out;
    const auto& a = cfg::array(*v);
    if (a.empty()) config_fail(fmt::format("game.{} must not be empty", key));
    for (const toml::value& e : a) {
        const std::string& s = cfg::text(e);
        if (s.size() != 64 || !std::all_of(s.begin(), s.end(), is_hex_digit)) {
            config_fail(fmt::format("game.{} requires 64 hexadecimal characters per hash", key));
        }
        out.push_back(ascii_lower(s));
    }
    return out;
}

// Why the executable's name can name no file, or empty when it may: the
// name is looked for on the disc and beside the program, so a missing file
// is no fault, but an empty name, a folder's name or something that is no
// file (a folder, pipe or device where the name points) is one.
std::string exe_name_fault(const std::string& text, const fs::path& resolved) {
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    if (start == text.size()) return "names no file";
    const char last = text.back();
    const size_t slash = text.find_last_of("/\\");
    const std::string leaf = slash == std::string::npos ? text : text.substr(slash + 1);
    if (last == '/' || last == '\\' || leaf == "." || leaf == "..") return "names a folder, not a file";
    std::error_code ec;
    // The type is read without opening the entry: opening a pipe would wait.
    const fs::file_type type = fs::status(resolved, ec).type();
    switch (type) {
    case fs::file_type::directory: return "names a folder, not a file";
    case fs::file_type::fifo: return "names a named pipe, not a file";
    case fs::file_type::character:
    case fs::file_type::block: return "names a device, not a file";
    case fs::file_type::socket: return "names a socket, not a file";
    default: return {};
    }
}

std::vector<std::string> lower_texts(const toml::value& v) {
    std::vector<std::string> out;
    for (const toml::value& e : cfg::array(v)) out.push_back(ascii_lower(cfg::text(e)));
    return out;
}

// The identity table; returns the exe text as written (for the output stem).
std::string read_identity(const toml::value& g, const std::string& path, GameConfig& c) {
    c.name = cfg::text(cfg::need(g, "name"));
    cfg::read(g, "id", c.id);
    cfg::read(g, "region", c.region);
    int64_t players = 1;
    cfg::read(g, "players", players);
    // A count past 32 bits stands at the nearest 32-bit one: its low bits
    // would make 4294967298 a two-player game.
    c.players = int32_t(std::clamp<int64_t>(players, INT32_MIN, INT32_MAX));

    std::string exe_text;
    if (!cfg::read(g, "exe", exe_text) && !cfg::read(g, "rom", exe_text)) {
        config_fail(fmt::format("{}: [game] missing 'exe' or 'rom' field", path));
    }
    c.exe_path = host_resolve(c.project_root, exe_text);
    if (const std::string fault = exe_name_fault(exe_text, c.exe_path); !fault.empty()) {
        const toml::value* named = find(g, "exe") ? find(g, "exe") : find(g, "rom");
        config_fail(toml::format_error(fmt::format("{}: [game] exe \"{}\" {}", path, exe_text, fault), *named,
                                       "an executable's file name (as on the disc) goes here"));
    }

    uint32_t load = 0, entry = 0, size = 0, stack = 0;
    const bool has_load = cfg::read_hex(g, "load_address", "game.load_address", load);
    const bool has_entry = cfg::read_hex(g, "entry_pc", "game.entry_pc", entry);
    const bool has_size = cfg::read_hex(g, "text_size", "game.text_size", size);
    const bool has_stack = cfg::read_hex(g, "stack_base", "game.stack_base", stack);
    bool detected = false;
    uint32_t h_load = 0, h_entry = 0, h_size = 0, h_stack = 0;
    if (!(has_load && has_entry && has_size && has_stack)) {
        std::string ignored;
        if (auto exe = Tamarind::PS1ExeParser::parse_file(c.exe_path, ignored)) {
            detected = true;
            h_load = exe->header.load_address();
            h_entry = exe->header.entry_pc();
            h_size = exe->header.text_size();
            if (h_size % 0x1000) h_size = (h_size | 0xFFF) + 1;
            h_stack = exe->header.word(0x38);
        }
    }
    if (has_load) {
        c.load_address = load;
    } else if (detected) {
        c.load_address = h_load;
    } else {
        config_fail("game.toml: missing 'load_address' in [game] and could not auto-detect from EXE header");
    }
    c.entry_pc = has_entry ? entry : detected ? h_entry : c.load_address;
    if (has_size) {
        c.text_size = size;
    } else if (detected) {
        c.text_size = h_size;
    } else {
        config_fail("game.toml: missing 'text_size' in [game] and could not auto-detect from EXE header");
    }
    c.stack_base = has_stack ? stack : (detected && h_stack != 0) ? h_stack : 0x801FFFF0u;

    if (const toml::value* v = find(g, "discs")) {
        for (const toml::value& e : cfg::array(*v)) c.discs.push_back(host_resolve(c.project_root, cfg::text(e)));
    } else if (const toml::value* d = find(g, "disc")) {
        c.discs.push_back(host_resolve(c.project_root, cfg::text(*d)));
    }
    if (const toml::value* v = find(g, "disc_serials")) {
        for (const toml::value& e : cfg::array(*v)) c.disc_serials.push_back(cfg::text(e));
    }
    if (const toml::value* v = find(g, "program_discs")) {
        const int64_t count = int64_t(c.discs.size());
        for (const toml::value& e : cfg::array(*v)) {
            const int64_t p = cfg::integer(e);
            const bool repeat = std::find(c.program_discs.begin(), c.program_discs.end(), p) != c.program_discs.end();
            if (p < 1 || p > count || repeat) {
                config_fail(fmt::format("[game] program_discs must list distinct 1-based positions in [game] discs; "
                                        "got {} with {} disc(s)",
                                        p, count));
            }
            c.program_discs.push_back(int32_t(p));
        }
    }
    c.has_disc_crc = cfg::read_hex(g, "disc_crc", "game.disc_crc", c.disc_crc);
    if (cfg::read(g, "disc_sha1", c.disc_sha1)) c.disc_sha1 = ascii_lower(c.disc_sha1);
    c.required_disc_sha256 = required_digests(g, "required_disc_sha256");
    c.required_disc_fps = required_digests(g, "required_disc_fps");
    return exe_text;
}

void read_netplay(const toml::value& n, GameConfig& c) {
    cfg::read(n, "content_negotiation", c.netplay_content_negotiation);
    cfg::read(n, "require_cue", c.netplay_require_cue);
    // Past 32 bits each stands at the nearest 32-bit value, as the player
    // count does: its low bits would ask for another disc layout.
    auto clamped = [](const toml::value& v) { return int32_t(std::clamp<int64_t>(cfg::integer(v), INT32_MIN, INT32_MAX)); };
    if (const toml::value* v = find(n, "required_tracks")) c.netplay_required_tracks = clamped(*v);
    if (const toml::value* v = find(n, "required_leadout_lba")) {
        c.netplay_required_leadout_lba = clamped(*v);
        c.netplay_has_required_leadout = true;
    }
    if (cfg::read(n, "required_disc_fp", c.netplay_required_disc_fp)) {
        c.netplay_required_disc_fp = ascii_lower(c.netplay_required_disc_fp);
    }
    if (const toml::value* v = find(n, "required_disc_fps")) c.netplay_required_disc_fps = lower_texts(*v);
    if (cfg::read(n, "local_viewport", c.netplay_local_viewport)) {
        c.netplay_local_viewport = ascii_lower(c.netplay_local_viewport);
    }
    if (cfg::read(n, "local_viewport_aspect", c.netplay_local_viewport_aspect)) {
        c.netplay_local_viewport_aspect = ascii_lower(c.netplay_local_viewport_aspect);
    }
    const toml::value* width_sites = find(n, "local_viewport_width_sites");
    const bool has_renderer = cfg::read(n, "local_viewport_renderer", c.netplay_local_viewport_renderer);
    c.netplay_local_viewport_renderer = ascii_lower(c.netplay_local_viewport_renderer);
    const toml::value* state_addr = find(n, "local_viewport_state_addr");
    const toml::value* state_values = find(n, "local_viewport_state_values");

    const std::string& viewport = c.netplay_local_viewport;
    const std::string& aspect = c.netplay_local_viewport_aspect;
    const std::string& renderer = c.netplay_local_viewport_renderer;
    if (!viewport.empty() && viewport != "vertical_split") {
        config_fail(fmt::format("[netplay] local_viewport must be \"vertical_split\", got '{}'", viewport));
    }
    if (!aspect.empty() && aspect != "16:9" && aspect != "21:9" && aspect != "fixed" && aspect != "adaptive") {
        config_fail(fmt::format(
            "[netplay] local_viewport_aspect must be \"16:9\", \"21:9\", \"fixed\", or \"adaptive\", got '{}'", aspect));
    }
    if (!aspect.empty() && viewport.empty()) config_fail("[netplay] local_viewport_aspect requires local_viewport");
    if (width_sites) c.netplay_local_viewport_width_sites = cfg::hex_list(*width_sites, "netplay.local_viewport_width_sites");
    if (has_renderer) {
        if (renderer != "native_wide" && renderer != "projection") {
            config_fail(fmt::format(
                "[netplay] local_viewport_renderer must be \"native_wide\" or \"projection\", got '{}'", renderer));
        }
        if (viewport.empty()) config_fail("[netplay] local_viewport_renderer requires local_viewport");
    }
    const auto& sites = c.netplay_local_viewport_width_sites;
    if (!sites.empty()) {
        if (renderer != "projection") config_fail("[netplay] local_viewport_width_sites requires projection renderer");
        if (sites.size() > 16) config_fail("[netplay] local_viewport_width_sites supports at most 16 sites");
        for (size_t i = 0; i < sites.size(); ++i) {
            if (sites[i] & 0x1F800003u) config_fail("[netplay] local_viewport_width_sites requires aligned main RAM addresses");
            for (size_t j = 0; j < i; ++j) {
                if (cfg::site(sites[j]) == cfg::site(sites[i])) {
                    config_fail("[netplay] duplicate local_viewport_width_sites address");
                }
            }
        }
    }
    if ((state_addr != nullptr) != (state_values != nullptr)) {
        config_fail("[netplay] local_viewport_state_addr and local_viewport_state_values must be set together");
    }
    if (state_addr) {
        if (viewport.empty()) config_fail("[netplay] local_viewport_state_addr requires local_viewport");
        c.netplay_local_viewport_state_addr = cfg::hex(*state_addr, "netplay.local_viewport_state_addr");
        c.netplay_local_viewport_state_values = cfg::hex_list(*state_values, "netplay.local_viewport_state_values");
        if (c.netplay_local_viewport_state_values.empty()) {
            config_fail("[netplay] local_viewport_state_values must not be empty");
        }
    }
}

void read_patches(const toml::value& r, const std::string& path, GameConfig& c) {
    const toml::value* list = find(r, "patch");
    if (!list) return;
    std::unordered_set<uint32_t> sites;
    std::unordered_set<std::string> ids;
    for (const toml::value& e : cfg::array(*list)) {
        RecompilerPatch p;
        p.id = cfg::text(cfg::need(e, "id"));
        p.address = cfg::hex(cfg::need(e, "address"), "recompiler.patch.address");
        p.expected = cfg::hex(cfg::need(e, "expected"), "recompiler.patch.expected");
        p.replacement = cfg::hex(cfg::need(e, "replacement"), "recompiler.patch.replacement");
        cfg::read(e, "note", p.note);
        if (p.id.empty()) config_fail("recompiler.patch.id must not be empty");
        if (p.address % 4) {
            config_fail(fmt::format("{}: recompiler patch '{}' address 0x{:08X} is not instruction-aligned", path, p.id,
                                    p.address));
        }
        if (!ids.insert(p.id).second) config_fail(fmt::format("{}: duplicate [[recompiler.patch]] id '{}'", path, p.id));
        if (!sites.insert(cfg::site(p.address)).second) {
            config_fail(fmt::format("{}: duplicate [[recompiler.patch]] physical address 0x{:08X} (KUSEG/KSEG aliases "
                                    "are one site)",
                                    path, cfg::site(p.address)));
        }
        c.patches.push_back(std::move(p));
    }
}

void read_recompiler_paths(const toml::value& r, const std::string& path, const std::string& exe_text, GameConfig& c) {
    const toml::value* seeds = find(r, "seeds");
    if (!seeds) config_fail(fmt::format("{}: [recompiler] missing 'seeds' field", path));
    c.seeds = host_resolve(c.project_root, cfg::text(*seeds));
    std::string text;
    if (cfg::read(r, "bios_thunks", text)) c.bios_thunks = host_resolve(c.project_root, text);
    if (cfg::read(r, "bios_config", text)) c.bios_config = host_resolve(c.project_root, text);
    text = "generated";
    cfg::read(r, "out_dir", text);
    c.out_dir = host_resolve(c.project_root, text);
    cfg::read(r, "strict", c.strict);
    cfg::read(r, "discovery", c.discovery);
    if (c.discovery != "whole-image" && c.discovery != "reachable") {
        config_fail(fmt::format("{}: [recompiler].discovery must be 'whole-image' or 'reachable'", path));
    }
    if (!cfg::read(r, "out_stem", c.out_stem)) {
        const size_t slash = exe_text.find_last_of("/\\");
        c.out_stem = derive_out_stem(slash == std::string::npos ? exe_text : exe_text.substr(slash + 1));
    }
    read_patches(r, path, c);
}

void read_code_sites(const toml::value& root, const toml::value& r, GameConfig& c) {
    if (const toml::value* d = find(root, "data_shards")) {
        cfg::read_hex_list(*d, "funcs", "data_shards.funcs", c.data_shard_funcs);
    }
    if (cfg::read_hex_list(r, "mod_instruction_sites", "recompiler.mod_instruction_sites", c.mod_instruction_sites)) {
        for (uint32_t a : c.mod_instruction_sites) {
            if (a > 0xBFFFFFFFu || (a & 0x1F800003u)) config_fail("mod instruction site must be aligned main RAM");
        }
    }
    cfg::read_hex_list(r, "mod_function_entry_funcs", "recompiler.mod_function_entry_funcs", c.mod_function_entry_funcs);
    cfg::read_hex_list(r, "hot_funcs", "recompiler.hot_funcs", c.hot_funcs);
    cfg::read(r, "load_charge_batch", c.load_charge_batch);
    cfg::read_hex_list(r, "load_charge_batch_funcs", "recompiler.load_charge_batch_funcs", c.load_charge_batch_funcs);
    if (c.load_charge_batch && c.load_charge_batch_funcs.empty()) c.load_charge_batch_funcs = c.hot_funcs;
}

void read_load_accel(const toml::value& root, const std::string& path, GameConfig& c) {
    const toml::value* la = find(root, "load_accel");
    if (!la) return;
    const toml::value* q = find(*la, "vsync_query");
    if (!q) return;
    static const char* const kKeys[] = {"func", "counter_addr", "gpustat_ptr_addr", "timer1_ptr_addr",
                                        "timer1_cache_addr"};
    int present = 0;
    for (const char* k : kKeys) present += find(*q, k) != nullptr;
    if (present == 0) return;
    if (present != 5) {
        config_fail(fmt::format("{}: [load_accel.vsync_query] func, counter_addr, gpustat_ptr_addr, timer1_ptr_addr, "
                                "and timer1_cache_addr must be set together",
                                path));
    }
    uint32_t* fields[] = {&c.vsync_query_func, &c.vsync_query_counter_addr, &c.vsync_query_gpustat_ptr_addr,
                          &c.vsync_query_timer1_ptr_addr, &c.vsync_query_timer1_cache_addr};
    for (int i = 0; i < 5; ++i) {
        *fields[i] = cfg::hex(*find(*q, kKeys[i]), fmt::format("load_accel.vsync_query.{}", kKeys[i]));
    }
    cfg::read_hex_list(*q, "event_horizon_sites", "load_accel.vsync_query.event_horizon_sites",
                       c.vsync_query_event_horizon_sites);
    cfg::read_hex_list(*q, "event_horizon_extra_sites", "load_accel.vsync_query.event_horizon_extra_sites",
                       c.vsync_query_event_horizon_extra_sites);
    cfg::read(*q, "event_horizon_any", c.vsync_query_event_horizon_any);
}

bool is_c_identifier(const std::string& s) {
    auto alpha = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_'; };
    if (s.empty() || !alpha(s[0])) return false;
    return std::all_of(s.begin(), s.end(), [&](char ch) { return alpha(ch) || (ch >= '0' && ch <= '9'); });
}

void read_geometry_frames(const toml::value& r, GameConfig& c) {
    if (const toml::value* t = find(r, "geometry_control_frames")) {
        // The TOML table has no order of its own; key order keeps the outcome
        // of two spellings of one address reproducible.
        std::vector<const std::pair<const std::string, toml::value>*> entries;
        for (const auto& kv : t->as_table()) entries.push_back(&kv);
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
        for (const auto* kv : entries) {
            const uint32_t addr = parse_hex(kv->first, "recompiler.geometry_control_frames");
            const std::string& guard = cfg::text(kv->second);
            if (addr % 4 || !is_c_identifier(guard)) {
                config_fail("geometry_control_frames requires aligned entries and C guard identifiers");
            }
            c.geometry_control_frames.emplace(addr, guard);
        }
    }
    if (const toml::value* a = find(r, "geometry_scratch_frames")) {
        for (const toml::value& e : cfg::array(*a)) {
            const uint32_t addr = cfg::hex(e, "recompiler.geometry_scratch_frames");
            if (!c.geometry_control_frames.count(addr)) {
                config_fail("geometry_scratch_frames requires an exact geometry_control_frames guard");
            }
            c.geometry_scratch_frames.insert(addr);
        }
    }
}

// Keys the README has the player add by hand, with the one table that reads
// each. A line added at the end of the file lands in whatever table is last
// there, and would be ignored without a word.
struct HomeKey {
    const char* key;
    const char* table;
};
constexpr HomeKey kHomeKeys[] = {{"seeds", "recompiler"},     {"bios_config", "recompiler"},
                                 {"bios_thunks", "recompiler"}, {"idle_skip", "runtime"},
                                 {"standalone", "runtime"}};

void warn_misplaced_keys(const toml::value& root, const std::string& shown, std::vector<std::string>& out) {
    if (!root.is_table()) return;
    for (const auto& [table, body] : root.as_table()) {
        if (!body.is_table()) continue;
        for (const auto& [key, value] : body.as_table()) {
            (void)value;
            for (const HomeKey& h : kHomeKeys) {
                if (key != h.key || table == h.table) continue;
                out.push_back(fmt::format("{}: {} is under [{}], which does not read it; it is read only in [{}]: "
                                          "move the line into that table",
                                          shown, key, table, h.table));
            }
        }
    }
}

}  // namespace

GameConfig load_game_config(const fs::path& path) {
    GameConfig c;
    // An empty path names no file; the library's own refusal to make it
    // absolute told the player nothing.
    if (path.empty()) config_fail("game config not found: no file was named (the path is empty)");
    c.config_path = host_path_is_absolute(path) ? path : fs::absolute(path);
    const std::string shown = c.config_path.string();
    std::error_code ec;
    const fs::file_status st = fs::status(c.config_path, ec);
    // A path through a file (ENOTDIR) names nothing, as a missing one does.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        throw fs::filesystem_error("cannot query game config", c.config_path, ec);
    }
    if (!fs::exists(st)) config_fail(fmt::format("game config not found: {}", shown));
    c.project_root = find_project_root(c.config_path);

    const toml::value root = cfg::parse_file(c.config_path, shown, "game config");
    warn_misplaced_keys(root, shown, c.warnings);
    const toml::value* game = find(root, "game");
    if (!game) game = find(root, "program");
    if (!game) config_fail(fmt::format("{}: missing [game] (or [program]) block", shown));
    const std::string exe_text = read_identity(*game, shown, c);

    if (const toml::value* n = find(root, "netplay")) read_netplay(*n, c);

    const toml::value* rec = find(root, "recompiler");
    if (!rec) config_fail(fmt::format("{}: missing [recompiler] block", shown));
    read_recompiler_paths(*rec, shown, exe_text, c);

    if (const toml::value* v = find(root, "video")) cfg::read(*v, "offer_vulkan", c.offer_vulkan);
    read_code_sites(root, *rec, c);
    read_load_accel(root, shown, c);
    read_widescreen_tables(root, shown, c);

    c.runtime = parse_runtime_block(root, c.project_root);
    c.draw_distance_clamps = parse_draw_distance_clamps(root, shown);
    read_geometry_frames(*rec, c);
    if (find(root, "quality")) {
        config_fail(fmt::format(
            "{}: [quality.*] graphics presets are no longer supported; delete the [quality] tables (the title's "
            "[video] keys are its only look, and players adjust it through the built-in CRT Filter and Image "
            "Filtering mods, docs/config_schema.md)",
            shown));
    }
    c.mod_immediate_sites = parse_mod_immediate_sites(root, shown);
    return c;
}

}  // namespace TamarindV4
