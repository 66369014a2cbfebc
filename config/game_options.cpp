#include "config/game_options.h"

#include "config/atomic_file.h"
#include "config/config_toml.h"
#include "config/toml_file.h"
#include "psx_memory.h"
#include "platform/regular_file.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxOptions = 32;
constexpr int kFormatVersion = 1;

struct Table {
    int count = 0;
    std::string path;  // whole: a cut one would be written in another folder
    char name[kMaxOptions][32] = {};
    uint32_t addr[kMaxOptions] = {};
    uint8_t size[kMaxOptions] = {};
    int32_t vmin[kMaxOptions] = {};
    int32_t vmax[kMaxOptions] = {};
    int32_t loaded[kMaxOptions] = {};
    uint8_t loaded_valid[kMaxOptions] = {};
    int have_file = 0;
    int dbg_fopen = 0;
    int dbg_matched = 0;
    int dbg_rejected = 0;
    int dbg_ver_bad = 0;
};

Table g_table;

void copy_cut(char* dst, size_t size, const char* src) {
    std::snprintf(dst, size, "%s", src ? src : "");
}

uint32_t current_value(int i) {
    uint32_t v = psx_read_byte(g_table.addr[i]) & 0xFF;
    if (g_table.size[i] == 2) v |= (psx_read_byte(g_table.addr[i] + 1) & 0xFF) << 8;
    return v;
}

// One line of the values file; false stops the reading (a too new format).
bool read_value_line(const char* line, int& accepted) {
    if (line[0] == '\n' || line[0] == '\r' || line[0] == '#') return true;
    const char* eq = std::strchr(line, '=');
    if (!eq) return true;
    const std::string key(line, static_cast<size_t>(eq - line));
    const long long value = std::strtoll(eq + 1, nullptr, 0);
    if (key == "format_version") {
        if (value > kFormatVersion) {
            g_table.dbg_ver_bad = 1;
            return false;
        }
        return true;
    }
    for (int i = 0; i < g_table.count; ++i) {
        if (key != g_table.name[i]) continue;
        if (value < g_table.vmin[i] || value > g_table.vmax[i]) {
            g_table.dbg_rejected++;
        } else {
            accepted++;  // every accepted line counts, a repeat of an option too
            g_table.loaded[i] = static_cast<int32_t>(value);
            g_table.loaded_valid[i] = 1;
        }
        break;
    }
    return true;
}

}  // namespace

extern "C" void game_options_configure(const char* path, const uint32_t* addrs, const uint8_t* sizes,
                                       const char* const* names, const int32_t* mins, const int32_t* maxs,
                                       int count) {
    g_table.count = 0;
    if (!path || count < 1) return;
    const int n = count < kMaxOptions ? count : kMaxOptions;
    g_table.path = path;
    for (int i = 0; i < n; ++i) {
        g_table.addr[i] = addrs ? addrs[i] : 0;
        g_table.size[i] = (sizes && sizes[i] == 2) ? 2 : 1;
        copy_cut(g_table.name[i], sizeof g_table.name[i], names && names[i] ? names[i] : "f");
        g_table.vmin[i] = mins ? mins[i] : INT32_MIN;
        g_table.vmax[i] = maxs ? maxs[i] : INT32_MAX;
        g_table.loaded[i] = 0;
        g_table.loaded_valid[i] = 0;
    }
    g_table.have_file = g_table.dbg_fopen = g_table.dbg_matched = g_table.dbg_rejected = g_table.dbg_ver_bad = 0;
    g_table.count = n;
    FILE* f = Tamarind::platform::open_regular_stream(g_table.path, nullptr);
    if (!f) return;
    g_table.dbg_fopen = 1;
    char line[256];
    int accepted = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (!read_value_line(line, accepted)) {
            std::fclose(f);
            return;
        }
    }
    std::fclose(f);
    g_table.dbg_matched = accepted;
    g_table.have_file = accepted > 0 ? 1 : 0;
}

extern "C" uint32_t psx_game_option_store(uint32_t address, uint32_t value) {
    if (!g_table.have_file) return value;
    for (int i = 0; i < g_table.count; ++i) {
        if (TamarindV4::cfg::site(g_table.addr[i]) != TamarindV4::cfg::site(address)) continue;
        return g_table.loaded_valid[i] ? static_cast<uint32_t>(g_table.loaded[i]) : value;
    }
    return value;
}

extern "C" void game_options_save_now(void) {
    if (g_table.count <= 0) return;
    uint32_t values[kMaxOptions];
    bool any = false;
    for (int i = 0; i < g_table.count; ++i) {
        values[i] = current_value(i);
        any = any || values[i] != 0;
    }
    if (!any && !g_table.have_file) return;
    std::string text = "# Persistent game options (issue #5). Written by the runtime on exit.\n";
    text += fmt::format("format_version={}\n", kFormatVersion);
    for (int i = 0; i < g_table.count; ++i) text += fmt::format("{}={}\n", g_table.name[i], values[i]);
    // Written whole beside the old file and moved over it, so an exit that
    // stops part-way keeps the previous values.
    psx::atomic_write_file(g_table.path, text, nullptr);
}

