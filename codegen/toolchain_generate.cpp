// Sidecars, relaunch and the generate action; see toolchain_generate.h.
#include "codegen/toolchain_generate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "codegen/rebuild.h"
#include "platform/c_locale_number.h"
#include "codegen/toolchain_download.h"
#include "codegen/toolchain_paths.h"
#include "codegen/toolchain_project.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace fs = std::filesystem;

std::string g_wizard_bios;
int g_wizard_bios_explicit = 0;
std::vector<std::string> g_wizard_discs;
int g_wizard_disc_count = 0;

namespace {

void trim_right(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
}

std::string cwd_string() {
    std::error_code ec;
    return fs::current_path(ec).string();
}

std::string beside(const std::string& file, const std::string& name) {
    if (file.empty() || name.empty()) return {};
    return join_path(dirname_copy(file), name, 1199);
}

// The places every later start may look in: project root, current folder,
// the built executable's folder and the build folder.
std::vector<std::string> sidecar_places(const std::string& name) {
    std::vector<std::string> out;
    if (!g_project_root.empty()) out.push_back(join_path(g_project_root, name, 1199));
    out.push_back(join_path(cwd_string(), name, 1199));
    if (!g_exe_path.empty()) out.push_back(beside(g_exe_path, name));
    if (!g_build_dir.empty()) out.push_back(join_path(g_build_dir, name, 1199));
    return out;
}

void write_everywhere(const std::string& name, const std::string& text) {
    for (const auto& p : sidecar_places(name)) write_line_file(p, text);
}

void persist_bios(const char* bios) {
    g_wizard_bios_explicit = 1;
    g_wizard_bios = (bios && *bios) ? absolutize_existing_file(bios) : std::string();
    write_everywhere("bios.cfg", g_wizard_bios);
}

}  // namespace

std::string read_line_file(const std::string& path, size_t max_line) {
    // Two bytes more than the line may hold: room for its line end.
    std::string text = read_prefix(path, max_line + 2);
    const size_t nl = text.find('\n');
    const bool whole = nl != std::string::npos || text.size() < max_line + 2;
    if (nl != std::string::npos) text.resize(nl);
    if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    trim_right(text);
    if (!whole || text.size() > max_line) return {};
    return text;
}

void write_line_file(const std::string& path, const std::string& text) {
    if (path.empty()) return;
    std::error_code ec;
    if (text.empty()) {
        fs::remove(path, ec);
        return;
    }
    const std::string body = text + "\n";
    const std::string_view parts[] = {body};
    Tamarind::platform::atomic_replace_file(path, parts, nullptr);
}

bool host_paths_same_file(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    const fs::path fa = fs::absolute(a, ec).lexically_normal();
    const fs::path fb = fs::absolute(b, ec).lexically_normal();
    if (fa == fb) return true;
    return fs::exists(fa, ec) && fs::exists(fb, ec) && fs::equivalent(fa, fb, ec);
}

std::string absolutize_existing_file(const std::string& path) {
    if (path.empty()) return {};
    std::vector<std::string> candidates = {path};
    if (path[0] != '/') {
        if (!g_project_root.empty()) candidates.push_back(join_path(g_project_root, path, kHostPathMax));
        if (!g_exe_path.empty()) candidates.push_back(join_path(dirname_copy(g_exe_path), path, kHostPathMax));
    }
    for (const auto& c : candidates) {
        std::error_code ec;
        if (!c.empty() && fs::is_regular_file(c, ec)) {
            const std::string full = fs::absolute(c, ec).lexically_normal().string();
            if (!ec && full.size() <= kHostPathMax) return full;
        }
    }
    return {};
}

int host_persist_setup(const char* disc, const char* bios) {
    if (bios) persist_bios(bios);
    if (disc && *disc) write_everywhere("disc.cfg", disc);
    return 0;
}

