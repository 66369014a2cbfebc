// The code-generation host's setup entry; see codegen_setup.h.
#include "codegen/codegen_setup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "codegen/codegen_services.h"
#include "codegen/rebuild.h"
#include "codegen/toolchain_download.h"
#include "codegen/toolchain_generate.h"
#include "codegen/toolchain_health.h"
#include "codegen/toolchain_paths.h"
#include "codegen/toolchain_project.h"

namespace fs = std::filesystem;

std::vector<std::string> g_disc_paths;
int g_num_discs = 0;

namespace {

constexpr size_t kPathMax = 1099;
constexpr const char* kStampName = ".tamarind_last_generate";

RecompLauncherCDisc g_disc_roster[kCodegenRosterMax];
std::string g_loop_breaker_note;

void copy_out(char* out, size_t size, const std::string& text) {
    if (out && size) std::snprintf(out, size, "%s", text.c_str());
}

// --- The launcher's callbacks over the host's actions ----------------------

void persist_setup_cb(void*, const char* disc, const char* bios) { host_persist_setup(disc, bios); }

void persist_setup_discs_cb(void*, const char* const* discs, int count, const char* bios) {
    host_persist_setup_discs(discs, count, bios);
}

using HostJob = bool (*)(const std::string&, std::string&, std::string&, ToolchainProgress, void*);

template <HostJob job>
int job_cb(const char* input, char* out, size_t out_size, char* message, size_t message_size,
           RecompLauncherCProgress progress, void* context) {
    std::string result, text;
    const bool ok = job(input ? input : "", result, text, progress, context);
    copy_out(out, out_size, ok ? result : std::string());
    copy_out(message, message_size, text);
    return ok ? 1 : 0;
}

int toolchain_ready_cb() { return host_toolchain_is_ready() ? 1 : 0; }

const char* toolchain_repair_note_cb() { return host_toolchain_repair_note(); }

int toolchain_ensure_cb(int mode, const char* archive, char* message, size_t message_size,
                        RecompLauncherCProgress progress, void* context) {
    std::string text;
    const bool ok = host_ensure_toolchain_with_progress(mode, archive ? archive : "", text, progress, context);
    copy_out(message, message_size, text);
    return ok ? 1 : 0;
}

int toolchain_update_available_cb(char* installed, size_t installed_size, char* latest, size_t latest_size) {
    std::string local, remote;
    // Compared as the wizard's buffers will hold them.
    const bool newer = host_toolchain_update_available(local, remote, installed && installed_size ? installed_size - 1 : 0,
                                                       latest && latest_size ? latest_size - 1 : 0);
    copy_out(installed, installed_size, local);
    copy_out(latest, latest_size, remote);
    return newer ? 1 : 0;
}

// --- Helpers ----------------------------------------------------------------

bool is_absolute_text(const std::string& p) {
    return !p.empty() && (p[0] == '/' || p[0] == '\\' ||
                          (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))));
}

void trim_right(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
}

void open_wizard(RecompLauncherCGameInfo* info) {
    info->setup_needed = 1;
    info->setup_requires_build = 1;
}

bool forced_setup() {
    const std::string name = codegen_cfg_field(&CodegenHostConfig::force_setup_env, "TAMARIND_FORCE_SETUP");
    const auto v = tc_getenv(name.c_str());
    return v && !v->empty() && (*v)[0] != '0';
}

void reset_state(const CodegenHostConfig* cfg) {
    g_project_root.clear();
    g_cli_path.clear();
    g_game_toml.clear();
    g_python.clear();
    g_cmake.clear();
    g_build_dir.clear();
    g_exe_path.clear();
    g_helper_path.clear();
    g_toolchain_bin.clear();
    g_cli_toolchain_bin.clear();
    g_cfg = cfg;
    g_ready = 0;
    g_relaunch_is_helper = 0;
    g_display = codegen_cfg_field(&CodegenHostConfig::display_name, "Game").substr(0, 127);
    g_cmake_target = std::string(cfg->build_target).substr(0, 255);
    g_exe_basename = std::string(cfg->exe_basename).substr(0, 255);
    g_disc_paths.clear();
    g_num_discs = 0;
    g_loop_breaker_note.clear();
}

// The product's name the last build published; empty when there is none
// usable. A name that would leave the build folder is not taken.
std::string published_exe_name() {
    const std::string sidecar = join_path(g_build_dir, "tamarind_exe_name-" + g_cmake_target + ".txt", kPathMax);
    if (sidecar.empty()) return {};
    std::string line = read_prefix(sidecar, 256);
    line = line.substr(0, line.find('\n'));
    if (line.size() > 255) return {};
    trim_right(line);
    if (line.empty() || line == "." || line == ".." || line.find('/') != std::string::npos ||
        line.find('\\') != std::string::npos || line.find('\0') != std::string::npos)
        return {};
    return line;
}

}  // namespace