namespace {

// The path and the option names come from the player's files: quote them as
// JSON strings so a quote or a control byte cannot break the reply.
std::string json_text(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" int game_options_debug_json(char* buffer, size_t size) {
    // The path as read: a backslash is a file-name byte here, and turning it
    // into a slash would name another file.
    const std::string& path = g_table.path;
    std::string out = fmt::format(
        "{{\"count\":{},\"have_file\":{},\"fopen\":{},\"matched\":{},\"rejected\":{},\"version_rejected\":{},"
        "\"format_version\":{},\"path\":{},\"fields\":[",
        g_table.count, g_table.have_file, g_table.dbg_fopen, g_table.dbg_matched, g_table.dbg_rejected,
        g_table.dbg_ver_bad, kFormatVersion, json_text(path));
    for (int i = 0; i < g_table.count; ++i) {
        out += fmt::format("{}{{\"name\":{},\"addr\":\"0x{:08X}\",\"size\":{},\"min\":{},\"max\":{},\"loaded\":{},"
                           "\"valid\":{},\"cur\":{}}}",
                           i ? "," : "", json_text(g_table.name[i]), g_table.addr[i], g_table.size[i], g_table.vmin[i],
                           g_table.vmax[i], static_cast<uint32_t>(g_table.loaded[i]), g_table.loaded_valid[i],
                           current_value(i));
    }
    out += "]}";
    if (buffer && size) copy_cut(buffer, size, out.c_str());
    return static_cast<int>(out.size());
}

namespace TamarindV4 {

std::vector<GameOption> load_game_options(const fs::path& path) {
    std::vector<GameOption> out;
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return out;
    const toml::value doc = parse_toml_file(path);
    const toml::value* list = cfg::find(doc, "option");
    if (!list) return out;
    for (const toml::value& e : cfg::array(*list)) {
        GameOption o;
        o.name = cfg::text(cfg::need(e, "name"));
        o.addr = cfg::hex(cfg::need(e, "addr"), fmt::format("game_options [[option]] '{}' addr", o.name));
        const int64_t size = cfg::integer(cfg::need(e, "size"));
        if (size != 1 && size != 2) {
            config_fail(fmt::format("game_options [[option]] '{}' size must be 1 or 2: {}", o.name, size));
        }
        o.size = static_cast<uint32_t>(size);
        cfg::read_hex(e, "init_store_pc", fmt::format("game_options '{}' init_store_pc", o.name), o.init_store_pc);
        if (cfg::find(e, "max")) {
            o.max = cfg::integer(cfg::need(e, "max"));
            cfg::read(e, "min", o.min);
            if (o.max < o.min) config_fail(fmt::format("game_options '{}' max ({}) < min ({})", o.name, o.max, o.min));
            o.ranged = true;
        }
        out.push_back(std::move(o));
    }
    return out;
}

fs::path game_options_values_path(const fs::path& memcard_dir, const std::string& game_id) {
    return memcard_dir / ((game_id.empty() ? std::string("game") : game_id) + ".options");
}

void game_options_start(const fs::path& game_toml, const fs::path& memcard_dir, const std::string& game_id) {
    if (game_toml.empty()) return;
    std::vector<GameOption> options;
    try {
        options = load_game_options(game_toml.parent_path() / "game_options.toml");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tamarind: game_options.toml ignored: %s\n", e.what());
        return;
    }
    if (options.empty()) return;
    std::vector<uint32_t> addrs;
    std::vector<uint8_t> sizes;
    std::vector<const char*> names;
    std::vector<int32_t> mins;
    std::vector<int32_t> maxs;
    for (const GameOption& o : options) {
        addrs.push_back(o.addr);
        sizes.push_back(static_cast<uint8_t>(o.size));
        names.push_back(o.name.c_str());
        mins.push_back(o.ranged ? static_cast<int32_t>(o.min) : INT32_MIN);
        maxs.push_back(o.ranged ? static_cast<int32_t>(o.max) : INT32_MAX);
    }
    const std::string values = game_options_values_path(memcard_dir, game_id).string();
    game_options_configure(values.c_str(), addrs.data(), sizes.data(), names.data(), mins.data(), maxs.data(),
                           static_cast<int>(options.size()));
    std::printf("tamarind: game options persistence armed (%d field(s)) -> %s\n", static_cast<int>(options.size()),
                values.c_str());
}

void game_options_save_at_exit() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] { game_options_save_now(); });
    }
}

}  // namespace TamarindV4