int host_persist_setup_discs(const char* const* discs, int count, const char* bios) {
    if (bios) persist_bios(bios);
    if (count <= 0 || !discs) return 0;
    const int n = std::min<int>(count, int(kWizardDiscsMax));
    g_wizard_discs.assign(size_t(n), std::string());
    g_wizard_disc_count = 0;
    for (int i = 0; i < n; ++i) {
        // Kept whole: a cut path names another file, for disc.cfg and the disc-set recording alike.
        g_wizard_discs[size_t(i)] = discs[i] ? std::string(discs[i]) : std::string();
        if (!g_wizard_discs[size_t(i)].empty()) g_wizard_disc_count = i + 1;
    }
    std::string text;
    for (int i = 0; i < g_wizard_disc_count; ++i) text += (i ? "\n" : "") + g_wizard_discs[size_t(i)];
    if (!text.empty() && text.size() <= kDiscSetTextMax) write_everywhere("disc.cfg", text);
    return 0;
}

void persist_relaunch_sidecars(const std::string& exe, const std::string& disc) {
    const std::string cwd = cwd_string();
    if (!disc.empty()) {
        write_line_file(beside(exe, "disc.cfg"), disc);
        write_line_file(join_path(cwd, "disc.cfg", 1199), disc);
        if (!g_project_root.empty()) write_line_file(join_path(g_project_root, "disc.cfg", 1199), disc);
    } else if (!exe.empty() && !g_project_root.empty()) {
        const std::string mine = beside(exe, "disc.cfg"), root = join_path(g_project_root, "disc.cfg", 1199);
        // Only a file of nothing but white space is empty: a disc set may
        // begin with its empty entry.
        const std::string own = read_prefix(mine, kDiscSetTextMax);
        if (!host_paths_same_file(mine, root) && own.find_first_not_of(" \t\r\n") == std::string::npos) {
            std::string text = read_prefix(root, kDiscSetTextMax);
            trim_right(text);
            if (!text.empty()) write_line_file(mine, text);
        }
    }
    if (!exe.empty() && !g_project_root.empty()) {
        const std::string target = beside(exe, "settings.toml"), source = join_path(g_project_root, "settings.toml", 1199);
        if (!host_paths_same_file(target, source) && Tamarind::platform::is_openable_regular_file(source) &&
            !path_exists_nofollow(target)) {
            const std::string temp = target + ".setup.tmp";
            std::error_code ec;
            bool ok = false;
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                // The whole file, as the product's settings reader takes it:
                // a copy cut short would hand over other settings.
                std::string body;
                ok = Tamarind::platform::read_regular_file(source, body, nullptr);
                ok = ok && ::write(fd, body.data(), body.size()) == ssize_t(body.size()) && ::fsync(fd) == 0;
                ok = (::close(fd) == 0) && ok;
                // Linked, never renamed: an existing settings file is never replaced.
                ok = ok && ::link(temp.c_str(), target.c_str()) == 0;
            }
            // Also one a killed hand-over left: the next one then succeeds.
            fs::remove(temp, ec);
            if (!ok) std::fputs("tamarind-codegen: could not hand settings.toml to the product\n", stderr);
        }
    }
    std::string bios = g_wizard_bios.empty() ? std::string() : absolutize_existing_file(g_wizard_bios);
    if (bios.empty()) {
        if (g_wizard_bios_explicit) {
            write_line_file(beside(exe, "bios.cfg"), "");
            write_line_file(join_path(cwd, "bios.cfg", 1199), "");
            if (!g_project_root.empty()) write_line_file(join_path(g_project_root, "bios.cfg", 1199), "");
            if (!g_build_dir.empty()) write_line_file(join_path(g_build_dir, "bios.cfg", 1199), "");
            return;
        }
        std::string line = read_line_file(join_path(cwd, "bios.cfg", 1199), kHostPathMax);
        if (line.empty() && !g_project_root.empty())
            line = read_line_file(join_path(g_project_root, "bios.cfg", 1199), kHostPathMax);
        bios = absolutize_existing_file(line);
    }
    if (bios.empty()) return;
    g_wizard_bios = bios;
    write_line_file(beside(exe, "bios.cfg"), bios);
    write_line_file(join_path(cwd, "bios.cfg", 1199), bios);
    if (!g_project_root.empty()) write_line_file(join_path(g_project_root, "bios.cfg", 1199), bios);
}