bool resolve_build_paths() {
    g_build_dir.clear();
    g_exe_path.clear();
    const std::string env_name = codegen_cfg_field(&CodegenHostConfig::build_dir_env, "TAMARIND_BUILD_DIR");
    if (const auto v = tc_getenv(env_name.c_str()); v && !v->empty()) {
        // By its full path: the generator and the rebuild script use it from
        // inside the project root, where a relative name leads elsewhere.
        std::error_code ec;
        const fs::path full = fs::absolute(*v, ec).lexically_normal();
        g_build_dir = ec ? *v : full.string();
    } else {
        for (const std::string& name : {codegen_cfg_field(&CodegenHostConfig::build_dir_name, "build"),
                                        std::string("build-release"), std::string("build"), std::string("build-ci")}) {
            const std::string candidate = join_path(g_project_root, name, kPathMax);
            if (!candidate.empty() && path_is_dir(candidate)) {
                g_build_dir = candidate;
                break;
            }
        }
        if (g_build_dir.empty())
            g_build_dir = join_path(g_project_root, codegen_cfg_field(&CodegenHostConfig::build_dir_name, "build-release"),
                                    kPathMax);
    }
    if (g_build_dir.empty() || g_build_dir.size() > kPathMax) {
        g_build_dir.clear();
        return false;
    }
    std::string name = published_exe_name();
    if (name.empty()) name = g_exe_basename;
    g_exe_path = join_path(g_build_dir, name, kPathMax);
    return !g_exe_path.empty();
}

std::vector<std::string> parse_game_toml_disc_roster(const std::string& text, const std::string& root) {
    std::vector<std::string> out;
    bool in_game = false, in_list = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, std::min<size_t>(end - start, 1599));
        start = end + 1;
        size_t i = line.find_first_not_of(" \t\r");
        if (!in_list) {
            if (i == std::string::npos) continue;
            if (line[i] == '[') {
                const size_t close = line.find(']', i);
                std::string name = close == std::string::npos ? std::string() : line.substr(i + 1, close - i - 1);
                name.erase(0, name.find_first_not_of(" \t"));
                trim_right(name);
                in_game = name == "game";
                continue;
            }
            if (!in_game || line.compare(i, 5, "discs") != 0) continue;
            i += 5;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i >= line.size() || line[i] != '=') continue;
            ++i;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i >= line.size() || line[i] != '[') continue;
            ++i;
            in_list = true;
        } else if (i == std::string::npos) {
            continue;
        }
        // Inside the list: every double-quoted string is a path; "#" outside
        // a string ends the line; "]" ends the list.
        for (; i < line.size() && in_list; ++i) {
            const char c = line[i];
            if (c == '#') break;
            if (c == ']') {
                in_list = false;
                break;
            }
            if (c != '"') continue;
            std::string value;
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    value += line[++i];
                } else if (line[i] == '"') {
                    closed = true;
                    break;
                } else {
                    value += line[i];
                }
            }
            if (!closed || value.empty() || value.size() > kCodegenRosterPathMax || out.size() >= kCodegenRosterMax)
                continue;
            if (!is_absolute_text(value) && !root.empty()) {
                const std::string joined = join_path(root, value, kCodegenRosterPathMax);
                if (!joined.empty()) value = joined;
            }
            out.push_back(value);
        }
    }
    return out;
}

void load_game_toml_disc_roster() {
    g_disc_paths = parse_game_toml_disc_roster(read_prefix(g_game_toml, 1 << 20), g_project_root);
    g_num_discs = g_disc_paths.size() > 1 ? int(g_disc_paths.size()) : 0;
    for (int i = 0; i < g_num_discs; ++i) g_disc_roster[i] = {i + 1, nullptr, g_disc_paths[size_t(i)].c_str()};
}

const char* host_loop_breaker_note(long long now) {
    std::string line = read_prefix(join_path(g_project_root, kStampName, kPathMax), 64);
    line = line.substr(0, std::min(line.find('\n'), size_t(63)));
    trim_right(line);
    long long stamp = 0;
    const auto r = std::from_chars(line.data(), line.data() + line.size(), stamp);
    if (line.empty() || r.ec != std::errc() || r.ptr != line.data() + line.size() || stamp <= 0) return nullptr;
    if (now - stamp < 0 || now - stamp > kLoopBreakerWindowSeconds) return nullptr;

    const std::string marker = join_path(g_project_root, codegen_gen_marker(), kPathMax);
    const bool marker_present = !marker.empty() && path_is_file(marker);
    const bool backends_missing = bios_backends_missing();
    if (marker_present && !backends_missing) return nullptr;

    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(join_path(g_project_root, "generated", kPathMax), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() >= 11 && n.compare(n.size() - 11, 11, "_dispatch.c") == 0) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const auto& n : names) {
        const std::string next = listing.empty() ? n : listing + ", " + n;
        if (next.size() > 511) break;
        listing = next;
    }
    if (listing.empty()) listing = "no *_dispatch.c at all";

    const char* backends = "the BIOS backends under tamarind/generated/";
    std::string what, advice;
    if (!marker_present) {
        what = marker + (backends_missing ? std::string(" and ") + backends : std::string());
        advice = "please report this to the port maintainer: the project's boot-EXE names disagree";
    } else {
        what = backends;
        advice = "Generate produced the game code but no BIOS backend, which normally means it had no retail BIOS to "
                 "work from. Select the PlayStation BIOS dump this port requires (named in the README; it must be "
                 "exactly 512 KB) in the launcher, then run Generate again";
    }
    g_loop_breaker_note = "A Generate completed here recently, yet the launcher still cannot find " + what +
                          ". generated/ contains: " + listing + ". Running Generate again will very likely loop \u2014 " +
                          advice + ".";
    if (g_loop_breaker_note.size() > 1023) g_loop_breaker_note.resize(1023);
    std::fprintf(stderr, "tamarind-codegen: %s\n", g_loop_breaker_note.c_str());
    return g_loop_breaker_note.c_str();
}

