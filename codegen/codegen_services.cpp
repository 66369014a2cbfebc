// The code-generation host's start-up pre-pass: "--setup-selfcheck" reports,
// without opening a window, whether the project's generated sources, BIOS
// backends and toolchain are in place.
#include "codegen/codegen_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "codegen/rebuild.h"
#include "codegen/toolchain_health.h"
#include "codegen/toolchain_paths.h"
#include "codegen/toolchain_project.h"
#include "platform/regular_file.h"

namespace {

// Far beyond any real game.toml.
constexpr uint64_t kSelfCheckTomlMaxBytes = 16u << 20;

// This game's record for the host.
const CodegenHostConfig kCodegenConfig = {
    "Ruckus",
    "RUCKUSRECOMP_PROJECT_ROOT",
    "RUCKUSRECOMP_BUILD_DIR",
    "RUCKUSRECOMP_FORCE_SETUP",
    "tamarind/tamarind_cli.py",
    "game.toml",
    "game.toml",
    "generated/SLUS_999.99_dispatch.c",
    "build-release",
    "Ruckus_Zovirarodu",
    "Ruckus_Zovirarodu",
    nullptr,
    "Uses your legal disc with the local tamarind SDK to generate BIOS + game C, then quits and rebuilds via a "
    "helper. Afterward, this setup exe forwards to build-release/ (bios, mods, settings).",
    "Uses your legal disc with the local tamarind SDK to generate BIOS + game C. Rebuild into build-release/, then "
    "relaunch this setup exe (it forwards to the product build).",
};

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            // Control characters would break the one-object-per-run output.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

const CodegenHostConfig* codegen_host_config() { return &kCodegenConfig; }

bool game_toml_overlay_cache_configured(const std::string& file) {
    // Read like any configuration the program only reads: never a pipe or a
    // device that would hold the check up, and within a bound.
    std::string text;
    if (!Tamarind::platform::read_regular_file(file, text, nullptr, kSelfCheckTomlMaxBytes)) return false;
    bool value = false;
    // Lines are taken in pieces of at most 511 characters (the line feed
    // counted): the rest of a longer line is a line of its own.
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (end - at > 511) end = at + 511;
        const std::string_view line(text.data() + at, end - at);
        at = end;
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string_view::npos || line.compare(i, 13, "overlay_cache") != 0) continue;
        i += 13;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        value = line.compare(i, 4, "true") == 0;
    }
    return value;
}

int host_selfcheck_report(const CodegenHostConfig* config, std::string& out) {
    if (!config || !config->build_target || !config->exe_basename) {
        out = "{\"error\": \"no codegen host config linked\"}\n";
        return 1;
    }
    g_cfg = config;
    if (g_project_root.empty() && !discover_project_root()) {
        out = "{\"error\": \"project root not found\"}\n";
        return 1;
    }
    const std::string marker = codegen_gen_marker();
    const std::string marker_path = join_path(g_project_root, marker, 1199);
    const bool dispatch_present = !marker_path.empty() && path_is_file(marker_path);
    const bool bios_present = !bios_backends_missing();
    const bool sources_missing = !dispatch_present || !bios_present;
    const bool overlay_cache = game_toml_overlay_cache_configured(join_path(g_project_root, "game.toml"));
    g_tc_repair_note.clear();
    refresh_active_toolchain();
    const bool ready = host_portable_cmake_ready();
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    const std::string display = codegen_cfg_field(&CodegenHostConfig::display_name, "Game");
    const std::pair<const char*, std::string> rows[] = {
        {"display_name", json_string(display)},
        {"project_root", json_string(g_project_root)},
        {"expected_bios_stem", json_string("")},
        {"expected_bios_id", json_string("")},
        {"expected_bios_crc32", "null"},
        {"game_dispatch", json_string(marker)},
        {"game_dispatch_present", b(dispatch_present)},
        {"bios_backends_present", b(bios_present)},
        {"sources_missing", b(sources_missing)},
        {"overlay_cache_configured", b(overlay_cache)},
        {"toolchain_ready", b(ready)},
        {"toolchain_note", json_string(ready ? std::string() : std::string(g_tc_check_step ? g_tc_check_step : ""))},
    };
    out = "{\n";
    bool first = true;
    for (const auto& [key, value] : rows) {
        if (!first) out += ",\n";
        first = false;
        out += std::string("  \"") + key + "\": " + value;
    }
    out += "\n}\n";
    return sources_missing ? 2 : 0;
}

int host_selfcheck_or_return(const CodegenHostConfig* config, int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], "--setup-selfcheck") == 0) asked = true;
    if (!asked) return -1;
    std::string report;
    const int code = host_selfcheck_report(config, report);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    // The check is the whole run: nothing was set up, so nothing is torn
    // down and no run report is written into the caller's folder.
    std::_Exit(code);
}

int psx_game_codegen_forward_if_built(int argc, char** argv) {
    return host_selfcheck_or_return(codegen_host_config(), argc, argv);
}