int tamarind_codegen_host_relaunch(const std::string& relaunch_path, const std::string& disc) {
    // Any path the launcher keeps (it keeps them whole, up to the system's
    // 4,095 bytes): a product in a deep folder is started again too.
    if (relaunch_path.empty() || relaunch_path.size() > 4095) {
        std::fputs("tamarind-codegen: relaunch requested but no path\n", stderr);
        return 1;
    }
    persist_relaunch_sidecars(g_exe_path.empty() ? relaunch_path : g_exe_path, disc);
    std::string error;
    // Named from this process's folder: the start below runs in another.
    std::error_code ec;
    const fs::path absolute = fs::absolute(relaunch_path, ec);
    const std::string target = ec ? relaunch_path : absolute.string();
    std::vector<std::string> argv;
    if (g_relaunch_is_helper) {
        std::fputs("tamarind-codegen: starting deferred rebuild helper\n", stderr);
        argv = {"/bin/sh", target};
    } else {
        std::fprintf(stderr, "tamarind-codegen: relaunching %s\n", relaunch_path.c_str());
        argv = {target, "--launcher"};
    }
    // env -C starts the script or the product in the project root without a
    // shell. What env itself would fail on is looked at first: once env runs,
    // its own failure no longer reaches this process.
    const fs::path env = Tamarind::platform::find_program("env");
    const std::string dir = g_project_root.empty() ? cwd_string() : g_project_root;
    int rc = 0;
    if (env.empty()) {
        rc = ENOENT;
        error = "env is not on PATH";
    } else if (!fs::is_directory(dir, ec) || ::access(dir.c_str(), X_OK) != 0) {
        rc = ENOENT;
        error = "cannot enter the project root " + dir;
    } else if (!fs::is_regular_file(target, ec) || ::access(target.c_str(), g_relaunch_is_helper ? R_OK : X_OK) != 0) {
        rc = ENOENT;
        error = target + (g_relaunch_is_helper ? " is not a readable file" : " is not a program that can be started");
    } else {
        argv.insert(argv.begin(), {"env", "-C", dir, "--"});
        rc = Tamarind::platform::start_program(env, argv, tc_child_environment(), &error);
    }
    if (rc != 0) {
        std::fprintf(stderr, "tamarind-codegen: the relaunch could not be started: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// --- Generate ---------------------------------------------------------------

std::string json_get_string(const std::string& line, const char* key, size_t limit) {
    const std::string needle = std::string("\"") + key + "\":\"";
    const size_t at = line.find(needle);
    if (at == std::string::npos) return {};
    std::string out;
    for (size_t i = at + needle.size(); i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        if (out.size() < limit) out += line[i];
    }
    return out;
}

namespace {

float json_get_pct(const std::string& line) {
    const size_t at = line.find("\"pct\":");
    if (at == std::string::npos) return -1.0f;
    // A C number in the C locale, whatever the process locale says; a NaN
    // is neither a fraction nor the "text only" -1.
    const char* begin = line.c_str() + at + 6;
    char* end = nullptr;
    const double v = Tamarind::platform::c_locale_strtod(begin, &end);
    if (end == begin || !(v == v)) return -1.0f;
    return float(v);
}

}  // namespace

void handle_progress_line(const std::string& line, ToolchainProgress progress, void* context) {
    if (line.empty() || line[0] != '{') return;
    const std::string event = json_get_string(line, "event");
    if (event == "result") {
        const std::string bin = json_get_string(line, "toolchain_bin", 1399);
        // The generator's answer is taken only for a folder inside the
        // project or a toolchain cache.
        bool trusted = !bin.empty() && path_is_dir(bin) && path_is_under_dir(bin, g_project_root);
        for (const auto& base : collect_toolchain_cache_bases())
            if (!trusted && !bin.empty() && path_is_dir(bin) && path_is_under_dir(bin, base)) trusted = true;
        if (trusted) {
            g_cli_toolchain_bin = bin;
            tc_setenv("TAMARIND_TOOLCHAIN_DIR", dirname_copy(bin));
        }
    }
    if (!progress) return;
    if (event == "phase") {
        std::string label = json_get_string(line, "message", 239);
        if (label.empty()) label = json_get_string(line, "phase");
        progress(context, json_get_pct(line), label.empty() ? nullptr : label.c_str());
    } else if (event == "log" || event == "error") {
        const std::string message = json_get_string(line, "message", 239);
        if (!message.empty()) progress(context, -1.0f, message.c_str());
    }
}

void cli_tail_note(GeneratorTailNote& note, const std::string& line) {
    std::string text;
    bool taken_as_error = false;
    if (!line.empty() && line[0] == '{') {
        text = json_get_string(line, "message", 479);
        if (text.empty()) return;
        note.last = text;
        if (line.find("\"event\":\"error\"") != std::string::npos) {
            note.last_error = text;
            taken_as_error = true;
        }
    } else {
        if (line.empty()) return;
        text = line.substr(0, 479);
        note.last = text;
    }
    if (!taken_as_error) {
        for (const char* w : {"rror", "ailed", "FAILED", "Traceback", "fatal", "Fatal"})
            if (text.find(w) != std::string::npos) {
                note.last_error = text;
                break;
            }
    }
}

std::string generator_failure_message(int code, const GeneratorTailNote& note) {
    if (code == 0) return {};
    const std::string& best = note.last_error.empty() ? note.last : note.last_error;
    if (code == 3) return best.empty() ? "Disc verification failed (wrong dump)." : "Disc verification failed: " + best;
    return "tamarind generate failed (exit " + std::to_string(code) + ")" + (best.empty() ? "." : ": " + best);
}

bool host_prepare_generate(const std::string& disc, std::string& disc_out, std::string& message,
                           ToolchainProgress progress, void* context) {
    if (!g_ready) {
        message = "Local codegen tools are not available.";
        return false;
    }
    if (disc.empty()) {
        message = "No disc selected.";
        return false;
    }
    std::error_code ec;
    const std::string temp = codegen_temp_dir();
    if (path_is_under_dir(g_project_root, temp)) {
        message = "This game is running from a temporary folder (" + g_project_root +
                  "), usually because the downloaded archive was opened without extracting it. Extract the whole "
                  "archive to a normal folder, then run the game from there.";
        return false;
    }
    const std::string probe = join_path(g_project_root, ".tamarind_write_probe", 1199);
    const int fd = probe.empty() ? -1 : ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && !(errno == EEXIST && ::access(g_project_root.c_str(), W_OK) == 0)) {
        message = "The install folder is not writable: " + g_project_root +
                  ". Move the game folder somewhere writable (e.g. your home folder) or fix its permissions, then "
                  "retry.";
        return false;
    }
    if (fd >= 0) {
        ::close(fd);
        fs::remove(probe, ec);
    }
    refresh_active_toolchain();
    if (!find_python()) {
        if (!host_ensure_toolchain_with_progress(1, "", message, progress, context)) return false;
        refresh_active_toolchain();
        if (!find_python()) {
            message = "No usable Python. Install the portable toolchain step (includes CPython under python/), or set "
                      "NIMBREL_PYTHON.";
            return false;
        }
    }
    toolchain_progress(progress, context, 0.02f, "Starting tamarind generate\u2026");

    if (g_wizard_disc_count > 1 && !g_cli_path.empty() && !g_game_toml.empty()) {
        const std::string script = join_path(dirname_copy(g_cli_path), "tools/new_project_layout/update_disc_set.py");
        bool complete = true;
        for (int i = 0; i < g_wizard_disc_count; ++i) complete = complete && !g_wizard_discs[size_t(i)].empty();
        if (path_is_file(script) && complete) {
            toolchain_progress(progress, context, 0.03f, "Recording the disc set\u2026");
            std::vector<std::string> argv = {g_python, script, "--game-toml", g_game_toml};
            for (int i = 0; i < g_wizard_disc_count; ++i) argv.push_back(g_wizard_discs[size_t(i)]);
            Tamarind::platform::ProcessOptions o;
            o.stdout_to = o.stderr_to = Tamarind::platform::ProcessOutput::discard;
            if (!tc_run(argv, o).succeeded())
                toolchain_progress(progress, context, 0.03f,
                                   "Could not record every disc \u2014 continuing with the boot disc.");
        }
    }

    std::string bios;
    if (g_wizard_bios_explicit && !g_wizard_bios.empty()) {
        bios = absolutize_existing_file(g_wizard_bios);
        if (bios.empty()) {
            message = "Staged BIOS not found: " + g_wizard_bios;
            return false;
        }
    } else if (!g_wizard_bios_explicit) {
        for (const std::string& place : {join_path(g_project_root, "bios.cfg", 1199), beside(g_exe_path, "bios.cfg"),
                                         join_path(cwd_string(), "bios.cfg", 1199)}) {
            if (place.empty()) continue;
            bios = absolutize_existing_file(read_line_file(place, kHostPathMax));
            if (!bios.empty()) break;
        }
    }
    host_persist_setup(disc.c_str(), bios.c_str());
    std::fprintf(stderr, "tamarind-codegen: generate disc=%s bios=%s\n", disc.c_str(),
                 bios.empty() ? "(Zovirarodu)" : bios.c_str());

    const std::string marker_name = fs::path(codegen_gen_marker()).filename().string();
    std::vector<std::string> argv = {g_python, g_cli_path, "generate", "--project-root", g_project_root,
                                     "--config", g_game_toml, "--disc", disc};
    if (!bios.empty()) {
        argv.push_back("--bios");
        argv.push_back(bios);
    }
    argv.push_back("--gen-marker");
    argv.push_back(marker_name);
    argv.push_back("--json-progress");

    GeneratorTailNote note;
    std::string pending[3];  // one line being assembled per stream
    auto take_line = [&](std::string line) {
        handle_progress_line(line, progress, context);
        cli_tail_note(note, line);
    };
    Tamarind::platform::ProcessOptions o;
    o.working_dir = g_project_root;
    o.output_limit = 1;  // the lines are taken as they arrive
    o.on_stream_output = [&](int stream, const char* data, size_t size) {
        std::string& line = pending[stream == 2 ? 2 : 1];
        for (size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\r') continue;
            if (c == '\n') {
                take_line(std::move(line));
                line.clear();
            } else if (line.size() < 16383) {
                line += c;
            }
        }
    };
    const auto r = tc_run(argv, o);
    for (int stream : {1, 2}) {
        if (!pending[stream].empty()) take_line(pending[stream]);
    }
    if (r.end == Tamarind::platform::ProcessEnd::failed) {
        message = "Failed to spawn tamarind generate.";
        return false;
    }
    const int code = r.end == Tamarind::platform::ProcessEnd::exited ? r.exit_code : 1;
    if (code != 0) {
        message = generator_failure_message(code, note);
        return false;
    }
    write_line_file(join_path(g_project_root, ".tamarind_last_generate", 1199),
                    std::to_string(static_cast<long long>(std::time(nullptr))));
    disc_out = disc;
    toolchain_progress(progress, context, 1.0f, "Generate complete");
    return true;
}