const char* host_loop_breaker_note() { return host_loop_breaker_note(static_cast<long long>(std::time(nullptr))); }

void host_clear_generate_stamp() {
    const std::string stamp = join_path(g_project_root, kStampName, kPathMax);
    std::error_code ec;
    if (!stamp.empty()) fs::remove(stamp, ec);
}

void tamarind_codegen_host_apply(RecompLauncherCGameInfo* info, const CodegenHostConfig* cfg) {
    if (!info || !cfg || !cfg->build_target || !cfg->exe_basename) return;
    reset_state(cfg);
    const bool forced = forced_setup();
    info->setup_enabled = 1;
    if (!discover_project_root()) {
        if (forced) open_wizard(info);
        return;
    }
    if (!resolve_cli_path(g_project_root, g_cli_path)) {
        g_cli_path.clear();
        if (forced || tamarind_codegen_host_sources_missing(cfg)) open_wizard(info);
        return;
    }
    g_game_toml = join_path(g_project_root, codegen_cfg_field(&CodegenHostConfig::config_file, "game.toml"), kPathMax);
    if (g_game_toml.empty() || !path_is_file(g_game_toml)) {
        g_game_toml.clear();
        return;
    }
    g_ready = 1;
    refresh_active_toolchain();
    find_python();

    info->persist_setup = persist_setup_cb;
    info->persist_user = nullptr;
    load_game_toml_disc_roster();
    if (g_num_discs > 1) {
        info->disc_count = g_num_discs;
        info->discs = g_disc_roster;
        info->persist_setup_discs = persist_setup_discs_cb;
    }
    info->generate_offered = 1;
    info->prepare_with_progress = job_cb<host_prepare_generate>;
    info->generate_title = "Generate BIOS + game C & rebuild";
    info->generate_status = "Generating BIOS + game sources\u2026";

    static std::string description;
    if (resolve_build_paths()) {
        info->prepared_text = "Sources ready \u2014 building\u2026";
        info->prepare_title = "Generate & rebuild\u2026";
        description = codegen_cfg_field(&CodegenHostConfig::note_generate_rebuild,
                                        "Uses your disc with the local tamarind SDK to regenerate generated/, then quits "
                                        "and rebuilds via a helper so the running program is not locked.");
        info->setup_has_toolchain = 1;
        info->rebuild = job_cb<host_rebuild_game>;
        info->build_after_prepare = 1;
        info->restart_after_build = 1;
        info->rebuild_text = "Scheduling rebuild\u2026";
        info->rebuilt_text = "Exiting for the rebuild \u2014 it finishes in the background (log in the build folder)\u2026";
        info->optimize = job_cb<host_pgo_optimize>;
        info->optimize_status = "Scheduling FMV PGO optimize\u2026";
        info->optimize_done_text = "Exiting for PGO train + rebuild\u2026";
        info->toolchain_ready = toolchain_ready_cb;
        info->toolchain_repair_note = toolchain_repair_note_cb;
        info->toolchain_ensure = toolchain_ensure_cb;
        info->toolchain_update_available = toolchain_update_available_cb;
        static std::string toolchain_page;
        toolchain_page = toolchain_releases_page();
        info->toolchain_page = toolchain_page.empty() ? nullptr : toolchain_page.c_str();
    } else {
        info->prepared_text = "Sources generated. Rebuild manually, then relaunch.";
        info->prepare_title = "Generate sources\u2026";
        description = codegen_cfg_field(&CodegenHostConfig::note_generate_only,
                                        "Regenerates generated/ with the local tamarind SDK. Build dir could not be "
                                        "resolved \u2014 rebuild manually, then relaunch.");
    }
    info->prepare_note = description.c_str();

    if (tamarind_codegen_host_sources_missing(cfg)) {
        open_wizard(info);
        if (!forced) {
            if (const char* note = host_loop_breaker_note()) info->prepare_note = note;
        }
        return;
    }
    if (forced) open_wizard(info);
    else host_clear_generate_stamp();
}

void psx_game_codegen_setup_apply(RecompLauncherCGameInfo* info) { tamarind_codegen_host_apply(info, codegen_host_config()); }
